#include "Velmora/store/Transactions.h"

#include "Velmora/store/AppStore.h"
#include "Velmora/store/QueueFutures.h"
#include "Velmora/store/StoreQueries.h"
#include "Velmora/store/ThreadedParts.h"

#include "core/foundation/Identifiers.h"
#include "core/foundation/TextOrder.h"
#include "core/history/EntryApplication.h"
#include "core/model/Availability.h"
#include "core/model/ThoughtReferences.h"

#include <algorithm>

namespace velmora {

namespace {

const QString kUndoRefused =
    QStringLiteral("That action touches writing changed elsewhere. Your newer writing was kept.");
const QString kRedoRefused = QStringLiteral("Newer changes were kept. This action can no longer be redone.");

// The time of a scope's newest step on one stack: when it was last undone or
// redone, else when it was made; none for a missing scope or an empty stack.
std::optional<Timestamp> newestStepTime(const Archive::Histories& histories, const QString& key, bool forward) {
  const History* history = histories.find(key);
  if (!history) return std::nullopt;
  const std::vector<HistoryEntry>& stack = forward ? history->redo : history->undo;
  if (stack.empty()) return std::nullopt;
  return stack.back().traversedAt.value_or(stack.back().time);
}

QString stepLabel(const Archive::Histories& histories, const QString& key, bool forward) {
  const History* history = histories.find(key);
  if (!history) return {};
  const std::vector<HistoryEntry>& stack = forward ? history->redo : history->undo;
  return stack.empty() ? QString() : stack.back().label;
}

void clearRedo(Archive::Histories& histories, const QString& key) {
  const History* history = histories.find(key);
  if (!history || history->redo.empty()) return;
  History emptied = *history;
  emptied.redo.clear();
  histories.set(key, std::move(emptied));
}

bool hasCard(const std::vector<Card>& cards, const ContentRef& ref) {
  return std::ranges::any_of(cards, [&](const Card& card) { return card.ref == ref; });
}

// The interface after the user was put back where an undone or redone step
// was made: nothing covers the writing, the editor reads.
void returnToStep(InterfaceState& ui, const Archive& next, const std::optional<Workspace>& current) {
  const AppSession& target = next.session;
  bool workspaceShown = false;
  if (target.workspaceID) {
    const Workspace* workspace = next.collection.workspaces.find(*target.workspaceID);
    workspaceShown = !workspace || !workspace->trashed;
  }
  ui.selectedConnection.reset();
  if (!workspaceShown)
    ui.selectedCard.reset();
  else if (target.focused && isAvailable(next.collection, *target.focused))
    ui.selectedCard = target.focused;
  else
    ui.selectedCard = current ? current->center : std::nullopt;
  ui.editorFocusIntent = EditorFocusIntent::reading;
  ui.editorReadingTarget.reset();
  ui.showTrash = false;
  ui.editorReveal.reset();
  ui.editorFocusToken = newIdentifier();
}

} // namespace

QString historyKeyFor(const AppSession& session, bool browsingTasks) {
  if (browsingTasks) return undoScopes::tasks;
  if (session.workspaceID) return *session.workspaceID;
  if (!session.focused) return undoScopes::library;
  return session.focused->id();
}

QString nextHistoryKeyIn(const Archive::Histories& histories, const QString& current, bool forward) {
  const std::optional<Timestamp> currentTime = newestStepTime(histories, current, forward);
  const std::optional<Timestamp> lifecycleTime = newestStepTime(histories, undoScopes::lifecycle, forward);
  if (lifecycleTime && (!currentTime || *currentTime < *lifecycleTime)) return undoScopes::lifecycle;
  return current;
}

Recording fileStep(Archive::Histories& histories, const QString& scope, HistoryEntry entry) {
  // A new ordinary step cancels pending lifecycle redos; a new lifecycle step
  // cancels every pending redo.
  if (scope == undoScopes::lifecycle) {
    std::vector<QString> scopes;
    for (const auto& [key, history] : histories)
      if (!history.redo.empty()) scopes.push_back(key);
    for (const QString& key : scopes) clearRedo(histories, key);
  } else {
    clearRedo(histories, undoScopes::lifecycle);
  }
  History history = histories.value(scope);
  const std::optional<WritingSelection> after = entry.writingSelectionAfter;
  const Recording recording = history.record(std::move(entry));
  // A merged step keeps the selection its burst began with and takes the
  // one it now ends with.
  if (recording == Recording::merged && after) history.undo.back().writingSelectionAfter = after;
  histories.set(scope, std::move(history));
  return recording;
}

Transactions::Transactions(AppStore& store) : store_(store), editingSessionID_(newIdentifier()) {}

Transactions::~Transactions() {
  stopSettling();
}

QString Transactions::historyKey() const {
  return historyKeyFor(store_.archive().session, store_.interface().browsingTasks);
}

QString Transactions::nextHistoryKey(bool forward) const {
  return nextHistoryKeyIn(store_.archive().history, historyKey(), forward);
}

QString Transactions::undoLabel() const {
  return stepLabel(store_.archive().history, nextHistoryKey(false), false);
}

QString Transactions::redoLabel() const {
  return stepLabel(store_.archive().history, nextHistoryKey(true), true);
}

void Transactions::renewEditingSession() {
  editingSessionID_ = newIdentifier();
}

Recording Transactions::commit(Archive next, const HistoryEntry& entry, std::optional<QString> scope) {
  const std::int64_t beforeRevision = store_.revisions().collection;
  if (entry.isEmpty()) {
    if (!(next == store_.archive())) store_.setArchive(std::move(next));
    return Recording::ignored;
  }
  // The scope of the view the change leaves the user in.
  const QString key = scope.value_or(historyKeyFor(next.session, store_.interface().browsingTasks));
  return finish(std::move(next), entry, key, beforeRevision);
}

Recording Transactions::finish(Archive next, const HistoryEntry& entry, const QString& scope,
                               std::int64_t beforeRevision) {
  const Timestamp now = store_.clock().now();
  lastLocalEdit_ = now;

  const Recording recording = fileStep(next.history, scope, entry);
  // A merged step keeps its operation id, so a burst of typing is one
  // ledger operation that one undo reverses.
  std::optional<QString> operation;
  if (const History* history = next.history.find(scope); history && !history->undo.empty())
    operation = history->undo.back().activityOperationID;
  if (operation && next.activity)
    store_.neighbours().activity().record(*next.activity, entry, next.collection, *operation, store_.activityDeviceID(),
                                          next.session.workspaceID, now);
  const bool settled = referencesSettled();
  const bool onSettling = !settled && settling_ && sameReferenceSources(*settling_, store_.archive().collection);
  store_.setArchive(std::move(next));
  if (settled) settledReferences_ = store_.archive().collection;
  // A step filed on a library being settled is followed the same way.
  if (onSettling) settling_ = store_.archive().collection;

  store_.taskSession().applyMetadataChange(entry, store_.archive().collection, beforeRevision,
                                           store_.revisions().collection);
  const std::optional<Workspace> current = currentWorkspace(store_.archive(), store_.viewports());
  store_.updateInterface([&](InterfaceState& ui) { dropHiddenConnection(ui, store_.archive(), current); });
  store_.saving().schedule();
  if (IntelligenceSeam* intelligence = store_.intelligence()) intelligence->schedulePreparation(true);
  return recording;
}

void Transactions::settleReferences() {
  if (store_.readOnly() || referencesSettled()) return;
  settling_ = store_.archive().collection;
  const std::uint64_t run = ++settlingRun_;
  if (!settlingQueue_) settlingQueue_ = std::make_unique<TaskQueue>(1);
  if (settlingStop_.stop_requested()) settlingStop_ = std::stop_source();
  runOnQueue(*settlingQueue_, [opened = *settling_, stop = settlingStop_.get_token()] {
    Collection rebuilt = opened;
    // In parts side by side, so a large library is settled before its
    // first undo is likely to come.
    rebuildNativeReferences(rebuilt, ThreadedParts(stop));
    // A rebuild that changes nothing leaves the map shared: cheap to compare.
    // A stopped one vouches for nothing.
    return !stop.stop_requested() && rebuilt.connections == opened.connections;
  }).then(&store_, [this, run](bool alreadyWhole) {
    if (run != settlingRun_ || !settling_) return;
    // Only while nothing references are made of changed outside the steps
    // filed on it since.
    if (alreadyWhole && !referencesSettled() && sameReferenceSources(*settling_, store_.archive().collection))
      settledReferences_ = store_.archive().collection;
    settling_.reset();
  });
}

void Transactions::stopSettling() {
  settlingStop_.request_stop();
}

bool Transactions::referencesSettled() const {
  return settledReferences_ && sameReferenceSources(*settledReferences_, store_.archive().collection);
}

void Transactions::traverse(bool forward) {
  const std::int64_t beforeRevision = store_.revisions().collection;
  const QString key = nextHistoryKey(forward);
  if (store_.readOnly()) return;
  const History* stored = store_.archive().history.find(key);
  if (!stored) return;
  History history = *stored;
  std::vector<HistoryEntry>& from = forward ? history.redo : history.undo;
  std::vector<HistoryEntry>& to = forward ? history.undo : history.redo;
  if (from.empty()) return;
  HistoryEntry entry = std::move(from.back());
  from.pop_back();

  // While the opened library is being settled, the first undo does not wait
  // for a whole pass of its own: it reconciles what its step touches, as on
  // a settled library, and is followed like a step filed meanwhile, so the
  // settling vouches for it (a library found damaged stays unsettled, and
  // the next traversal's whole pass repairs it).
  const bool settled = referencesSettled();
  const bool onSettling = !settled && settling_ && sameReferenceSources(*settling_, store_.archive().collection);
  const ReferencePass pass = settled || onSettling ? ReferencePass::touched : ReferencePass::whole;
  std::optional<Collection> result = applyHistoryEntry(
      entry, store_.archive().collection, forward ? Traversal::redo : Traversal::undo, ThreadedParts(), pass);
  Archive next = store_.archive();
  if (!result) {
    // The step no longer fits: it is dropped, the other stack stays.
    next.history.set(key, std::move(history));
    store_.setArchive(std::move(next));
    store_.updateInterface([&](InterfaceState& ui) { ui.notice = forward ? kRedoRefused : kUndoRefused; });
    store_.saving().schedule();
    return;
  }

  ContentOperationsSeam& content = store_.neighbours().contentOperations();
  const Timestamp now = store_.clock().now();
  entry.traversedAt = now;
  if (entry.activityOperationID && next.activity)
    store_.neighbours().activity().reverse(*next.activity, *entry.activityOperationID, forward,
                                           store_.activityDeviceID(), now);
  next.collection = std::move(*result);
  content.reconcileChangedSuggestedCards(store_.archive().collection, next.collection);
  to.push_back(entry);
  next.history.set(key, std::move(history));

  InterfaceState ui = store_.interface();
  ui.notice.reset();

  // The user goes back to where the step was made, when still where it left them.
  const std::optional<AppSession>& expected = forward ? entry.sessionBefore : entry.sessionAfter;
  const std::optional<AppSession>& target = forward ? entry.sessionAfter : entry.sessionBefore;
  if (expected && target && next.session == *expected) {
    next.session = *target;
    returnToStep(ui, next, currentWorkspace(next, store_.viewports()));
  }

  std::optional<Workspace> current = currentWorkspace(next, store_.viewports());
  dropHiddenConnection(ui, next, current);
  // Undoing a removal selects the restored connection.
  if (!forward && next.session.onCanvas) {
    for (const ObjectChange<Connection>& change : entry.connections) {
      if (change.before && !change.after) {
        selectShownConnection(ui, next, current, *change.before, std::nullopt);
        break;
      }
    }
  }

  std::optional<ContentRef> reopen;
  const std::optional<ContentRef>& focused = next.session.focused;
  if (!current) {
    if (focused && !isAvailable(next.collection, *focused)) {
      // The focused writing is gone: the newest live thought takes its place.
      const std::optional<QString> newest = newestLiveThought(next.collection);
      next.session.focused = newest ? std::optional(ContentRef::thought(*newest)) : std::nullopt;
      next.session.onCanvas = false;
      ui.editorFocusIntent = EditorFocusIntent::reading;
      ui.editorReadingTarget.reset();
      ui.editorReveal.reset();
      ui.editorFocusToken = newIdentifier();
    }
  } else {
    std::vector<Card> cards;
    for (const Card& card : current->cards)
      if (isAvailable(next.collection, card.ref)) cards.push_back(card);
    if (ui.selectedCard && !hasCard(cards, *ui.selectedCard)) {
      std::optional<ContentRef> replacement;
      if (current->center && hasCard(cards, *current->center)) replacement = current->center;
      if (!replacement && !cards.empty()) replacement = cards.front().ref;
      ui.selectedCard = replacement;
      ui.selectedConnection.reset();
    }
    if (focused && !isAvailable(next.collection, *focused)) {
      next.session.focused = ui.selectedCard;
      next.session.onCanvas = true;
      ui.editorReveal.reset();
    }
    // Redoing the creation of a kept card's thought reopens it for writing.
    if (forward && next.session.onCanvas) {
      for (const ObjectChange<Thought>& change : entry.thoughts) {
        if (change.before) continue;
        const ContentRef ref = ContentRef::thought(change.key);
        if (std::ranges::any_of(cards, [&](const Card& card) { return card.ref == ref && card.kept; })) {
          reopen = ref;
          break;
        }
      }
    }
  }

  pendingWritingSelection_ = forward ? entry.writingSelectionAfter : entry.writingSelectionBefore;
  ++editorHistoryRevision_;
  store_.setArchive(std::move(next));
  if (onSettling) {
    settling_ = store_.archive().collection;
  } else {
    // Either pass leaves the references as the whole pass makes them.
    settledReferences_ = store_.archive().collection;
    settling_.reset();
  }
  store_.updateInterface([&](InterfaceState& state) { state = ui; });

  for (const ObjectChange<Workspace>& change : entry.workspaces) {
    const Workspace* workspace = store_.archive().collection.workspaces.find(change.key);
    if (workspace && workspace->trashed) content.retireWorkspacePresentation(store_, change.key);
  }
  content.reconcileWorkspaceAvailability(store_);
  if (reopen) {
    content.open(store_, *reopen, OpenRequest{true, false, EditorFocusIntent::editing});
    content.beginWritingCreation(store_, *reopen);
  }
  store_.taskSession().applyMetadataChange(entry, store_.archive().collection, beforeRevision,
                                           store_.revisions().collection);
  store_.saving().schedule();
  if (IntelligenceSeam* intelligence = store_.intelligence()) intelligence->schedulePreparation(true);
}

} // namespace velmora
