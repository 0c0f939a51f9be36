#pragma once
// The store's neighbours as the store sees them: one small interface per
// neighbour, holding only what the store calls. Every method is pure: a
// neighbour that forgets one does not compile, rather than silently doing
// nothing. Each neighbour's own code implements its interface (or adapts to
// it) and plugs the object in through StoreNeighbours; tests use the quiet
// ones in tests/support/QuietNeighbours.h.
//
// All of them are used on the GUI thread only, except SyncCaptureSeam::prepare,
// which runs on the store's capture queue on a private copy (see there).
// Methods that take an AppStore& are store operations owned by another part
// of the application; they may assign the archive and set published fields.

#include "Velmora/store/ModelConnectionSeam.h"
#include "Velmora/store/NavigationSnapshots.h"
#include "Velmora/store/SearchScope.h"
#include "Velmora/store/StoreValues.h"

#include "core/activity/ActivityKind.h"
#include "core/activity/ActivityLedger.h"
#include "core/activity/ActivityRedaction.h"
#include "core/activity/ActivityTarget.h"
#include "core/foundation/Timestamp.h"
#include "core/history/HistoryEntry.h"
#include "core/model/Collection.h"
#include "core/model/ContentRef.h"
#include "core/storage/Archive.h"

#include <QByteArray>
#include <QHash>
#include <QSizeF>
#include <QString>

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace velmora {

class AppStore;
class EditorCommandTarget;

// ---- objects the store creates and owns (through StoreNeighbours) ----

// The search palette's state; its snapshots travel through back/forward.
class SearchSessionSeam {
public:
  virtual ~SearchSessionSeam() = default;
  virtual SearchSnapshot snapshot() const = 0;
  // An empty snapshot resets the palette (empty query, scope "all").
  virtual void restore(const SearchSnapshot&) = 0;
};

// The library page. Setting a different scope invalidates its results and
// then reports the new scope to the installed callback.
class LibraryPageSeam {
public:
  virtual ~LibraryPageSeam() = default;
  virtual SearchScope scope() const = 0;
  virtual void setScope(SearchScope scope) = 0;
  virtual void setScopeChanged(std::function<void(SearchScope)> callback) = 0;
  // A fresh request id: a load still running is dropped when it returns.
  virtual void renewRequest() = 0;
  virtual LibrarySnapshot snapshot() const = 0;
  virtual void restore(const LibrarySnapshot&) = 0;
};

// The history browser. restoreAnchor() sets the stored anchor date, announces
// the change and updates the rail's navigation from the stored state.
class HistoryBrowserSeam {
public:
  virtual ~HistoryBrowserSeam() = default;
  virtual void restoreAnchor(Timestamp) = 0;
  // Called by the session when it jumps to a date or records its viewport.
  virtual void setSaveAnchor(std::function<void(Timestamp)>) = 0;
  virtual ActivitySnapshot snapshot() const = 0;
  virtual void restore(const ActivitySnapshot&) = 0;
  // Shows the history page (the menu's "Show History", the sidebar's row).
  virtual void browse(AppStore&) = 0;
  // Ctrl+F while the history shows: back to the overview, search focused.
  virtual void focusSearch(AppStore&) = 0;
  // Deleted writing leaves the shown groups and those kept for Back and
  // Forward; a cleared or replaced ledger resets the screen and drops its
  // places from Back and Forward.
  virtual void redactPresentation(AppStore&) = 0;
  virtual void resetPresentation(AppStore&) = 0;
};

// The task list screen.
class TaskListSeam {
public:
  virtual ~TaskListSeam() = default;
  // Leaving the list: a pending row edit is committed, the rows kept visible
  // after completion and the edited row are forgotten, and the selection in
  // the saved state is cleared.
  virtual void leaveList() = 0;
  // The workspace filter; none means everywhere.
  virtual void setScope(const std::optional<QString>& /*workspaceID*/) = 0;
  virtual void setPage(TaskListPage) = 0;
  // Shows one task: the query emptied, only this task selected and scrolled
  // to, the capture row not in use; the saved state is stored with the
  // scroll position of the current viewport.
  virtual void revealTask(const QString& /*taskID*/) = 0;
  // A fresh focus token: the task table takes keyboard focus.
  virtual void renewFocusToken() = 0;
  // Takes the saved state (the JSON stored under "taskListState"); false when
  // it does not decode, and then nothing changes.
  virtual bool restoreSavedState(const QByteArray&) = 0;
  // Installed by the store: commit the open editors before what is edited changes.
  virtual void setCommitEditing(std::function<void()>) = 0;
  // Installed by the store: store the encoded saved state.
  virtual void setSave(std::function<void(QByteArray)>) = 0;
  // After every transaction, undo and redo: update the prepared task rows in
  // place when they were prepared at `from` and the step only touched blocks.
  virtual void applyMetadataChange(const HistoryEntry&, const Collection&, std::int64_t /*from*/,
                                   std::int64_t /*to*/) = 0;
  // The saved state with its scroll position replaced by the current viewport.
  virtual TaskListSnapshot snapshot() const = 0;
  virtual void restore(const TaskListSnapshot&) = 0;
  // Back to the default page with no records, no capture text, not composing.
  virtual void reset() = 0;
  // The notice of the last task move and the time of the undo step that
  // recorded it, while that move may still be undone from its notice.
  virtual std::optional<QString> movedTaskNotice() const = 0;
  virtual std::optional<Timestamp> movedTaskHistoryID() const = 0;
  virtual void forgetMovedTask() = 0;
  // A task was moved: the notice the store shows and its undo step's time.
  virtual void recordMovedTask(const QString& /*notice*/, std::optional<Timestamp> /*historyID*/) = 0;

  // What the store's task operations read and leave behind.
  // The saved state as it stands (its own scroll position).
  virtual TaskListSnapshot state() const = 0;
  // The composer's text and the thought it adds to (none: a standalone task).
  virtual QString draft() const = 0;
  virtual std::optional<QString> destination() const = 0;
  // The ids of the shown page's rows that can be selected, in list order.
  virtual std::vector<QString> selectableVisibleIDs() const = 0;
  // Keeps completed rows listed until the list is left.
  virtual void retain(const std::vector<QString>&) = 0;
  // A task was made from the composer: empty query and draft, the new row
  // alone selected and scrolled to, the capture field focused again.
  virtual void taskCreated(const QString& /*taskID*/) = 0;
  // A click on a row: alone, toggled (extend) or up to it (range).
  virtual void select(const QString& /*taskID*/, bool /*extend*/, bool /*range*/) = 0;
  // The row turns into its editor in place, pending edits committed first.
  virtual void beginEditing(const QString& /*taskID*/) = 0;
};

// The model-service owner: semantic index and naming.
class IntelligenceSeam {
public:
  virtual ~IntelligenceSeam() = default;
  // After every transaction, undo and redo.
  virtual void schedulePreparation(bool /*scheduleNames*/) = 0;
  virtual void resetIndex() = 0;
  // Names changed thoughts and workspaces after `delay` (a pending naming
  // is replaced); nothing while naming is off or the library read-only.
  virtual void scheduleNaming(std::chrono::nanoseconds /*delay*/) = 0;
  // A workspace deleted for good: its canvas readings, failures and prepared
  // batches go, and the readings are stored again.
  virtual void forgetWorkspace(const QString& /*workspaceID*/) = 0;
  // The key entry and credential state the AI settings page shows.
  virtual ModelConnectionSeam& connection() = 0;
};

// Related-writing discovery for the shown workspace. It follows the store's
// libraryChanged and pagesChanged itself (restarting its debounced
// evaluation, or cancelling it when the canvas left the screen); the store
// only cancels it when an overlay or a restore takes over.
class WorkspaceDiscoverySeam {
public:
  virtual ~WorkspaceDiscoverySeam() = default;
  virtual void cancel() = 0;
  // Restarts the debounced evaluation for the shown workspace (a new
  // exploring workspace asks at once rather than waiting for a signal).
  virtual void schedule() = 0;
};

// What the workspace canvas measures and the store does not keep: the sizes
// of its cards, per workspace.
class CanvasSeam {
public:
  virtual ~CanvasSeam() = default;
  // Drops the measured card sizes of a workspace that leaves.
  virtual void forgetMeasuredCards(const QString& /*workspaceID*/) = 0;
  // The sizes last measured for every card of a workspace, by card id; empty
  // for a canvas never measured.
  virtual QHash<QString, QSizeF> measuredCards(const QString& /*workspaceID*/) const = 0;
};

// ---- values and operations the store keeps or calls ----

// A capture failure: the sentence shown to the user.
struct SyncCaptureError {
  QString message;

  friend bool operator==(const SyncCaptureError&, const SyncCaptureError&) = default;
};

// The sync capture cache: what the previous capture saw. A value: the store
// keeps one, and each asynchronous save captures on a clone (made on the GUI
// thread, then used only by the capture queue) which replaces the store's
// one only when the write succeeded. prepare() brings the archive's
// `activity`, `activitySync` and `sync` up to date and changes nothing else.
// The ledger an activity replica was last captured from, and the baseline
// that capture left: a later capture into a replica still holding that very
// baseline need only look at what changed since that ledger.
struct CapturedActivity {
  ActivityLedger ledger;
  SyncReplica::Texts baseline;
};

class SyncCaptureSeam {
public:
  virtual ~SyncCaptureSeam() = default;
  virtual std::unique_ptr<SyncCaptureSeam> clone() const = 0;
  virtual std::expected<Archive, SyncCaptureError> prepare(const Archive& archive) = 0;
  virtual std::optional<CapturedActivity> capturedActivity() const = 0;
};

// The activity ledger's operations on the ledger value, and the history
// browser's saved pages that follow the ledger.
class ActivitySeam {
public:
  virtual ~ActivitySeam() = default;
  // A new, empty ledger recording from `now`.
  virtual ActivityLedger newLedger(Timestamp now, bool enabled) = 0;
  // Appends the events a step implies, under `operation`.
  virtual void record(ActivityLedger&, const HistoryEntry&, const Collection&, const QString& /*operation*/,
                      const QString& /*deviceID*/, const std::optional<QString>& /*workspaceID*/, Timestamp /*at*/) = 0;
  // Appends undone/redone events pointing back at `operation`.
  virtual void reverse(ActivityLedger&, const QString& /*operation*/, bool /*redo*/, const QString& /*deviceID*/,
                       Timestamp /*at*/) = 0;
  // Appends one event of `kind` about `target` under `operation`, titled as
  // `library` titles it now; `current` is the window's workspace (its id and
  // title go with the event when it is saved).
  virtual void recordEvent(ActivityLedger&, const Collection& /*library*/, const ActivityTarget&, ActivityKind,
                           const QString& /*operation*/, const QString& /*deviceID*/,
                           const std::optional<Workspace>& /*current*/, Timestamp /*at*/) = 0;
  // The history settings: recording on or off, opened items in or out, and
  // clearing (a new generation, no events).
  virtual void setRecording(ActivityLedger&, bool /*on*/, Timestamp /*at*/) = 0;
  virtual void setIncludeOpened(ActivityLedger&, bool /*include*/) = 0;
  virtual void clear(ActivityLedger&, Timestamp /*at*/) = 0;
  // Takes content deleted for good out of every event: exactly the thoughts,
  // blocks and workspaces named (never "whatever the library lacks": events
  // received by sync may name writing that has not arrived yet).
  virtual void redact(ActivityLedger&, const RemovedContent&) = 0;
  // The same for an event that covers several items (`members`: the ids of
  // the thoughts an import created, in order), under `operation`.
  virtual void recordEventWithMembers(ActivityLedger&, const ActivityTarget&, ActivityKind, const QString& /*title*/,
                                      const std::vector<QString>& /*members*/, const QString& /*operation*/,
                                      const QString& /*deviceID*/, Timestamp /*at*/) = 0;
  // The same for the history browser's saved pages: its current snapshot
  // and those kept in navigation history.
  virtual void redactPresentation(AppStore&) = 0;
  // Resets the history browser after the ledger was cleared or replaced, and
  // drops its pages from navigation history.
  virtual void resetPresentation(AppStore&) = 0;
};

// How an opened content takes focus.
struct OpenRequest {
  bool withinWorkspace = false;
  bool recordHistory = true;
  EditorFocusIntent focus = EditorFocusIntent::reading;
};

// The store's content operations that the store's own rules call.
class ContentOperationsSeam {
public:
  virtual ~ContentOperationsSeam() = default;
  // Moves the session, card selection and editor targets off a workspace
  // that is missing or trashed, or off writing that is no longer available.
  virtual void reconcileWorkspaceAvailability(AppStore&) = 0;
  // Drops suggested cards that are no longer eligible (writable store only)
  // and repairs the card selection of the current workspace.
  virtual void reconcileSuggestions(AppStore&) = 0;
  // The suggestion policy on a library value; true when it changed it.
  virtual bool reconcileSuggestedCards(Collection&) = 0;
  // The same for a change of `before`, a library the policy left as it is:
  // only what the change may have moved is judged again.
  virtual bool reconcileChangedSuggestedCards(const Collection& /*before*/, Collection& after) = 0;
  // Writes a live camera back, drops it and the measured card sizes of a
  // workspace, and cancels discovery when it is the current one.
  virtual void retireWorkspacePresentation(AppStore&, const QString& /*workspaceID*/) = 0;
  virtual void open(AppStore&, const ContentRef&, OpenRequest) = 0;
  // Editing focus and the key hand-off into a new writing's editor.
  virtual void beginWritingCreation(AppStore&, const ContentRef&) = 0;
  // Abandons a pending key hand-off (its writing left the window).
  virtual void cancelWritingCreation(AppStore&) = 0;
  // Ends editing in the canvas window before a thought is created there: an
  // editor of this store closes its command pickers and loses the keyboard.
  virtual void endCanvasEditing(AppStore&) = 0;
};

// What the menu asks of the library browsing and history pages (the store's
// own way, by the page flags alone, is StoreBrowsing).
class BrowsingSeam {
public:
  virtual ~BrowsingSeam() = default;
  // The library page, optionally with a search scope.
  virtual void browseLibrary(AppStore&, std::optional<SearchScope>) = 0;
  // The task screen, optionally scoped to a workspace.
  virtual void browseTasks(AppStore&, std::optional<QString> /*workspaceID*/) = 0;
  virtual void browseHistory(AppStore&) = 0;
  // The history page shows and neither the settings nor the search covers it.
  virtual bool historyVisible(const AppStore&) const = 0;
  // Focuses the history page's search field.
  virtual void searchHistory(AppStore&) = 0;
  // Asks for a thought's new name and renames it.
  virtual void requestRenameThought(AppStore&, const QString& /*thoughtID*/) = 0;
  virtual void toggleEditorOutline(AppStore&) = 0;
  // Whether the content has outline headings.
  virtual bool hasOutline(const Collection&, const ContentRef&) const = 0;
};

// The daily backup.
class BackupSeam {
public:
  virtual ~BackupSeam() = default;
  virtual void backupInBackground(AppStore&, const Archive&, bool /*newDayOnly*/) = 0;
};

// The Notion import's repair of imported descriptions, scheduled at start.
class NotionImportSeam {
public:
  virtual ~NotionImportSeam() = default;
  virtual void scheduleDescriptionRepair(AppStore&) = 0;
};

// The reminder scheduler; set on the store after creation.
class ReminderSeam {
public:
  virtual ~ReminderSeam() = default;
  virtual void synchronize(bool /*ifWritingChanged*/) = 0;
  // A reminder was set: asks for permission to show notifications when
  // that is still undecided (nobody waits for the answer).
  virtual void requestNotificationPermission() = 0;
};

// One open editor. Registered with the store's OpenEditors while it exists.
class OpenEditorSeam {
public:
  virtual ~OpenEditorSeam() = default;
  // Hands the current reading position to AppStore::rememberReadingPosition
  // when it changed and can be measured.
  virtual void captureReadingPosition(bool /*schedule*/) = 0;
  // Ends an input-method composition (keeping the marked text as ordinary
  // text) and resets the transient selection state; nothing without one. A
  // paste still showing in steps lands whole and is stored.
  virtual void commitMarkedText() = 0;
  // Whether an input-method composition is in progress (marked text); work
  // that would replace the library waits while any editor composes.
  virtual bool composing() const = 0;
  // Drop the position noted since the last capture and apply the one the
  // store's presentation holds when the editor next lays out (after a place
  // was restored or the library replaced).
  virtual void restorePositionFromPresentation() = 0;
  // The find bar closes (putting back what it saved when `restoring`;
  // focusing the text when `focus`); nothing while none is open.
  virtual void closeFindBar(bool /*restoring*/, bool /*focus*/) = 0;
  // When it shows the session's focused content: notes its place now and
  // puts it back after the next layout (the text's width is about to change).
  virtual void keepPlaceAcrossRelayout() = 0;
  // Its text view as the menu's commands reach it; none without one.
  virtual EditorCommandTarget* commandTarget() = 0;
  // Leaving is committed (the program is about to end), or no longer:
  // showing what is stored already (a paste stored whole while it still
  // shows in steps) waits meanwhile, so that nothing holds the quit up.
  virtual void holdShowing(bool /*held*/) {}
  // The content it shows while its text view holds its window's keyboard
  // focus (the content being written in); none otherwise.
  virtual std::optional<ContentRef> editedContent() const = 0;
};

} // namespace velmora
