#pragma once
// The application's one central store. It owns the library value (Archive)
// while the program runs, counts its revisions and tells widgets what
// changed, and holds the window's interface state. Saving, undo scopes, the
// live view state and the open editors are collaborators it owns, each with
// a narrow interface of its own.
//
// ---- Architecture ----------------------------------------------------------
// Threads. The GUI thread is the store's only thread: every member runs
// there, and nothing here blocks on disk except SavePipeline::flush(), whose
// callers must have the library on disk before they go on. Blocking work runs
// on our own serial queues (LibraryDisk's writer and backup queues, the save
// pipeline's capture queue) or on a dedicated thread (the opening read),
// never on Qt's global thread pool. Results come back as Pending values
// whose receivers are attached with a context object, so they run on the GUI
// thread and are dropped when that object is gone; long work captures a
// revision or an operation id and drops a stale result. There are no locks.
//
// Two values, two assignment paths.
// - `archive()` changes only through setArchive(). Each assignment runs one
//   hook that advances the revision counters (collection, canvas writing,
//   workspace search), tells the save pipeline, and publishes libraryChanged
//   with flags of what changed; publications of one event-loop turn are
//   merged. A transaction or an undo is one assignment.
// - `interface()` (InterfaceState) changes only through updateInterface(),
//   which writes the persisted fields to the preferences after the value is
//   assigned, runs the follow-up rules, and emits one coarse signal per group
//   that changed (pages, sidebar, selection, notice, editor requests).
// Widgets subscribe to those signals and compare revisions, so a keystroke
// doesn't rebuild unrelated pages.
//
// Neighbours. What the store calls in other parts of the application goes
// through the small interfaces of StoreSeams.h, built through StoreNeighbours.
// A neighbour that only follows changes (workspace discovery) subscribes to
// the store's signals instead of being called.
//
// Creation (create()): the screen sessions are made first and handed in; the
// constructor takes the opened library and the stored interface state and
// calls no neighbour; then, with the store complete, the activity ledger is
// started when the library has none, workspace availability and suggested
// cards are reconciled, the remembered card is selected, whether a save is
// needed is decided, the intelligence and discovery objects are made, the
// sidebar is steadied, the remaining interface state is read (library scope,
// history anchor, write-back hooks, browser destination, task list), and a
// save or the day's first backup is requested, then the repair of imported
// descriptions is scheduled.
// ----------------------------------------------------------------------------

#include <QObject>
#include <QString>

#ifndef Q_MOC_RUN
#include "Velmora/store/InterfaceState.h"
#include "Velmora/store/LibraryOpening.h"
#include "Velmora/store/OpenEditors.h"
#include "Velmora/store/SavePipeline.h"
#include "Velmora/store/StoreNeighbours.h"
#include "Velmora/store/StoreQueries.h"
#include "Velmora/store/StoreSeams.h"
#include "Velmora/store/StoreValues.h"
#include "Velmora/store/StoreViewports.h"
#include "Velmora/store/Transactions.h"

#include "core/foundation/Pending.h"
#include "core/foundation/Timestamp.h"
#include "core/storage/Archive.h"
#endif

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace velmora {

class DelayedCalls;
class LatestLibrary;
class LibraryDisk;
class Preferences;
class SharedSpelling;

// What the store is made with; every reference must outlive the store.
struct StoreEnvironment {
  LibraryDisk& disk;
  Preferences& preferences;
  const Clock& clock;
  DelayedCalls& delays;
  StoreNeighbours& neighbours;
  // Where every assignment is published for a thread that may have to keep
  // the library when the GUI thread can't (LatestLibrary.h); none in tests
  // that don't need it.
  std::shared_ptr<LatestLibrary> latest = nullptr;
};

// The store's revision counters (see setArchive()). `archive` counts every
// assignment, changed or not.
struct StoreRevisions {
  std::int64_t archive = 0;
  std::int64_t collection = 0;
  std::int64_t canvasWriting = 0;
  std::int64_t workspaceSearch = 0;
};

class AppStore final : public QObject, private SaveHost {
  Q_OBJECT

public:
  static std::unique_ptr<AppStore> create(StoreEnvironment environment, LibraryOpening opening,
                                          CredentialLoader credentialLoader = {});
  ~AppStore() override;

  // ---- the library value ----
  const Archive& archive() const { return archive_; }
  void setArchive(Archive archive);
  // The next assignment changed writing (the editor's text edits): the hook
  // then skips comparing writing.
  void noteKnownWritingChange() { knownWritingChange_ = true; }
  const StoreRevisions& revisions() const { return revisions_; }
  // A libraryChanged publication is queued for the next event-loop turn.
  bool publicationPending() const { return publicationPosted_; }
  SearchContentRevision searchContentRevision(SearchScope scope) const;
  // Opening the library failed, or a restore is writing: every change is refused.
  bool readOnly() const { return readOnly_ || saving_->held(); }
  // Why the library opened read-only, in a few words; none once it isn't.
  const std::optional<QString>& openingHeadline() const { return openingHeadline_; }
  const QString& file() const { return saving_->file(); }
  Preferences& preferences() const { return preferences_; }
  const Clock& clock() const { return clock_; }
  // The program's delayed calls (a test's manual ones), for waits of the
  // store's neighbours.
  DelayedCalls& delays() const { return delays_; }

  // ---- interface state ----
  const InterfaceState& interface() const { return interface_; }
  // The one way to change it.
  void updateInterface(const std::function<void(InterfaceState&)>& change);
  // Selects a canvas card: clears a selected connection, and remembers a
  // changed card for the current workspace (a save follows).
  void selectCard(std::optional<ContentRef> card);
  // Asks the editor showing the focused content to take focus again.
  void renewEditorFocusToken();

  // ---- derived lists ----
  // The current workspace (not trashed), with its live camera applied.
  std::optional<Workspace> workspace() const;
  // Thoughts not in the Trash, opened newest first; rebuilt only when the
  // thoughts map changed.
  const LiveThoughts& liveThoughts() const;
  // Saved workspaces not in the Trash, opened newest first.
  std::vector<Workspace> savedWorkspaces() const;
  // Keeps at most 64 workspaces and 8 thoughts in the sidebar history.
  void stabilizeSidebar();
  // The card to select when a workspace opens: the one last selected there
  // while it is still an available card of it; for a canvas with nothing
  // remembered, its centre when available.
  std::optional<ContentRef> rememberedCard(const QString& workspaceID) const;

  // ---- collaborators ----
  SavePipeline& saving() const { return *saving_; }
  Transactions& transactions() { return transactions_; }
  const Transactions& transactions() const { return transactions_; }
  StoreViewports& viewports() { return viewports_; }
  const StoreViewports& viewports() const { return viewports_; }
  OpenEditors& editors() { return editors_; }
  const OpenEditors& editors() const { return editors_; }
  // The archive as it is saved: the library with the live view state.
  Archive archiveIncludingViewports();
  // Records an editor's reading position (writable library, available
  // content); `schedule` also restarts the save debounce.
  void rememberReadingPosition(const ReadingPosition& position, const ContentRef& ref, bool schedule);
  // A canvas camera move (see StoreViewports); a real move schedules a save.
  void moveCanvasCamera(const QString& workspaceID, CanvasViewport viewport);
  // Ends input-method compositions in every open editor and starts a new
  // editing session (no undo merging across it).
  void commitOpenEditors();

  // ---- leaving read-only ----
  // A restore replaced the library file: saving may go on.
  void leaveReadOnly();

  // ---- neighbours ----
  StoreNeighbours& neighbours() const { return neighbours_; }
  SearchSessionSeam& searchSession() const { return *sessions_.search; }
  LibraryPageSeam& librarySession() const { return *sessions_.library; }
  HistoryBrowserSeam& historySession() const { return *sessions_.history; }
  TaskListSeam& taskSession() const { return *sessions_.tasks; }
  IntelligenceSeam* intelligence() const { return intelligence_.get(); }
  WorkspaceDiscoverySeam* discovery() const { return discovery_.get(); }
  ReminderSeam* reminders() const { return reminders_; }
  // Set by the application after creation; may stay absent.
  void setReminders(ReminderSeam* reminders) { reminders_ = reminders; }
  // The dictionary the editors share; set by the application after
  // creation (absent, each editor loads its own when it first checks).
  SharedSpelling* spelling() const { return spelling_; }
  void setSpelling(SharedSpelling* spelling) { spelling_ = spelling; }
  // This machine's device id for the activity ledger ("activityDeviceID";
  // created and stored on first use).
  QString activityDeviceID();

Q_SIGNALS:
  void libraryChanged(velmora::LibraryChanges changes);
  void pagesChanged();
  void sidebarChanged();
  void selectionChanged();
  void noticeChanged();
  void editorRequestsChanged();
  void outlineChanged();
  void storageErrorChanged();
  void readOnlyChanged();

private:
  struct Sessions {
    std::unique_ptr<SearchSessionSeam> search;
    std::unique_ptr<LibraryPageSeam> library;
    std::unique_ptr<HistoryBrowserSeam> history;
    std::unique_ptr<TaskListSeam> tasks;
  };

  AppStore(StoreEnvironment environment, LibraryOpening opening, Sessions sessions,
           std::shared_ptr<SyncCaptureSeam> capture);
  void begin(CredentialLoader credentialLoader);
  void readInterfaceStateAfterOpening();

  void afterArchiveAssignment(const Archive& old);
  void publish(const LibraryChanges& changes);
  void emitPendingChanges();

  // SaveHost
  void captureViewState() override;
  Archive snapshotForSave() override { return archiveIncludingViewports(); }
  bool libraryReadOnly() const override { return readOnly_; }
  void adoptCaptured(const Archive& snapshot, const Archive& prepared) override;
  void saved(const Archive& written) override;

  Preferences& preferences_;
  const Clock& clock_;
  DelayedCalls& delays_;
  StoreNeighbours& neighbours_;
  Sessions sessions_;

  Archive archive_;
  bool complete_ = false;
  bool knownWritingChange_ = false;
  StoreRevisions revisions_;
  LibraryChanges pendingChanges_;
  bool publicationPosted_ = false;
  bool readOnly_ = false;
  std::optional<QString> openingHeadline_;
  std::shared_ptr<LatestLibrary> latest_;
  bool existed_ = true;
  bool repaired_ = false;
  // The archive as opened, until creation has decided whether to save.
  std::optional<Archive> openedArchive_;

  InterfaceState interface_;
  StoreViewports viewports_;
  OpenEditors editors_;
  Transactions transactions_;
  std::unique_ptr<SavePipeline> saving_;

  std::unique_ptr<IntelligenceSeam> intelligence_;
  std::unique_ptr<WorkspaceDiscoverySeam> discovery_;
  ReminderSeam* reminders_ = nullptr;
  SharedSpelling* spelling_ = nullptr;
  std::optional<QString> activityDeviceID_;
  // The thoughts maps liveThoughtCache_ refers into, the current one last.
  mutable std::vector<Collection::Thoughts> liveThoughtSources_;
  mutable LiveThoughts liveThoughtCache_;
};

} // namespace velmora
