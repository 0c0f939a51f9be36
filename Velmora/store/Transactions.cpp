// Transactions and undo scopes: every change is filed as a step in the scope
// of what the user is looking at (or the shared lifecycle scope), undo and
// redo replay the newest fitting step, and three repairs put the session,
// the canvas selection and the selected connection right afterwards.
#include "Velmora/store/AppStore.h"
#include "Velmora/store/ThreadedParts.h"

#include "core/foundation/TextOrder.h"
#include "core/history/EntryApplication.h"
#include "core/model/Availability.h"

#include <algorithm>

namespace velmora {

namespace {

const QString kLifecycle = QString::fromLatin1(AppStore::kLifecycleScope);
const QString kUndoRefused = QStringLiteral("That action touches writing changed elsewhere. Your newer writing was kept.");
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

} // namespace

QString AppStore::historyKey() const {
  if (browsingTasks_) return QStringLiteral("tasks");
  const AppSession& session = archive_.session;
  if (session.workspaceID) return *session.workspaceID;
  if (!session.focused) return QStringLiteral("library");
  return session.focused->id();
}

QString AppStore::nextHistoryKey(bool forward) const {
  const QString current = historyKey();
  const std::optional<Timestamp> currentTime = newestStepTime(archive_.history, current, forward);
  const std::optional<Timestamp> lifecycleTime = newestStepTime(archive_.history, kLifecycle, forward);
  // An empty stack is the distant past; ties go to the current view.
  if (lifecycleTime && (!currentTime || *currentTime < *lifecycleTime)) return kLifecycle;
  return current;
}

QString AppStore::undoLabel() const { return stepLabel(archive_.history, nextHistoryKey(false), false); }

QString AppStore::redoLabel() const { return stepLabel(archive_.history, nextHistoryKey(true), true); }

void AppStore::setHistory(const QString& scope, History history) {
  Archive next = archive_;
  next.history.set(scope, std::move(history));
  setArchive(std::move(next));
}

void AppStore::recordTransaction(const HistoryEntry& entry, std::int64_t beforeRevision,
                                 std::optional<QString> historyScope) {
  if (entry.isEmpty()) return;
  const QString scope = historyScope.value_or(historyKey());
  taskSession_->applyMetadataChange(entry, archive_.collection, beforeRevision, collectionRevision_);
  const Timestamp now = clock_.now();
  lastLocalEdit_ = now;

  // A new ordinary step cancels pending lifecycle redos; a new lifecycle step
  // cancels every pending redo.
  if (scope == kLifecycle) {
    std::vector<QString> scopes;
    for (const auto& [key, history] : archive_.history)
      if (!history.redo.empty()) scopes.push_back(key);
    std::ranges::sort(scopes, TextLess{});
    for (const QString& key : scopes) {
      History emptied = *archive_.history.find(key);
      emptied.redo.clear();
      setHistory(key, std::move(emptied));
    }
  } else if (const History* lifecycle = archive_.history.find(kLifecycle); lifecycle && !lifecycle->redo.empty()) {
    History emptied = *lifecycle;
    emptied.redo.clear();
    setHistory(kLifecycle, std::move(emptied));
  }

  History history = archive_.history.value(scope);
  history.record(entry);
  setHistory(scope, std::move(history));

  // A merged step keeps its operation id, so a burst of typing is one
  // ledger operation that one undo reverses.
  const History& recorded = *archive_.history.find(scope);
  if (!recorded.undo.empty() && recorded.undo.back().activityOperationID && archive_.activity) {
    const QString operation = *recorded.undo.back().activityOperationID;
    Archive next = archive_;
    neighbours_.activity().record(*next.activity, entry, next.collection, operation, activityDeviceID(),
                                  next.session.workspaceID, now);
    setArchive(std::move(next));
  }

  reconcileConnectionSelection();
  scheduleSave();
  if (intelligence_) intelligence_->schedulePreparation(true);
}

void AppStore::undo() { traverse(false); }

void AppStore::redo() { traverse(true); }

void AppStore::traverse(bool forward) {
  const std::int64_t beforeRevision = collectionRevision_;
  const QString key = nextHistoryKey(forward);
  if (readOnly_) return;
  const History* stored = archive_.history.find(key);
  if (!stored) return;
  History history = *stored;
  std::vector<HistoryEntry>& from = forward ? history.redo : history.undo;
  std::vector<HistoryEntry>& to = forward ? history.undo : history.redo;
  if (from.empty()) return;
  HistoryEntry entry = std::move(from.back());
  from.pop_back();

  std::optional<Collection> result =
      applyHistoryEntry(entry, archive_.collection, forward ? Traversal::redo : Traversal::undo, ThreadedParts());
  if (!result) {
    // The step no longer fits: it is dropped, the other stack stays.
    setHistory(key, std::move(history));
    setNotice(forward ? kRedoRefused : kUndoRefused);
    scheduleSave();
    return;
  }

  const Timestamp now = clock_.now();
  entry.traversedAt = now;
  if (entry.activityOperationID && archive_.activity) {
    Archive next = archive_;
    neighbours_.activity().reverse(*next.activity, *entry.activityOperationID, forward, activityDeviceID(), now);
    setArchive(std::move(next));
  }
  pendingWritingSelection_ = forward ? entry.writingSelectionAfter : entry.writingSelectionBefore;
  ++editorHistoryRevision_;
  {
    Archive next = archive_;
    next.collection = std::move(*result);
    setArchive(std::move(next));
  }
  to.push_back(entry);
  setHistory(key, std::move(history));

  neighbours_.contentOperations().reconcileSuggestions(*this);
  reconcileWorkspaceHistory(entry, forward);
  reconcileCanvasHistory(entry, forward);
  taskSession_->applyMetadataChange(entry, archive_.collection, beforeRevision, collectionRevision_);
  setNotice(std::nullopt);
  scheduleSave();
  if (intelligence_) intelligence_->schedulePreparation(true);
}

void AppStore::reconcileWorkspaceHistory(const HistoryEntry& entry, bool forward) {
  for (const ObjectChange<Workspace>& change : entry.workspaces) {
    const Workspace* workspace = archive_.collection.workspaces.find(change.key);
    if (workspace && workspace->trashed) neighbours_.contentOperations().retireWorkspacePresentation(*this, change.key);
  }

  const std::optional<AppSession>& expected = forward ? entry.sessionBefore : entry.sessionAfter;
  const std::optional<AppSession>& target = forward ? entry.sessionAfter : entry.sessionBefore;
  // Only when the user is still where the step left them.
  if (expected && target && archive_.session == *expected) {
    {
      Archive next = archive_;
      next.session = *target;
      setArchive(std::move(next));
    }
    bool workspaceShown = false;
    if (target->workspaceID) {
      const Workspace* workspace = archive_.collection.workspaces.find(*target->workspaceID);
      workspaceShown = !workspace || !workspace->trashed;
    }
    if (workspaceShown) {
      if (target->focused && isAvailable(archive_.collection, *target->focused)) {
        setSelectedCard(target->focused);
      } else {
        const std::optional<Workspace> current = workspace();
        setSelectedCard(current ? current->center : std::nullopt);
      }
    } else {
      setSelectedCard(std::nullopt);
    }
    editorFocusIntent_ = EditorFocusIntent::reading;
    editorReadingTarget_.reset();
    setShowTrash(false);
    setEditorReveal(std::nullopt);
    renewEditorFocusToken();
  }
  neighbours_.contentOperations().reconcileWorkspaceAvailability(*this);
}

void AppStore::reconcileCanvasHistory(const HistoryEntry& entry, bool forward) {
  reconcileConnectionSelection(entry, forward);
  const std::optional<Workspace> current = workspace();
  if (!current) {
    const std::optional<ContentRef>& focused = archive_.session.focused;
    if (!focused || isAvailable(archive_.collection, *focused)) return;
    // The focused writing is gone: the newest live thought takes its place.
    const std::vector<Thought>& live = liveThoughts();
    {
      Archive next = archive_;
      next.session.focused =
          live.empty() ? std::nullopt : std::optional<ContentRef>(ContentRef::thought(live.front().id));
      setArchive(std::move(next));
    }
    editorFocusIntent_ = EditorFocusIntent::reading;
    editorReadingTarget_.reset();
    {
      Archive next = archive_;
      next.session.onCanvas = false;
      setArchive(std::move(next));
    }
    setEditorReveal(std::nullopt);
    renewEditorFocusToken();
    return;
  }

  std::vector<Card> cards;
  for (const Card& card : current->cards)
    if (isAvailable(archive_.collection, card.ref)) cards.push_back(card);
  auto hasCard = [&](const ContentRef& ref) {
    return std::ranges::any_of(cards, [&](const Card& card) { return card.ref == ref; });
  };

  if (selectedCard_ && !hasCard(*selectedCard_)) {
    std::optional<ContentRef> replacement;
    if (current->center && hasCard(*current->center)) replacement = current->center;
    if (!replacement && !cards.empty()) replacement = cards.front().ref;
    setSelectedCard(replacement);
  }

  if (archive_.session.focused && !isAvailable(archive_.collection, *archive_.session.focused)) {
    Archive next = archive_;
    next.session.focused = selectedCard_;
    next.session.onCanvas = true;
    setArchive(std::move(next));
    setEditorReveal(std::nullopt);
  }

  // Redoing the creation of a kept card's thought reopens it for writing.
  if (forward && archive_.session.onCanvas) {
    for (const ObjectChange<Thought>& change : entry.thoughts) {
      if (change.before) continue;
      const ContentRef ref = ContentRef::thought(change.key);
      const bool kept = std::ranges::any_of(cards, [&](const Card& card) { return card.ref == ref && card.kept; });
      if (!kept) continue;
      neighbours_.contentOperations().open(*this, ref, OpenRequest{true, false, EditorFocusIntent::editing});
      neighbours_.contentOperations().beginWritingCreation(*this, ref);
      return;
    }
  }
}

void AppStore::reconcileConnectionSelection(const HistoryEntry& entry, bool forward) {
  reconcileConnectionSelection();
  if (forward || !archive_.session.onCanvas) return;
  // Undoing a removal selects the restored connection.
  for (const ObjectChange<Connection>& change : entry.connections) {
    if (change.before && !change.after) {
      selectConnection(*change.before, std::nullopt);
      return;
    }
  }
}

} // namespace velmora
