#pragma once
// Temporary databases that an interrupted run left in a library folder: a
// kill during a migration (".library-migration-"), a first save
// (".library-create-") or a damaged-file replacement (".library-restore-"),
// each followed by a UUID and ".sqlite", with or without "-journal". Only
// the process that holds the folder's lock makes such files, so once the lock
// is ours every one of them is a leftover and can go.
//
// Names are matched exactly (prefix, a 36-character UUID, ".sqlite",
// optional "-journal"); nothing else in the folder is touched.

#include <QString>
#include <QStringList>

namespace velmora {

// The prefixes of temporary database names, dot included.
inline constexpr const char16_t* kMigrationPrefix = u".library-migration-";
inline constexpr const char16_t* kCreationPrefix = u".library-create-";
inline constexpr const char16_t* kRestorePrefix = u".library-restore-";

// Whether `name` (a file name, no folder) is one of those temporary files.
bool isLeftoverTemporaryName(const QString& name);

// Removes them from `folder`; returns the names removed, sorted. Call only
// while holding the folder's lock.
QStringList removeLeftoverTemporaryFiles(const QString& folder);

} // namespace velmora
