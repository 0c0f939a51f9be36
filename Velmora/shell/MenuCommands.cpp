/*
 * Carries out the menu items whose target is the application's own commands. performMenuCommand()
 * asks the host for the store on each call and routes the command through one switch to the store,
 * its browsing neighbour or the host, often by way of a helper above. The helpers read the
 * keyboard focus and the session at that moment, so one item can act on a text field, the editor
 * or the store. They check their target again and return quietly when it is gone, and nothing is
 * kept between calls.
 */
#include "Velmora/shell/MenuCommands.h"

#include "Velmora/shell/MenuValidation.h"
#include "Velmora/shell/updates/AppUpdates.h"
#include "Velmora/store/AppStore.h"
#include "Velmora/store/EditorCommandTarget.h"
#include "Velmora/store/WorkspaceSaving.h"

#include "core/model/Availability.h"

#include <QApplication>
#include <QWidget>

namespace velmora {

namespace {

using C = MenuCommand;

// One raised flag or a set browser destination is enough to make this false. The connections and
// Trash commands ask it first, so they don't act on a focused item that another page covers.
bool contentPageInFront(const AppStore& store) {
  const InterfaceState& ui = store.interface();
  return !ui.showSearch && !ui.showSettings && !ui.showTrash && !ui.browsingTasks && !ui.browserDestination;
}

// The editor text view that has the keyboard.
EditorCommandTarget* focusedEditor() {
  // Null both when no widget has the keyboard and when the one that has it is no editor, so
  // callers test the result.
  return dynamic_cast<EditorCommandTarget*>(QApplication::focusWidget());
}

// Ctrl+K has two meanings: an editable editor with selected text edits a link; a bare caret, a
// read-only editor or another widget leads to the search.
void searchOrLink(MenuHost& host) {
  if (EditorCommandTarget* editor = focusedEditor(); editor && editor->editable() && editor->hasTextSelection()) {
    editor->clearContextLinkRange();
    editor->perform(EditorCommand::editLink);
    return;
  }
  host.bringForward();
  host.showSearch();
}

void undoOrRedo(AppStore& store, bool redo) {
  QWidget* focus = QApplication::focusWidget();
  if (isFieldEditor(focus)) {
    // A text field keeps its own undo; the store's steps stay untouched.
    const bool ok = QMetaObject::invokeMethod(focus, redo ? "redo" : "undo");
    // A field without such a slot makes the call return false; the command still ends here instead
    // of falling through to the store.
    Q_UNUSED(ok);
    return;
  }
  // Tested after the field branch, so typing in a field can be undone even while the store is
  // read-only.
  if (store.readOnly()) return;
  if (redo)
    store.transactions().redo();
  else
    store.transactions().undo();
}

void renameThought(AppStore& store) {
  const std::optional<ContentRef>& focused = store.archive().session.focused;
  if (!focused) return;
  if (const Thought* thought = source(store.archive().collection, *focused))
    store.neighbours().browsing().requestRenameThought(store, thought->id);
}

void showConnections(MenuHost& host, AppStore& store) {
  const AppSession& session = store.archive().session;
  // The test for a focus must stand before isAvailable(), which dereferences it.
  if (!contentPageInFront(store) || session.onCanvas || !session.focused ||
      !isAvailable(store.archive().collection, *session.focused))
    return;
  host.explore(*session.focused);
}

void findInDocument(AppStore& store) {
  if (store.neighbours().browsing().historyVisible(store)) {
    store.neighbours().browsing().searchHistory(store);
    return;
  }
  if (EditorCommandTarget* editor = writingEditor(store)) editor->showDocumentFind();
}

// `by` is 1 for the next match and -1 for the previous. With no find open, either direction only
// opens it and moves nothing.
void findAgain(AppStore& store, int by) {
  EditorCommandTarget* editor = writingEditor(store);
  if (!editor) return;
  if (editor->hasDocumentFind())
    editor->moveDocumentFind(by);
  else
    editor->showDocumentFind();
}

void saveWorkspaceOrWriting(AppStore& store) {
  // Text still being composed is committed first, so it is in the document before the pending save
  // is finished below.
  if (EditorCommandTarget* editor = writingEditor(store); editor && editor->hasMarkedText())
    editor->commitComposition();
  const std::optional<Workspace> workspace = store.workspace();
  if (store.archive().session.onCanvas && workspace && !workspace->saved) saveWorkspace(store, std::nullopt);
  // Ctrl+S writes what is pending at once, whether or not a workspace was
  // saved; nothing waits for it here.
  store.saving().finishPendingSave();
}

void trashCurrentItem(MenuHost& host, AppStore& store) {
  if (store.readOnly() || !contentPageInFront(store)) return;
  const AppSession& session = store.archive().session;
  // On the canvas the workspace is the only candidate: an unsaved one ends the command here, so
  // the focused writing is never trashed in its place.
  if (session.onCanvas) {
    if (const std::optional<Workspace> workspace = store.workspace(); workspace && workspace->saved)
      host.requestTrashWorkspace(workspace->id);
    return;
  }
  if (session.focused && isAvailable(store.archive().collection, *session.focused))
    host.requestTrashWriting(*session.focused);
}

void checkForUpdates(MenuHost& host) {
  if (AppUpdates* updates = host.updates(); updates && updates->canCheck()) updates->checkForUpdates();
}

} // namespace

void performMenuCommand(MenuHost& host, MenuCommand command) {
  AppStore* store = host.store();
  if (!store) return;
  switch (command) {
  case C::newThought:
    host.bringForward();
    // The window comes forward even when the store is read-only; only the new thought is held
    // back.
    if (!store->readOnly()) host.newThought();
    return;
  case C::searchOrLink: return searchOrLink(host);
  case C::settings:
    host.bringForward();
    host.openSettings(std::nullopt);
    return;
  case C::importNotion:
    host.bringForward();
    host.openSettings(SettingsPage::library);
    store->updateInterface([](InterfaceState& ui) { ui.showNotionImport = true; });
    return;
  case C::checkForUpdates: return checkForUpdates(host);
  case C::undo: return undoOrRedo(*store, false);
  case C::redo: return undoOrRedo(*store, true);
  case C::toggleSidebar: store->updateInterface([](InterfaceState& ui) { ui.showLibrary = !ui.showLibrary; }); return;
  case C::showLibrary: return store->neighbours().browsing().browseLibrary(*store, std::nullopt);
  case C::showTasks: return store->neighbours().browsing().browseTasks(*store, std::nullopt);
  case C::showHistory: return store->neighbours().browsing().browseHistory(*store);
  case C::back: return host.traverse(false);
  case C::forward: return host.traverse(true);
  case C::showOutline: return store->neighbours().browsing().toggleEditorOutline(*store);
  case C::renameThought: return renameThought(*store);
  case C::exploreConnections: return showConnections(host, *store);
  case C::findInDocument: return findInDocument(*store);
  case C::findNext: return findAgain(*store, 1);
  case C::findPrevious: return findAgain(*store, -1);
  case C::saveWorkspace: return saveWorkspaceOrWriting(*store);
  case C::trashCurrentItem: return trashCurrentItem(host, *store);
  // Commands with another target, such as cut or quit, end here without effect. A new T::delegate
  // item needs its own case above, or choosing it silently does nothing.
  default: return;
  }
}

} // namespace velmora
