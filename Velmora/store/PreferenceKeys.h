#pragma once
// The preference keys the store reads and writes (none is namespaced).

#include <QLatin1String>
#include <QString>

#include <string_view>

namespace velmora::preferenceKeys {

inline constexpr QLatin1String libraryVisible{"libraryVisible"};
inline constexpr QLatin1String editorOutlineVisible{"editorOutlineVisible"};
inline constexpr QLatin1String pinnedWorkspaceIDs{"pinnedWorkspaceIDs"};
inline constexpr QLatin1String sidebarHistory{"sidebarHistory"};
inline constexpr QLatin1String libraryScope{"libraryScope"};
inline constexpr QLatin1String historyAnchor{"historyAnchor"};
inline constexpr QLatin1String browserVisible{"browserVisible"};
inline constexpr QLatin1String browserDestination{"browserDestination"};
inline constexpr QLatin1String libraryHistoryVisible{"libraryHistoryVisible"};
inline constexpr QLatin1String taskListState{"taskListState"};
inline constexpr QLatin1String tasksVisible{"tasksVisible"};
inline constexpr QLatin1String backupFolder{"backupFolder"};
inline constexpr QLatin1String activityDeviceID{"activityDeviceID"};
// The code language chosen last: blocks turned into code take it.
inline constexpr QLatin1String codeLanguage{"codeLanguage"};
// When the newest recovery copy told about at a start was written: the next
// start tells only of later ones.
inline constexpr QLatin1String recoveryCopiesToldUntil{"recoveryCopiesToldUntil"};

} // namespace velmora::preferenceKeys

namespace velmora {

// An enumeration's raw string as a QString.
inline QString rawQString(std::string_view raw) {
  return QString::fromLatin1(raw.data(), static_cast<qsizetype>(raw.size()));
}

} // namespace velmora
