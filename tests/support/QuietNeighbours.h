/*
 * Lets a store run with neighbours that have no effects of their own. QuietNeighbours ties the
 * classes together: its make functions build a new session object on each call and pass ownership
 * to the caller, while its other accessors lend references to members, so it must outlive whoever
 * holds those. Most methods ignore their arguments and answer with an empty value, false or
 * nullopt, which means that nothing given to a restore or record call can be read back later. The
 * exceptions are the library page's scope, the history page's flags, new ledgers, the archive
 * passed through a capture, and the classes that inherit real store behaviour.
 */
#pragma once
// The store's neighbours for tests and benchmarks that need none of them:
// each seam implemented explicitly, doing nothing (or the least a store needs
// to run: a fresh ledger, a library page that keeps its scope, history and
// browsing shown by the page flags). A fake that watches one neighbour
// derives from the quiet one and overrides only what it watches.

#include "Velmora/store/AppStore.h"
#include "Velmora/store/InternalLinks.h"
#include "Velmora/store/StoreBrowsing.h"
#include "Velmora/store/StoreNeighbours.h"
#include "Velmora/store/StoreSeams.h"
#include "Velmora/store/WorkspaceAvailability.h"

#include <memory>
#include <utility>

namespace velmora::testing {

// What restore() receives is dropped, so snapshot() stays empty even right after a restore.
class QuietSearchSession : public SearchSessionSeam {
public:
  SearchSnapshot snapshot() const override { return {}; }
  void restore(const SearchSnapshot&) override {}
};

// Keeps its scope and reports a change, as the store expects of any page.
class QuietLibraryPage : public LibraryPageSeam {
public:
  SearchScope scope() const override { return scope_; }
  // The page starts at thoughts, so setScope(SearchScope::thoughts) on a new page calls nobody.
  // For a real change the scope is stored before the callback runs: a callback that reads scope()
  // sees the new value, and one that sets the same scope again returns at once instead of
  // recursing.
  void setScope(SearchScope scope) override {
    if (scope == scope_) return;
    scope_ = scope;
    // The callback is optional, and calling an empty std::function would throw.
    if (scopeChanged_) scopeChanged_(scope);
  }
  void setScopeChanged(std::function<void(SearchScope)> callback) override { scopeChanged_ = std::move(callback); }
  void renewRequest() override {}
  LibrarySnapshot snapshot() const override { return {}; }
  // The scope is left alone here; setScope() is the one way to change it.
  void restore(const LibrarySnapshot&) override {}

private:
  SearchScope scope_ = SearchScope::thoughts;
  std::function<void(SearchScope)> scopeChanged_;
};

// Shows the history page by its flags alone.
class QuietHistoryBrowser : public HistoryBrowserSeam {
public:
  void restoreAnchor(Timestamp) override {}
  void setSaveAnchor(std::function<void(Timestamp)>) override {}
  ActivitySnapshot snapshot() const override { return {}; }
  void restore(const ActivitySnapshot&) override {}
  void browse(AppStore& store) override {
    // Both changes are made inside a single updateInterface() call, so they reach the store as one
    // update.
    store.updateInterface([](InterfaceState& ui) {
      ui.uncoverContent();
      ui.browserDestination = BrowserDestination::history;
    });
  }
  void focusSearch(AppStore&) override {}
  void redactPresentation(AppStore&) override {}
  void resetPresentation(AppStore&) override {}
};

// Behaves as a list that is empty and stays so: no draft, no selection, no visible tasks. The
// callbacks given to setCommitEditing() and setSave() are discarded and therefore never called, so
// a test that expects a save has to override setSave() and keep the function.
class QuietTaskList : public TaskListSeam {
public:
  void leaveList() override {}
  void setScope(const std::optional<QString>&) override {}
  void setPage(TaskListPage) override {}
  void revealTask(const QString&) override {}
  void renewFocusToken() override {}
  // Answers false whatever the bytes are, so the caller sees a saved state that was not restored.
  bool restoreSavedState(const QByteArray&) override { return false; }
  void setCommitEditing(std::function<void()>) override {}
  void setSave(std::function<void(QByteArray)>) override {}
  void applyMetadataChange(const HistoryEntry&, const Collection&, std::int64_t, std::int64_t) override {}
  TaskListSnapshot snapshot() const override { return {}; }
  void restore(const TaskListSnapshot&) override {}
  void reset() override {}
  std::optional<QString> movedTaskNotice() const override { return std::nullopt; }
  std::optional<Timestamp> movedTaskHistoryID() const override { return std::nullopt; }
  void forgetMovedTask() override {}
  // The task is not remembered, so movedTaskNotice() and movedTaskHistoryID() still answer nullopt
  // afterwards.
  void recordMovedTask(const QString&, std::optional<Timestamp>) override {}
  TaskListSnapshot state() const override { return {}; }
  QString draft() const override { return {}; }
  std::optional<QString> destination() const override { return std::nullopt; }
  std::vector<QString> selectableVisibleIDs() const override { return {}; }
  void retain(const std::vector<QString>&) override {}
  void taskCreated(const QString&) override {}
  void select(const QString&, bool, bool) override {}
  void beginEditing(const QString&) override {}
};

class QuietIntelligence : public IntelligenceSeam {
public:
  void schedulePreparation(bool) override {}
  void resetIndex() override {}
  void scheduleNaming(std::chrono::nanoseconds) override {}
  void forgetWorkspace(const QString&) override {}
  // The reference is to a member, so it is valid only while this object lives.
  ModelConnectionSeam& connection() override { return connection_; }

private:
  ModelConnectionSeam connection_;
};

class QuietDiscovery : public WorkspaceDiscoverySeam {
public:
  void cancel() override {}
  void schedule() override {}
};

class QuietCanvas : public CanvasSeam {
public:
  void forgetMeasuredCards(const QString&) override {}
  // Empty for any workspace, so code that looks up a card's size here must cope with finding none.
  QHash<QString, QSizeF> measuredCards(const QString&) const override { return {}; }
};

// No replica to capture: the archive goes to disk as it is.
class PassThroughCapture : public SyncCaptureSeam {
public:
  // The copy is made as a PassThroughCapture. A fake derived from this class has to override
  // clone() as well, or its clones lose the overrides.
  std::unique_ptr<SyncCaptureSeam> clone() const override { return std::make_unique<PassThroughCapture>(*this); }
  // Returns a copy of the archive and never an error; a test of failing captures needs an
  // override.
  std::expected<Archive, SyncCaptureError> prepare(const Archive& archive) override { return archive; }
  std::optional<CapturedActivity> capturedActivity() const override { return std::nullopt; }
};

// Makes fresh ledgers and records nothing in them.
class QuietActivity : public ActivitySeam {
public:
  // `now` and `enabled` go into the policy, and the rest of the ledger starts empty. Since
  // setRecording(), setIncludeOpened() and clear() do nothing here, the ledger stays as it was
  // made as far as this class is concerned.
  ActivityLedger newLedger(Timestamp now, bool enabled) override {
    return ActivityLedger{ActivityPolicy::fresh(now, enabled), std::nullopt, {}};
  }
  void record(ActivityLedger&, const HistoryEntry&, const Collection&, const QString&, const QString&,
              const std::optional<QString>&, Timestamp) override {}
  void reverse(ActivityLedger&, const QString&, bool, const QString&, Timestamp) override {}
  void recordEvent(ActivityLedger&, const Collection&, const ActivityTarget&, ActivityKind, const QString&,
                   const QString&, const std::optional<Workspace>&, Timestamp) override {}
  void setRecording(ActivityLedger&, bool, Timestamp) override {}
  void setIncludeOpened(ActivityLedger&, bool) override {}
  void clear(ActivityLedger&, Timestamp) override {}
  void redact(ActivityLedger&, const RemovedContent&) override {}
  void recordEventWithMembers(ActivityLedger&, const ActivityTarget&, ActivityKind, const QString&,
                              const std::vector<QString>&, const QString&, const QString&, Timestamp) override {}
  void redactPresentation(AppStore&) override {}
  void resetPresentation(AppStore&) override {}
};

// Leaves the store and its collections untouched, and answers false where asked to reconcile
// suggested cards.
class QuietContentOperations : public ContentOperationsSeam {
public:
  void reconcileWorkspaceAvailability(AppStore&) override {}
  void reconcileSuggestions(AppStore&) override {}
  bool reconcileSuggestedCards(Collection&) override { return false; }
  // Ignores the earlier collection and forwards to the virtual reconcileSuggestedCards(), so a
  // fake that overrides only that method sees both kinds of call.
  bool reconcileChangedSuggestedCards(const Collection&, Collection& after) override {
    return reconcileSuggestedCards(after);
  }
  void retireWorkspacePresentation(AppStore&, const QString&) override {}
  void open(AppStore&, const ContentRef&, OpenRequest) override {}
  void beginWritingCreation(AppStore&, const ContentRef&) override {}
  void cancelWritingCreation(AppStore&) override {}
  void endCanvasEditing(AppStore&) override {}
};

// The store's own workspace and suggestion rules, run for real; opening and
// the editing hand-offs, which need a window, do nothing.
class QuietWindowContent : public StoreContentOperations {
public:
  // QuietNeighbours lends a QuietContentOperations, not this class. A test that wants the real
  // rules has to own one of these and return it from an overridden contentOperations().
  void open(AppStore&, const ContentRef&, OpenRequest) override {}
  void beginWritingCreation(AppStore&, const ContentRef&) override {}
  void cancelWritingCreation(AppStore&) override {}
  void endCanvasEditing(AppStore&) override {}
};

// The store's own browsing by the page flags; renaming asks nobody.
class QuietBrowsing : public StoreBrowsing {
public:
  // The request ends here, so no title changes; everything else comes from StoreBrowsing.
  void requestRenameThought(AppStore&, const QString&) override {}
};

// No backup is written and nothing reports that, so a test must not wait for one.
class QuietBackups : public BackupSeam {
public:
  void backupInBackground(AppStore&, const Archive&, bool) override {}
};

class QuietNotionImport : public NotionImportSeam {
public:
  void scheduleDescriptionRepair(AppStore&) override {}
};

// No accessor of QuietNeighbours returns this class or QuietEditor; a test that needs one creates
// and owns it.
class QuietReminders : public ReminderSeam {
public:
  void synchronize(bool) override {}
  void requestNotificationPermission() override {}
};

// Answers as if nothing were being edited: no composition under way, no edited content and no
// command target.
class QuietEditor : public OpenEditorSeam {
public:
  void captureReadingPosition(bool) override {}
  void commitMarkedText() override {}
  bool composing() const override { return false; }
  void restorePositionFromPresentation() override {}
  void closeFindBar(bool, bool) override {}
  void keepPlaceAcrossRelayout() override {}
  // Null, so a caller has to check before sending a command.
  EditorCommandTarget* commandTarget() override { return nullptr; }
  std::optional<ContentRef> editedContent() const override { return std::nullopt; }
};

class QuietNeighbours : public StoreNeighbours {
public:
  std::unique_ptr<SyncCaptureSeam> makeSyncCapture() override { return std::make_unique<PassThroughCapture>(); }
  std::unique_ptr<SearchSessionSeam> makeSearchSession() override { return std::make_unique<QuietSearchSession>(); }
  std::unique_ptr<LibraryPageSeam> makeLibrarySession() override { return std::make_unique<QuietLibraryPage>(); }
  std::unique_ptr<HistoryBrowserSeam> makeHistorySession() override { return std::make_unique<QuietHistoryBrowser>(); }
  std::unique_ptr<TaskListSeam> makeTaskListSession() override { return std::make_unique<QuietTaskList>(); }
  // The store and the credential loader are ignored; the loader is dropped without being called,
  // so no credentials are read.
  std::unique_ptr<IntelligenceSeam> makeIntelligence(AppStore&, CredentialLoader) override {
    return std::make_unique<QuietIntelligence>();
  }
  // The delay is ignored as well, since the quiet discovery never schedules anything.
  std::unique_ptr<WorkspaceDiscoverySeam> makeWorkspaceDiscovery(AppStore&, std::chrono::milliseconds) override {
    return std::make_unique<QuietDiscovery>();
  }
  // This and the accessors below return the same object on every call. To watch one neighbour,
  // derive from this class and override its accessor to return the watching fake.
  ActivitySeam& activity() override { return activity_; }
  ContentOperationsSeam& contentOperations() override { return content_; }
  BackupSeam& backups() override { return backups_; }
  NotionImportSeam& notionImport() override { return notion_; }
  CanvasSeam& canvas() override { return canvas_; }
  BrowsingSeam& browsing() override { return browsing_; }
  LinkServices& links() override { return links_; }

private:
  QuietActivity activity_;
  QuietCanvas canvas_;
  QuietContentOperations content_;
  QuietBackups backups_;
  QuietNotionImport notion_;
  // Unlike most members here, this one and the LinkServices run the store's own code.
  QuietBrowsing browsing_;
  LinkServices links_;
};

} // namespace velmora::testing
