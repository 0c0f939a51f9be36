/*
 * Carries out trashing, restoring and permanent deletion on the store. Each operation first takes
 * a scope, which also serves as the check that the writing is in the right state. The request
 * functions put a confirmation in between and check again before running the same trashScope or
 * eraseScope that the direct functions call. Trashing and restoring go through
 * commitContentChange, while erasing edits an archive copy and sets it back without a history
 * entry.
 */
#include "Velmora/store/WritingTrash.h"

#include "Velmora/store/AppStore.h"
#include "Velmora/store/ContentTransaction.h"
#include "Velmora/store/ThreadedParts.h"
#include "Velmora/store/WritingErasure.h"
#include "Velmora/store/WritingRemovalAlerts.h"
#include "Velmora/store/WritingTrashChange.h"

#include "core/activity/ActivityRedaction.h"
#include "core/model/Availability.h"
#include "core/model/Trash.h"

#include <QPointer>

#include <algorithm>

namespace velmora {

namespace {

// Gives nothing both while read-only and when the writing is in the wrong state, so callers need a
// single test.
std::optional<WritingRemovalScope> scopeNow(const AppStore& store, const ContentRef& ref, bool permanent) {
  if (store.readOnly()) return std::nullopt;
  return writingRemovalScope(store.archive().collection, ref, permanent);
}

// Asks, then runs `confirmed` when the writing may go: the library unchanged
// since the scope was taken (the scope is a function of it), or a scope
// computed again that equals it.
void whenConfirmed(AppStore& store, RemovalAlertPresenter& presenter, const RemovalAlert& alert,
                   const WritingRemovalScope& scope, bool permanent,
                   std::function<void(AppStore&, const WritingRemovalScope&)> confirmed) {
  // The revision is noted before asking, to be compared with the one found when the answer
  // arrives.
  const std::int64_t asked = store.revisions().collection;
  presenter.confirm(
      alert, [store = QPointer<AppStore>(&store), asked, scope, permanent, confirmed = std::move(confirmed)](bool yes) {
        if (!yes || !store || store->readOnly()) return;
        // An unchanged revision settles it without recomputing. Otherwise the scopes are compared,
        // and a mismatch sets the notice as a side effect.
        if (store->revisions().collection == asked || canConfirmWritingRemoval(*store, scope, permanent))
          confirmed(*store, scope);
      });
}

// Whether trashing the scope takes away the writing in focus.
bool takesFocus(const WritingRemovalScope& scope, const std::optional<ContentRef>& focused) {
  // With a thought in scope that lists blocks a and b, focus on the thought, on a or on b counts
  // as taken; focus on another thought does not.
  if (!focused) return false;
  if (*focused == scope.ref) return true;
  return focused->isBlock() && std::ranges::find(scope.blockIDs, focused->rawID) != scope.blockIDs.end();
}

// The first live thought once the trashed one is gone.
std::optional<ContentRef> fallbackFocus(const AppStore& store, const ContentRef& trashed) {
  // Called before the change is committed, when the thought being trashed is still among the live
  // ones, so it has to be skipped by id. When a block is trashed no thought is skipped, and its
  // own thought may be chosen.
  for (const Thought& thought : store.liveThoughts())
    if (!(trashed.isThought() && thought.id == trashed.rawID)) return ContentRef::thought(thought.id);
  return std::nullopt;
}

bool isStandaloneTask(const Collection& library, const QString& blockID) {
  const Block* block = library.blocks.find(blockID);
  return block && block->task && block->task->standalone;
}

// The scope is the library's as it is now.
void trashScope(AppStore& store, const WritingRemovalScope& scope) {
  const ContentRef& ref = scope.ref;
  // A copy, since the store's archive is replaced further down while these values are still
  // needed.
  const AppSession session = store.archive().session;
  const bool focusLeaves = takesFocus(scope, session.focused);
  std::optional<ContentRef> focus = session.focused;
  std::optional<QString> undoScope;
  if (focusLeaves) {
    focus = fallbackFocus(store, ref);
    // The key is built from the focus as it will be after the move, and must be known before the
    // commit that files the step under it. When the focus stays, undoScope is left empty.
    undoScope =
        historyKeyFor(AppSession{focus, session.workspaceID, session.onCanvas}, store.interface().browsingTasks);
  }

  const Timestamp now = store.clock().now();
  const std::optional<HistoryEntry> entry =
      commitContentChange(store, {QStringLiteral("Move to Trash"), std::nullopt, undoScope},
                          [&](Collection& library) { moveWritingToTrash(library, ref, now); });
  // Without an entry nothing was committed, so focus, notice and saving are left alone.
  if (!entry) return;
  store.neighbours().contentOperations().reconcileSuggestions(store);

  if (focusLeaves) {
    // The archive is copied again after the commit and the reconciling; a copy taken earlier would
    // undo both when set back.
    Archive next = store.archive();
    next.session.focused = focus;
    store.setArchive(std::move(next));
  }
  store.updateInterface([](InterfaceState& ui) { ui.notice = kWritingTrashedText; });
  store.saving().schedule();
}

// The scope is the library's as it is now.
void eraseScope(AppStore& store, const WritingRemovalScope& scope) {
  // One assignment: no state in which a step could still bring it back.
  Archive next = store.archive();
  // Erasing runs on the copy, and the returned set then drives the scrubbing of the activity
  // ledger in that same copy.
  const RemovedContent removed = RemovedContent::of(eraseWriting(next, scope, ThreadedParts()));
  // Exactly what was deleted: writing merely absent here may still arrive by sync.
  if (next.activity) store.neighbours().activity().redact(*next.activity, removed);
  store.setArchive(std::move(next));

  // Comes after the new archive is in place, unlike the ledger, which was scrubbed before it.
  store.neighbours().activity().redactPresentation(store);
  // Trashing only schedules a save; here it is flushed before returning.
  store.saving().flush();
}

} // namespace

bool canConfirmWritingRemoval(AppStore& store, const WritingRemovalScope& scope, bool permanent) {
  if (store.readOnly()) return false;
  // The fresh scope uses the same permanent flag as the question did. Writing that left the
  // expected state gives no scope and counts as changed.
  const std::optional<WritingRemovalScope> now = writingRemovalScope(store.archive().collection, scope.ref, permanent);
  if (now && *now == scope) return true;
  store.updateInterface([](InterfaceState& ui) { ui.notice = kWritingChangedText; });
  return false;
}

void requestTrashWriting(AppStore& store, RemovalAlertPresenter& presenter, const ContentRef& ref) {
  const std::optional<WritingRemovalScope> scope = scopeNow(store, ref, false);
  if (!scope) return;
  whenConfirmed(store, presenter, moveToTrashAlert(store.archive().collection, *scope), *scope, false, trashScope);
}

void trashWriting(AppStore& store, const ContentRef& ref) {
  if (const std::optional<WritingRemovalScope> scope = scopeNow(store, ref, false)) trashScope(store, *scope);
}

bool restoreWriting(AppStore& store, const ContentRef& ref) {
  // The scope itself is not used; it only tests that the store is writable and the writing is in
  // the Trash.
  if (!scopeNow(store, ref, true)) return false;
  const Collection& library = store.archive().collection;
  if (ref.isBlock() && !isStandaloneTask(library, ref.rawID)) {
    // Its thought comes back first; the block then returns with it.
    const Thought* holder = source(library, ref);
    // A block with no holder, or whose holder is still trashed, is refused before anything
    // changes. Standalone tasks skip this test because they need no thought.
    if (!holder || holder->trashed) return false;
  }
  if (commitContentChange(store, {QStringLiteral("Restore from Trash")},
                          [&](Collection& changed) { restore(changed, ref); }))
    store.neighbours().contentOperations().reconcileSuggestions(store);
  // The archive is read afresh, and the answer depends on the writing's availability now, not on
  // whether the commit made an entry.
  return isAvailable(store.archive().collection, ref);
}

void requestPermanentlyDeleteWriting(AppStore& store, RemovalAlertPresenter& presenter, const ContentRef& ref) {
  const std::optional<WritingRemovalScope> scope = scopeNow(store, ref, true);
  if (!scope) return;
  // The flag passed on must match the one used for the scope above, or the recheck after the
  // answer would compare different kinds of scope.
  whenConfirmed(store, presenter, permanentDeletionAlert(store.archive().collection, *scope), *scope, true, eraseScope);
}

void permanentlyDeleteWriting(AppStore& store, const ContentRef& ref) {
  // No question and no second check are needed here, as the scope is taken and used in the same
  // call.
  if (const std::optional<WritingRemovalScope> scope = scopeNow(store, ref, true)) eraseScope(store, *scope);
}

} // namespace velmora
