#include "Velmora/shell/PageChoice.h"

#include "Velmora/store/AppStore.h"

#include "core/model/Availability.h"

namespace velmora {

PageFlags pageFlags(const AppStore& store) {
  const auto& session = store.archive().session;
  PageFlags flags;
  flags.showSettings = store.interface().showSettings;
  flags.browsingTasks = store.interface().browsingTasks;
  flags.browsingHistory = store.interface().browsingHistory();
  flags.browsingLibrary = store.interface().browsingLibrary();
  flags.showTrash = store.interface().showTrash;
  flags.onCanvas = session.onCanvas;
  flags.hasWorkspace = store.workspace().has_value();
  flags.hasFocused = session.focused.has_value();
  flags.focusedAvailable = session.focused && isAvailable(store.archive().collection, *session.focused);
  return flags;
}

RootPage choosePage(const PageFlags& flags) {
  if (flags.showSettings) return RootPage::settings;
  if (flags.browsingTasks) return RootPage::tasks;
  if (flags.browsingHistory) return RootPage::history;
  if (flags.browsingLibrary) return RootPage::library;
  if (flags.showTrash) return RootPage::trash;
  if (flags.onCanvas && flags.hasWorkspace) return RootPage::canvas;
  if (flags.hasFocused && flags.focusedAvailable) return RootPage::focusedThought;
  return RootPage::empty;
}

std::optional<PaletteColor> pageSurface(RootPage page) {
  switch (page) {
  case RootPage::canvas: return PaletteColor::canvas;
  case RootPage::focusedThought: return PaletteColor::writing;
  case RootPage::empty: return std::nullopt;
  default: return PaletteColor::paper;
  }
}

QString pageName(RootPage page) {
  switch (page) {
  case RootPage::settings: return QStringLiteral("Settings");
  case RootPage::tasks: return QStringLiteral("Tasks");
  case RootPage::history: return QStringLiteral("History");
  case RootPage::library: return QStringLiteral("Library");
  case RootPage::trash: return QStringLiteral("Trash");
  case RootPage::canvas: return QStringLiteral("Canvas");
  case RootPage::focusedThought: return QStringLiteral("Thought");
  case RootPage::empty: return {};
  }
  return {};
}

ToolbarTitle chooseToolbarTitle(const PageFlags& flags) {
  if (flags.showSettings) return {TitleArea::pageTitle, QStringLiteral("Settings"), false};
  if (flags.showTrash) return {TitleArea::pageTitle, QStringLiteral("Trash"), false};
  if (flags.browsingTasks) return {TitleArea::pageTitle, QStringLiteral("Tasks"), true};
  if (flags.browsingHistory) return {TitleArea::pageTitle, QStringLiteral("History"), false};
  if (flags.browsingLibrary) return {TitleArea::pageTitle, QStringLiteral("Library"), false};
  if (flags.onCanvas && flags.hasWorkspace) return {TitleArea::workspaceToolbar, {}, false};
  return {TitleArea::contentRow, {}, false};
}

} // namespace velmora
