#pragma once
// Which page the main window shows, and what the toolbar row's title area
// holds, derived from the store's flags alone. The two rules use different
// orders (the toolbar puts the Trash before the tasks screen); each is
// followed as written. The page is never remembered: it is derived again at
// every change.

#include "Velmora/controls/look/ControlPalette.h"

#include <QString>

#include <optional>

namespace velmora {

class AppStore;

enum class RootPage { settings, tasks, history, library, trash, canvas, focusedThought, empty };

// The store's state that both rules read.
struct PageFlags {
  bool showSettings = false;
  bool browsingTasks = false;
  bool browsingHistory = false;
  bool browsingLibrary = false;
  bool showTrash = false;
  bool onCanvas = false;
  bool hasWorkspace = false;     // an active workspace exists
  bool hasFocused = false;       // the session names focused content
  bool focusedAvailable = false; // ... and that content is available

  friend bool operator==(const PageFlags&, const PageFlags&) = default;
};

PageFlags pageFlags(const AppStore& store);

RootPage choosePage(const PageFlags& flags);

// The working-surface colour a page sits on; none for the empty state.
std::optional<PaletteColor> pageSurface(RootPage page);

// The title placeholder pages show until their own views exist.
QString pageName(RootPage page);

enum class TitleArea { pageTitle, workspaceToolbar, contentRow };

struct ToolbarTitle {
  TitleArea area = TitleArea::contentRow;
  QString title;              // for pageTitle
  bool newTaskButton = false; // the tasks screen's "New task"

  friend bool operator==(const ToolbarTitle&, const ToolbarTitle&) = default;
};

ToolbarTitle chooseToolbarTitle(const PageFlags& flags);

} // namespace velmora
