#pragma once
// The way out when the program must end while its library can't be saved (a
// termination signal or the session's logout during failing saves, or a
// signal the GUI thread is too busy to answer): the library in memory is
// written as a JSON document, "Unsaved changes <date and time>.json", beside
// the library when its folder takes it, else in "Recovery copies" in the
// program's data folder, and only when both fail in the cache folder, which
// the system may empty. The document has the form of a backup, so it can be
// restored like one.
//
// At the next start the copies written since the last start are found (off
// the GUI thread) and the person is told where they are, with the folder to
// open.

#include "core/foundation/Timestamp.h"
#include "core/storage/Archive.h"

#include <QString>
#include <QStringList>

#include <expected>
#include <functional>
#include <optional>
#include <vector>

class QObject;

namespace velmora {

class LatestLibrary;
class LibraryDisk;

// "Unsaved changes 2025-03-01 14.05.09.json", in local time (no colons, so
// every file manager shows it as it is).
QString recoveryCopyName(Timestamp at);

// The folders tried in order: the library's, the program's own in the data
// folder, then the cache folder.
QStringList recoveryCopyFolders(const QString& libraryFile);

// Tries each folder in turn on the backup queue; `done` receives the path
// written, or every attempt's failure in one text, on the context's thread.
// Nothing blocks the GUI thread.
void writeRecoveryCopy(LibraryDisk& disk, Archive archive, QStringList folders, QString name, QObject* context,
                       std::function<void(std::expected<QString, QString>)> done);

// On the calling thread, when the GUI thread can't answer: the library as
// last assigned is kept as a copy when it holds unsaved changes, a log line
// says where, and the process ends with status 0.
[[noreturn]] void keepLatestAndExit(const LatestLibrary& latest, Timestamp now);

struct FoundRecoveryCopy {
  QString path;
  Timestamp written;

  friend bool operator==(const FoundRecoveryCopy&, const FoundRecoveryCopy&) = default;
};

// The copies in `folders` written after `after` (all of them without it),
// newest first.
std::vector<FoundRecoveryCopy> findRecoveryCopies(const QStringList& folders, std::optional<Timestamp> after);

// The same on a thread of its own; `done` runs on the context's thread.
void findRecoveryCopiesInBackground(QStringList folders, std::optional<Timestamp> after, QObject* context,
                                    std::function<void(std::vector<FoundRecoveryCopy>)> done);

// What the person is told at the start after copies were kept.
QString recoveryCopiesNotice(const std::vector<FoundRecoveryCopy>& copies);

} // namespace velmora
