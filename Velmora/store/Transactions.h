#pragma once
// Transactions and undo scopes. Every change is filed as a step in the undo
// scope of what the user is looking at (a workspace, a focused writing, the
// library, the task screen) or in the shared "workspace-lifecycle" scope;
// undo and redo replay the newest step of the scope whose newest step is
// newer. A recorded step, an undo and a redo are each one archive assignment
// (history, activity ledger, library and session together), followed by one
// interface update that repairs the canvas selection and the editor requests.
//
// A new ordinary step empties the lifecycle scope's redo stack; a new
// lifecycle step empties every redo stack. A step that no longer fits the
// library is dropped with a notice, and the other stack stays as it was.
//
// Transactions works through the store's public interface only. GUI thread.

#include "core/foundation/Timestamp.h"
#include "core/history/History.h"
#include "core/history/HistoryEntry.h"
#include "core/history/WritingSelection.h"
#include "core/storage/Archive.h"
#include "core/storage/TaskQueue.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>

namespace velmora {

class AppStore;

namespace undoScopes {
inline const QString lifecycle = QStringLiteral("workspace-lifecycle");
inline const QString tasks = QStringLiteral("tasks");
inline const QString library = QStringLiteral("library");
} // namespace undoScopes

// The scope of the current view: the task screen, else the open workspace,
// else the focused writing, else the library.
QString historyKeyFor(const AppSession& session, bool browsingTasks);
// The scope the next undo (forward false) or redo applies to: the current
// one, or the lifecycle scope when its newest step is newer. An empty stack
// counts as the distant past; ties go to the current scope.
QString nextHistoryKeyIn(const Archive::Histories& histories, const QString& current, bool forward);

// Files a step in a scope of `histories` by the rules above: a lifecycle step
// empties every redo stack, any other step the lifecycle scope's; then the
// scope records it (History::record). Pure, so a step prepared off the GUI
// thread (an import, a repair) is filed exactly as commit() files one.
// The step is taken by value: a large one (an import) is moved in, not copied.
Recording fileStep(Archive::Histories& histories, const QString& scope, HistoryEntry entry);

class Transactions {
public:
  explicit Transactions(AppStore& store);
  // A settling under way is told to stop, so the store's end does not wait
  // for a whole-library pass.
  ~Transactions();

  QString historyKey() const;
  QString nextHistoryKey(bool forward) const;
  QString undoLabel() const;
  QString redoLabel() const;

  // Assigns `next` (the archive with the change made) together with the step
  // that records it, in the given scope or else the scope of the view `next`
  // shows. An empty step records nothing. Callers check readOnly.
  //
  // Writing selections the step carries go with it: an appended step keeps
  // both; a step merged into the newest one (a typing burst) gives it only its
  // "after" selection, so undoing the burst puts the caret where it began.
  // Answers how the step was filed.
  Recording commit(Archive next, const HistoryEntry& entry, std::optional<QString> scope = std::nullopt);
  void undo() { traverse(false); }
  void redo() { traverse(true); }

  // Settles the references of the library as it is now without the user
  // waiting: the whole reference pass runs on a copy, off the GUI thread;
  // when it leaves the connections as they are, the library (and every step
  // filed on it since) counts as settled, so even the first undo of a
  // session reconciles only what its step touches. Called once the library
  // is opened; finished when referencesSettling() turns false.
  void settleReferences();
  bool referencesSettling() const { return settling_.has_value(); }
  // Tells a settling under way to stop where it is (the program is ending);
  // it then leaves the library unsettled. A later settleReferences() starts
  // a whole one again.
  void stopSettling();
  // Whether the library's reference connections are still what the last
  // reference pass left: nothing they are derived from changed outside the
  // steps filed here since. Undo and redo then reconcile only the thoughts
  // their step touches; otherwise (an unsettled opening, an import or a
  // restore) they take the whole-library pass, which settles them.
  bool referencesSettled() const;

  const QString& editingSessionID() const { return editingSessionID_; }
  void renewEditingSession();
  Timestamp lastLocalEdit() const { return lastLocalEdit_; }
  void noteLocalEdit(Timestamp at) { lastLocalEdit_ = at; }
  // The selection the editors restore after an undo or redo; they pick it up
  // when editorHistoryRevision() moved.
  const std::optional<WritingSelection>& pendingWritingSelection() const { return pendingWritingSelection_; }
  // The editor showing the selection's writing took it.
  void clearPendingWritingSelection() { pendingWritingSelection_.reset(); }
  std::int64_t editorHistoryRevision() const { return editorHistoryRevision_; }

private:
  Recording finish(Archive next, const HistoryEntry& entry, const QString& scope, std::int64_t beforeRevision);
  void traverse(bool forward);
  AppStore& store_;
  // The library as the last reference pass, or a step filed on a settled
  // library, left it (a copy shares all but what changed since).
  std::optional<Collection> settledReferences_;
  // The library a background settling started from, as the steps filed on
  // it since left it; none while no settling runs.
  std::optional<Collection> settling_;
  std::uint64_t settlingRun_ = 0;
  std::stop_source settlingStop_;
  // The settling's thread, made for the first one.
  std::unique_ptr<TaskQueue> settlingQueue_;
  QString editingSessionID_;
  Timestamp lastLocalEdit_{-1e300};
  std::optional<WritingSelection> pendingWritingSelection_;
  std::int64_t editorHistoryRevision_ = 0;
};

} // namespace velmora
