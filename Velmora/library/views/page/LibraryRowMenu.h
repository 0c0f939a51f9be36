#pragma once
// A Library row's context menu, built each time it opens: pin or unpin and
// move to Trash for a workspace; rename the holding thought, explore, start
// a workspace from it and move to Trash for writing. Everything that changes
// content is disabled while the library is read-only; pinning and exploring
// are not.

#include "Velmora/store/SearchMatch.h"

#include "core/model/ContentRef.h"

#include <QString>

#include <functional>

class QMenu;
class QWidget;

namespace velmora {

class AppStore;

// What the page's rows and empty state ask of the application.
struct LibraryPageActions {
  std::function<void(const SearchMatch&)> open;
  std::function<void()> newThought;
  std::function<void(const QString& thoughtID)> renameThought;
  std::function<void(const ContentRef&)> explore;
  std::function<void(const ContentRef&)> startWorkspace;
  std::function<void(const ContentRef&)> trashWriting;
  std::function<void(const QString& workspaceID)> togglePin;
  std::function<void(const QString& workspaceID)> trashWorkspace;
};

// The menu for one row; empty for a row with neither a workspace nor content.
QMenu* libraryRowMenu(const SearchMatch& row, AppStore& store, const LibraryPageActions& actions, QWidget* parent);

} // namespace velmora
