#pragma once
// The application's one central store. It owns the library value (Archive)
// while the program runs, counts its revisions and tells widgets what changed,
// files every change as an undoable step in its scope, saves 250 ms after the
// last change, and keeps the interface state that survives a relaunch.
//
// ---- Architecture ----------------------------------------------------------
// Threads. The GUI thread is the store's only thread: every member runs
// there, and nothing here blocks on disk except flush(), whose callers must
// have the library on disk before they go on. Blocking work runs on our own
// serial queues (TaskQueue: the library writer owned by LibraryDisk, the
// store's sync-capture queue) or on a dedicated thread (the opening read),
// never on Qt's global thread pool.
//
// Results. Asynchronous operations return QFuture; their work fulfils a
// QPromise on its own thread, and the continuation is attached with a
// context object (future.then(this, ...)), so it runs back on the GUI thread
// and is dropped when that object is gone. Long work captures a revision (or
// an operation id) before it leaves and compares it on return: a stale result
// is dropped or redone, never applied. There are no locks in the store: the
// revision counters take their place.
//
// Saving. scheduleSave() restarts a 250 ms debounce (DelayedCalls, so tests
// drive time by hand); at most one asynchronous save runs (flushAsync()
// joins it). A save snapshots the archive with the live view state
// (archiveIncludingViewports()), captures sync state on the capture queue on
// a copy of the capture cache, and hands the archive to the writer queue,
// which writes only the records that changed. If the archive moved during the
// capture nothing is written and a new debounce starts; if it moved during
// the write, another save is scheduled.
//
// Change publication. `archive` is a plain field assigned through
// setArchive(); each assignment runs one after-assignment hook that advances
// the revision counters (archive, collection, canvas writing, workspace
// search) and, when something visible changed, publishes libraryChanged with
// flags of what changed. Publications in one event-loop turn are merged, so a
// transaction of several assignments is one signal. Other published state has
// coarse signals of its own (pages, sidebar, selection, notice, storage error,
// read-only, editor requests). Widgets subscribe to those signals and read the
// revision counters to decide whether their caches are stale; a keystroke
// moves the writing revision, not the workspace list.
//
// Neighbours. Everything the store calls that another part of the
// application owns (task list, activity ledger, sync capture, intelligence,
// discovery, reminders, editors, content operations, backups, the Notion
// import) is a small interface in StoreSeams.h with do-nothing defaults; the
// store builds its neighbours through StoreNeighbours in the creation order
// below, so each later part plugs its real object in without touching the
// store.
//
// Creation order: content catalogue, sync-capture cache, search session,
// local search index, library session, history session, task list session;
// preferences (sidebar, outline, pinned workspaces, sidebar history); the
// opening (read here only when none was given); file and focus intent; the
// archive; read-only with the error when opening failed; a new activity
// ledger (writable, none yet); the view state and visited canvases;
// workspace availability; suggested cards (writable); the remembered card;
// whether a save is needed; intelligence, canvas readings, suggestion
// details, discovery (4 s); the sidebar steadied; library scope; history
// anchor; write-back hooks; browser destination; task list state and hooks;
// task page; a save or the day's first backup (writable); the repair of
// imported descriptions.
// ----------------------------------------------------------------------------
//
// Storage errors. A failed write sets `storageError` and keeps the archive
// marked unsaved; the next save attempt retries. A failed sync capture does
// not stop local saving: the snapshot is written with its replica fields as
// they stand (uncaptured), the capture error stays visible in `storageError`,
// and the capture cache is left as it was, so the next capture finds the same
// changes again. Such a capture-only error never refuses quitting.

// Qt 6.4's moc cannot parse <concepts>, which the core headers use: moc
// sees only the Qt headers, and the member types stay names to it.
#include <QFuture>
#include <QObject>
#include <QPointF>
#include <QSettings>
#include <QString>

#ifndef Q_MOC_RUN
#include "Velmora/store/DelayedCalls.h"
#include "Velmora/store/LibraryOpening.h"
#include "Velmora/store/SidebarHistory.h"
#include "Velmora/store/StoreNeighbours.h"
#include "Velmora/store/StoreSeams.h"
#include "Velmora/store/StoreValues.h"

#include "core/foundation/Timestamp.h"
#include "core/history/HistoryEntry.h"
#include "core/history/WritingSelection.h"
#include "core/storage/Archive.h"
#include "core/storage/StorageError.h"
#include "core/storage/TaskQueue.h"
#endif

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

template <class T>
class QPromise;

namespace velmora {

class LibraryDisk;

// What the store is made with; every reference must outlive the store.
struct StoreEnvironment {
  LibraryDisk& disk;
  QSettings& preferences;
  const Clock& clock;
  DelayedCalls& delays;
  StoreNeighbours& neighbours;
};

class AppStore final : public QObject {
  Q_OBJECT

public:
  static constexpr const char* kLifecycleScope = "workspace-lifecycle";
  static constexpr std::chrono::milliseconds kSaveDelay{250};
  static constexpr std::chrono::milliseconds kDiscoveryDelay{4000};

  // `directory` is used only when `opened` is absent; the library is then
  // opened here, synchronously.
  AppStore(StoreEnvironment environment, std::optional<QString> directory, std::optional<LibraryOpening> opened,
           CredentialLoader credentialLoader = {}, QObject* parent = nullptr);
  ~AppStore() override;

  // ---- the library value and its revisions ----
  const Archive& archive() const { return archive_; }
  // Assigns the archive and runs the after-assignment hook.
  void setArchive(Archive archive);
  // The next assignment changed writing (the editor's text edits): the hook
  // then skips comparing writing.
  void noteKnownWritingChange() { knownWritingChange_ = true; }
  std::int64_t archiveRevision() const { return archiveRevision_; }
  std::int64_t collectionRevision() const { return collectionRevision_; }
  std::int64_t canvasWritingRevision() const { return canvasWritingRevision_; }
  std::int64_t workspaceSearchRevision() const { return workspaceSearchRevision_; }
  // The revisions a search of this scope depends on.
  SearchContentRevision searchContentRevision(SearchScope scope) const {
    return {scope == SearchScope::workspaces ? 0 : canvasWritingRevision_,
            scope == SearchScope::thoughts ? 0 : workspaceSearchRevision_};
  }
  bool archiveNeedsSave() const { return archiveNeedsSave_; }
  bool readOnly() const { return readOnly_; }
  const QString& file() const { return file_; }
  QSettings& preferences() const { return preferences_; }
  const Clock& clock() const { return clock_; }

  // ---- derived lists ----
  // The current workspace (not trashed), with its live camera applied.
  std::optional<Workspace> workspace() const;
  // Thoughts not in the Trash, opened newest first; rebuilt only when the
  // thoughts map changed.
  const std::vector<Thought>& liveThoughts() const;
  // Saved workspaces not in the Trash, opened newest first.
  std::vector<Workspace> savedWorkspaces() const;
  // Workspaces in the Trash, trashed newest first.
  std::vector<Workspace> trashedWorkspaces() const;
  // Keeps at most 64 workspaces and 8 thoughts in the sidebar history.
  void stabilizeSidebar();

  // ---- saving ----
  void scheduleSave();
  // True when the archive was written. Joins the save in flight. The future
  // is cancelled when the store goes away first.
  QFuture<bool> flushAsync();
  // One write through the writer queue.
  QFuture<StorageResult<void>> persistAsync(Archive archive);
  // Synchronous: returns once the writer queue has written.
  bool flush();
  // Saves until nothing is left to save; false when read-only or a write failed.
  QFuture<bool> finishPendingSave();
  bool isSaving() const { return asynchronousSave_.has_value(); }
  bool saveScheduled() const { return saveTask_ != nullptr; }
  // The sentence that says what went wrong and names the file; the storage
  // layer's own words ("database or disk is full") are the detail.
  const std::optional<QString>& storageError() const { return storageError_; }
  const std::optional<QString>& storageErrorDetail() const { return storageErrorDetail_; }
  // The standing error is a sync-capture failure (local writing is on disk).
  bool storageErrorIsCaptureOnly() const { return storageError_ && captureOnlyError_; }
  bool replacingDamagedFile() const { return replacingDamagedFile_; }
  void setReplacingDamagedFile(bool replacing) { replacingDamagedFile_ = replacing; }

  // ---- view state saved with the library ----
  Archive archiveIncludingViewports();
  void rememberReadingPosition(const ReadingPosition& position, const ContentRef& ref, bool schedule);
  const LibraryPresentation& presentation() const { return presentation_; }
  // The live viewport of a workspace's canvas, created from its saved zoom
  // and pan on first use.
  CanvasViewport canvasCamera(const Workspace& workspace);
  std::optional<CanvasViewport> canvasViewport(const QString& workspaceID) const;
  // A camera move: non-finite values are ignored, the zoom is kept within
  // 0.15 to 2; a real move marks the canvas visited and schedules a save.
  void moveCanvasCamera(const QString& workspaceID, CanvasViewport viewport);
  void forgetCanvasCamera(const QString& workspaceID);

  // ---- transactions and undo scopes ----
  QString historyKey() const;
  QString nextHistoryKey(bool forward) const;
  QString undoLabel() const;
  QString redoLabel() const;
  // Commits a change the caller already assigned; `beforeRevision` is the
  // collection revision read before that assignment. Callers check readOnly.
  void recordTransaction(const HistoryEntry& entry, std::int64_t beforeRevision,
                         std::optional<QString> historyScope = std::nullopt);
  void undo();
  void redo();
  const QString& editingSessionID() const { return editingSessionID_; }
  void renewEditingSession();
  Timestamp lastLocalEdit() const { return lastLocalEdit_; }
  const std::optional<WritingSelection>& pendingWritingSelection() const { return pendingWritingSelection_; }
  std::int64_t editorHistoryRevision() const { return editorHistoryRevision_; }
  // This machine's device id for the activity ledger ("activityDeviceID";
  // created and stored on first use).
  QString activityDeviceID();

  // ---- canvas selection ----
  const std::optional<ContentRef>& selectedCard() const { return selectedCard_; }
  void setSelectedCard(std::optional<ContentRef> card);
  const std::optional<CanvasConnectionSelection>& selectedConnection() const { return selectedConnection_; }
  void setSelectedConnection(std::optional<CanvasConnectionSelection> selection);
  bool connectionIsVisible(const Connection& connection) const;
  void selectConnection(const Connection& connection, std::optional<QPointF> anchor);
  void reconcileConnectionSelection();
  // The card remembered for a workspace when it is still available.
  std::optional<ContentRef> rememberedCard(const QString& workspaceID) const;

  // ---- pages and interface state ----
  bool showSearch() const { return showSearch_; }
  void setShowSearch(bool shown);
  bool showSettings() const { return showSettings_; }
  void setShowSettings(bool shown);
  bool showNotionImport() const { return showNotionImport_; }
  void setShowNotionImport(bool shown);
  SettingsPage settingsPage() const { return settingsPage_; }
  void setSettingsPage(SettingsPage page);
  bool showLibrary() const { return showLibrary_; }
  void setShowLibrary(bool shown);
  bool showTrash() const { return showTrash_; }
  void setShowTrash(bool shown);
  bool showEditorOutline() const { return showEditorOutline_; }
  void setShowEditorOutline(bool shown);
  const std::optional<BrowserDestination>& browserDestination() const { return browserDestination_; }
  void setBrowserDestination(std::optional<BrowserDestination> destination);
  bool browsingLibrary() const { return browserDestination_ == BrowserDestination::library; }
  bool browsingHistory() const { return browserDestination_ == BrowserDestination::history; }
  bool browsingTasks() const { return browsingTasks_; }
  void setBrowsingTasks(bool browsing);
  const std::vector<QString>& pinnedWorkspaceIDs() const { return pinnedWorkspaceIDs_; }
  void setPinnedWorkspaceIDs(std::vector<QString> ids);
  const SidebarHistory& sidebarHistory() const { return sidebarHistory_; }
  void setSidebarHistory(SidebarHistory history);
  const std::optional<QString>& notice() const { return notice_; }
  void setNotice(std::optional<QString> notice);

  // ---- editor requests ----
  EditorFocusIntent editorFocusIntent() const { return editorFocusIntent_; }
  void setEditorFocusIntent(EditorFocusIntent intent) { editorFocusIntent_ = intent; }
  const std::optional<EditorReadingTarget>& editorReadingTarget() const { return editorReadingTarget_; }
  void setEditorReadingTarget(std::optional<EditorReadingTarget> target) { editorReadingTarget_ = std::move(target); }
  const QString& editorFocusToken() const { return editorFocusToken_; }
  void renewEditorFocusToken();
  const std::optional<EditorRevealRequest>& editorReveal() const { return editorReveal_; }
  void setEditorReveal(std::optional<EditorRevealRequest> request);

  // ---- open editors ----
  // An editor registers while it exists and unregisters before it goes.
  void registerEditor(OpenEditorSeam* editor);
  void unregisterEditor(OpenEditorSeam* editor);
  // Ends input-method compositions in every open editor and starts a new
  // editing session (no undo merging across it).
  void commitOpenEditors();

  // ---- neighbours ----
  SearchSessionSeam& searchSession() const { return *searchSession_; }
  LibraryPageSeam& librarySession() const { return *librarySession_; }
  HistoryBrowserSeam& historySession() const { return *historySession_; }
  TaskListSeam& taskSession() const { return *taskSession_; }
  IntelligenceSeam* intelligence() const { return intelligence_.get(); }
  WorkspaceDiscoverySeam* discovery() const { return discovery_.get(); }
  ReminderSeam* reminders() const { return reminders_; }
  // Set by the application after creation; may stay absent.
  void setReminders(ReminderSeam* reminders) { reminders_ = reminders; }

Q_SIGNALS:
  void libraryChanged(velmora::LibraryChanges changes);
  void pagesChanged();
  void sidebarChanged();
  void selectionChanged();
  void noticeChanged();
  void storageErrorChanged();
  void readOnlyChanged();
  void editorRequestsChanged();

private:
  // Store operations kept in files of their own (restore, navigation)
  // reach the private state through StoreAccess.
  friend struct StoreAccess;

  // Creation steps.
  void readInterfaceStateAfterOpening();
  void installWriteBackHooks();

  // Revisions and publication.
  void afterArchiveAssignment(const Archive& old);
  void publish(const LibraryChanges& changes);
  void emitPendingChanges();

  // Saving.
  void runSave(const std::shared_ptr<QPromise<bool>>& promise);
  void endSave(const std::shared_ptr<QPromise<bool>>& promise, bool result);
  void continueFinishing(const std::shared_ptr<QPromise<bool>>& promise);
  void checkFinished(const std::shared_ptr<QPromise<bool>>& promise);
  void setStorageError(std::optional<QString> message, bool captureOnly = false,
                       std::optional<QString> detail = std::nullopt);
  // A failed save, told in the user's words (StorageFailureReport.cpp).
  void reportStorageFailure(const StorageError& error);
  bool blockingStorageError() const { return storageError_ && !captureOnlyError_; }
  template <class T>
  void mergeCaptured(std::optional<T> Archive::* field, const Archive& snapshot, const Archive& prepared);
  void captureOpenEditorPositions();

  // Undo repairs.
  void reconcileWorkspaceHistory(const HistoryEntry& entry, bool forward);
  void reconcileCanvasHistory(const HistoryEntry& entry, bool forward);
  void reconcileConnectionSelection(const HistoryEntry& entry, bool forward);
  void traverse(bool forward);
  void setHistory(const QString& scope, History history);

  LibraryDisk& disk_;
  QSettings& preferences_;
  const Clock& clock_;
  DelayedCalls& delays_;
  StoreNeighbours& neighbours_;

  // Captures run here, on copies; declared first so it stops last.
  TaskQueue captureQueue_{1};

  Archive archive_;
  bool complete_ = false;
  bool knownWritingChange_ = false;
  std::int64_t archiveRevision_ = 0;
  std::int64_t collectionRevision_ = 0;
  std::int64_t canvasWritingRevision_ = 0;
  std::int64_t workspaceSearchRevision_ = 0;
  LibraryChanges pendingChanges_;
  bool publicationPosted_ = false;

  std::unique_ptr<ContentCatalogSeam> contentCatalog_;
  std::optional<QFuture<bool>> asynchronousSave_;
  std::shared_ptr<SyncCaptureSeam> syncCapture_;
  bool archiveNeedsSave_ = true;

  bool showSearch_ = false;
  bool showSettings_ = false;
  bool showNotionImport_ = false;
  SettingsPage settingsPage_ = SettingsPage::general;
  std::unique_ptr<SearchSessionSeam> searchSession_;
  std::unique_ptr<LocalSearchSeam> localSearch_;
  std::vector<QString> pinnedWorkspaceIDs_;
  SidebarHistory sidebarHistory_;
  std::optional<BrowserDestination> browserDestination_;
  std::unique_ptr<LibraryPageSeam> librarySession_;
  std::unique_ptr<HistoryBrowserSeam> historySession_;
  bool browsingTasks_ = false;
  std::unique_ptr<TaskListSeam> taskSession_;
  QString editingSessionID_;
  bool showLibrary_ = true;
  bool showTrash_ = false;
  std::optional<QString> notice_;
  std::optional<QString> storageError_;
  std::optional<QString> storageErrorDetail_;
  bool captureOnlyError_ = false;
  std::optional<ContentRef> selectedCard_;
  std::optional<CanvasConnectionSelection> selectedConnection_;
  EditorFocusIntent editorFocusIntent_ = EditorFocusIntent::reading;
  std::optional<EditorReadingTarget> editorReadingTarget_;
  std::optional<WritingSelection> pendingWritingSelection_;
  std::int64_t editorHistoryRevision_ = 0;
  QString editorFocusToken_;
  std::optional<EditorRevealRequest> editorReveal_;
  bool showEditorOutline_ = false;
  std::unique_ptr<WorkspaceDiscoverySeam> discovery_;
  QString file_;
  std::unique_ptr<DelayedCall> saveTask_;
  std::map<QString, CanvasViewport> canvasCameras_;
  LibraryPresentation presentation_;
  std::vector<OpenEditorSeam*> activeEditors_;
  std::unique_ptr<IntelligenceSeam> intelligence_;
  std::unique_ptr<CanvasReadingsSeam> canvasReadings_;
  std::unique_ptr<SuggestionDetailsSeam> suggestionDetails_;
  ReminderSeam* reminders_ = nullptr;
  Timestamp lastLocalEdit_{-1e300};
  bool readOnly_ = false;
  bool replacingDamagedFile_ = false;
  std::optional<QString> activityDeviceID_;
  mutable Collection::Thoughts liveThoughtSource_;
  mutable std::vector<Thought> liveThoughtCache_;
};

} // namespace velmora
