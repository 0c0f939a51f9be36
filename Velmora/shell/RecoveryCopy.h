#pragma once
// The way out when the program must end while its library can't be saved (a
// termination signal or the session's logout during failing saves): the
// library in memory is written as a JSON document with the backup writer,
// "Unsaved changes <date and time>.json" beside the library, or in the cache
// folder when that fails too (a full disk, a write-protected folder). The
// document has the form of a backup, so it can be restored like one.
//
// Written on the backup queue; the result comes back on the context
// object's thread. Nothing blocks the GUI thread.

#include "core/foundation/Timestamp.h"
#include "core/storage/Archive.h"

#include <QString>
#include <QStringList>

#include <expected>
#include <functional>

class QObject;

namespace velmora {

class LibraryDisk;

// "Unsaved changes 2025-03-01 14.05.09.json", in local time (no colons, so
// every file manager shows it as it is).
QString recoveryCopyName(Timestamp at);

// The folders tried in order: the library's, then the cache folder.
QStringList recoveryCopyFolders(const QString& libraryFile);

// Tries each folder in turn; `done` receives the path written, or every
// attempt's failure in one text.
void writeRecoveryCopy(LibraryDisk& disk, Archive archive, QStringList folders, QString name, QObject* context,
                       std::function<void(std::expected<QString, QString>)> done);

} // namespace velmora
