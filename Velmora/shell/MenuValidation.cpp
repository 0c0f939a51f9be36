/*
 * Decides which menu items are enabled, and what some are called, in two steps. menuState copies
 * what it needs from the store, the keyboard widget, the navigation history and the updater into
 * one flat MenuState; validateMenuItem then answers from that snapshot alone, without touching a
 * store or widget. writingEditor links the two worlds: it finds the open editor whose content is
 * in front, and the snapshot keeps its find state. A snapshot goes stale as soon as its sources
 * change, so it has to be gathered anew for each pass.
 */
#include "Velmora/shell/MenuValidation.h"

#include "Velmora/shell/updates/AppUpdates.h"
#include "Velmora/store/AppStore.h"
#include "Velmora/store/EditorCommandTarget.h"
#include "Velmora/store/NavigationHistory.h"

#include "core/model/Availability.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace velmora {

namespace {

using C = MenuCommand;

MenuItemState enabledIf(bool enabled, std::optional<QString> title = std::nullopt) {
  return MenuItemState{enabled, std::move(title)};
}

// With the label "Move Card" the verb "Undo" gives "Undo Move Card"; with an empty label it stays
// "Undo".
QString labelled(const char* verb, const QString& label) {
  const QString title = QString::fromLatin1(verb);
  return label.isEmpty() ? title : title + QLatin1Char(' ') + label;
}

// The three classes are tested one by one because they share no undo interface: a line edit
// answers for itself, the two text views through their document. A read-only field answers false
// even if it has history, and so does null or any other widget.
bool fieldCan(const QWidget* widget, bool redo) {
  if (auto* line = qobject_cast<const QLineEdit*>(widget))
    return !line->isReadOnly() && (redo ? line->isRedoAvailable() : line->isUndoAvailable());
  if (auto* text = qobject_cast<const QTextEdit*>(widget))
    return !text->isReadOnly() && (redo ? text->document()->isRedoAvailable() : text->document()->isUndoAvailable());
  if (auto* plain = qobject_cast<const QPlainTextEdit*>(widget))
    return !plain->isReadOnly() && (redo ? plain->document()->isRedoAvailable() : plain->document()->isUndoAvailable());
  return false;
}

} // namespace

MenuItemState validateMenuItem(MenuCommand command, const MenuState& s) {
  // The default state is disabled with no title, so without a store every item is off and keeps
  // the table's title, the update check included.
  if (!s.hasStore) return {};
  const bool front = s.contentPageInFront();
  switch (command) {
  case C::showLibrary: return enabledIf(!s.showSearch);
  case C::back: return enabledIf(s.canGoBack);
  case C::forward: return enabledIf(s.canGoForward);
  case C::renameThought:
    return enabledIf(!s.readOnly && front && !s.onCanvas && s.hasFocused && s.focusedThoughtFound &&
                     !s.focusedThoughtTrashed);
  case C::showOutline:
    // An outline that is already showing can be hidden even when nothing is focused or the focused
    // content has no outline. Showing it needs focused content that has one.
    return enabledIf(front && !s.onCanvas && (s.showEditorOutline || (s.hasFocused && s.focusedHasOutline)),
                     s.showEditorOutline ? QStringLiteral("Hide Outline") : QStringLiteral("Show Outline"));
  case C::checkForUpdates: return enabledIf(s.hasUpdates && s.updatesCanCheck);
  case C::searchOrLink:
    return enabledIf(true, s.editorSelectionForLink ? QStringLiteral("Add or Edit Link…")
                                                    : QStringLiteral("Search Thoughts and Workspaces"));
  case C::newThought: return enabledIf(!s.readOnly, QStringLiteral("New Thought"));
  case C::trashCurrentItem: {
    // The canvas is asked first: there the title names the workspace even when the focused content
    // is a block.
    const QString title = s.onCanvas         ? QStringLiteral("Move Workspace to Trash…")
                          : s.focusedIsBlock ? QStringLiteral("Move Block to Trash…")
                                             : QStringLiteral("Move Thought to Trash…");
    // On the canvas the workspace must exist and be saved, so an unsaved one can't be trashed from
    // here; elsewhere the focused content must be available.
    const bool target = s.onCanvas ? s.workspaceExists && s.workspaceSaved : s.hasFocused && s.focusedAvailable;
    return enabledIf(!s.readOnly && front && target, title);
  }
  case C::findInDocument: return enabledIf(s.writingEditor || s.historyVisible);
  case C::findNext:
  // Stepping needs matches in the writing editor's find bar, while opening find above also works
  // when just the history is visible.
  case C::findPrevious: return enabledIf(s.writingEditor && s.writingEditorHasFind && s.writingEditorHasMatches);
  case C::saveWorkspace: {
    const bool unsavedWorkspace = s.onCanvas && s.workspaceExists && !s.workspaceSaved;
    return enabledIf(!s.readOnly && front && (s.writingEditor || s.onCanvas),
                     unsavedWorkspace ? QStringLiteral("Save Workspace") : QStringLiteral("Save"));
  }
  case C::exploreConnections: return enabledIf(front && !s.onCanvas && s.hasFocused && s.focusedAvailable);
  case C::undo:
  case C::redo: {
    const bool redo = command == C::redo;
    // A focused text field comes before the store: its own undo decides, even in a read-only
    // store, and the title is the bare verb because a field gives no label.
    if (s.fieldResponder)
      return enabledIf(redo ? s.fieldCanRedo : s.fieldCanUndo, redo ? QStringLiteral("Redo") : QStringLiteral("Undo"));
    const QString& label = redo ? s.redoLabel : s.undoLabel;
    // An empty label means the store has nothing to undo or redo, which turns the item off.
    return enabledIf(!s.readOnly && !label.isEmpty(), labelled(redo ? "Redo" : "Undo", label));
  }
  // Commands without a case here need no more than a store. A new command that depends on state
  // needs its own case, or it's enabled whenever a store exists.
  default: return enabledIf(true);
  }
}

std::optional<ContentRef> writingEditorContent(const AppStore& store) {
  const InterfaceState& ui = store.interface();
  // These are the same five pages that MenuState::contentPageInFront tests. Keep the two in step,
  // or the snapshot could name a writing editor while its content page is covered.
  if (ui.showSearch || ui.showSettings || ui.showTrash || ui.browsingTasks || ui.browserDestination)
    return std::nullopt;
  const AppSession& session = store.archive().session;
  return session.onCanvas ? ui.selectedCard : session.focused;
}

EditorCommandTarget* writingEditor(const AppStore& store) {
  const std::optional<ContentRef> target = writingEditorContent(store);
  if (!target) return nullptr;
  for (OpenEditorSeam* editor : store.editors().all()) {
    EditorCommandTarget* view = editor->commandTarget();
    // The first match in the store's order wins. Editors without a command target, those editing a
    // task and those not shown in the main window are passed over, even if they hold the same
    // content.
    if (view && !view->taskEditing() && view->commandContent() == target && view->shownInMainWindow()) return view;
  }
  return nullptr;
}

bool isFieldEditor(const QWidget* widget) {
  // This test comes first because a writing editor may itself be a Qt text widget; without it the
  // editor would count as a field, and Undo would bypass the store.
  if (!widget || dynamic_cast<const EditorCommandTarget*>(widget)) return false;
  return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QTextEdit*>(widget) ||
         qobject_cast<const QPlainTextEdit*>(widget);
}

MenuState menuState(const MenuSources& sources) {
  MenuState s;
  if (sources.focusWidget && isFieldEditor(sources.focusWidget)) {
    s.fieldResponder = true;
    s.fieldCanUndo = fieldCan(sources.focusWidget, false);
    s.fieldCanRedo = fieldCan(sources.focusWidget, true);
  }
  if (auto* editor = dynamic_cast<EditorCommandTarget*>(sources.focusWidget))
    s.editorSelectionForLink = editor->editable() && editor->hasTextSelection();
  if (sources.updates) {
    s.hasUpdates = true;
    s.updatesCanCheck = sources.updates->canCheck();
  }
  // The keyboard and updater parts are filled by now, the rest keeps its defaults, and hasStore
  // stays false.
  if (!sources.store) return s;

  const AppStore& store = *sources.store;
  const InterfaceState& ui = store.interface();
  const Collection& library = store.archive().collection;
  const AppSession& session = store.archive().session;
  BrowsingSeam& browsing = store.neighbours().browsing();
  s.hasStore = true;
  s.readOnly = store.readOnly();
  s.showSearch = ui.showSearch;
  s.showSettings = ui.showSettings;
  s.showTrash = ui.showTrash;
  s.browsingTasks = ui.browsingTasks;
  s.browserShown = ui.browserDestination.has_value();
  s.historyVisible = browsing.historyVisible(store);
  s.showEditorOutline = ui.showEditorOutline;
  s.onCanvas = session.onCanvas;
  if (session.focused) {
    const ContentRef& focused = *session.focused;
    s.hasFocused = true;
    s.focusedIsBlock = focused.isBlock();
    s.focusedAvailable = isAvailable(library, focused);
    const Thought* thought = source(library, focused);
    s.focusedThoughtFound = thought != nullptr;
    // False both for a thought outside the Trash and for one that wasn't found, so read it
    // together with focusedThoughtFound.
    s.focusedThoughtTrashed = thought && thought->trashed.has_value();
    // Only the outline item reads it, and only off the canvas.
    if (!session.onCanvas) s.focusedHasOutline = browsing.hasOutline(library, focused);
  }
  if (session.workspaceID) {
    const Workspace* workspace = library.workspaces.find(*session.workspaceID);
    // A trashed workspace counts as missing. The saved flag is read only after this test, which
    // also keeps a null workspace from being dereferenced.
    s.workspaceExists = workspace && !workspace->trashed;
    s.workspaceSaved = s.workspaceExists && workspace->saved;
  }
  if (sources.navigation) {
    s.canGoBack = canGoBack(store, *sources.navigation);
    s.canGoForward = canGoForward(store, *sources.navigation);
  }
  s.undoLabel = store.transactions().undoLabel();
  s.redoLabel = store.transactions().redoLabel();
  if (EditorCommandTarget* editor = writingEditor(store)) {
    s.writingEditor = true;
    s.writingEditorHasFind = editor->hasDocumentFind();
    s.writingEditorHasMatches = editor->documentFindMatches() > 0;
  }
  return s;
}

} // namespace velmora
