/*
 * Gives the store tests neighbours that note the calls they receive, and a real library on disk
 * that can be opened, closed and opened again. The logging classes add short strings to one vector
 * owned by RecordingNeighbours, so a test can check the order of calls across different neighbours
 * by comparing text. TemporaryLibrary writes an archive with a disk of its own, and open() then
 * builds the store from the folder, clock, preferences and neighbours. The store must be closed
 * before its disk goes away, which close() takes care of. The helpers at the end build small
 * collections and commit a block edit as a transaction.
 */
#include "StoreTestSupport.h"
#include "tests/support/QuietNeighbours.h"

#include "tests/support/TestApplication.h"

#include <QFile>

#include "Velmora/store/WorkspaceAvailability.h"

#include "Velmora/store/Preferences.h"
#include "core/foundation/TextOrder.h"

#include <QApplication>
#include <QCoreApplication>

#include <algorithm>

namespace velmora::testing {

namespace {

// One application object for the whole test program: a widget one, for the
// questions the store asks in message boxes (offscreen under ctest).
[[maybe_unused]] ::testing::Environment* const qtEnvironment =
    velmora::testing::addApplicationEnvironment<QApplication>("test_store");

// Holds a reference, so every copy appends to the same vector and the calls of different
// neighbours stay in one sequence. The vector has to outlive all the objects that carry a Log.
struct Log {
  std::vector<std::string>& entries;
  void operator()(std::string entry) const { entries.push_back(std::move(entry)); }
};

class LoggingLibraryPage final : public QuietLibraryPage {
public:
  explicit LoggingLibraryPage(Log log) : log_(log) {}
  // Noted first and then passed on, so the quiet page's own handling of the scope still runs.
  void setScope(SearchScope scope) override {
    log_("library.setScope " + std::string(rawString(scope)));
    QuietLibraryPage::setScope(scope);
  }
  void setScopeChanged(std::function<void(SearchScope)> callback) override {
    log_("library.setScopeChanged");
    QuietLibraryPage::setScopeChanged(std::move(callback));
  }
  void renewRequest() override { log_("library.renewRequest"); }

private:
  Log log_;
};

class LoggingHistoryBrowser final : public QuietHistoryBrowser {
public:
  explicit LoggingHistoryBrowser(Log log) : log_(log) {}
  // std::to_string writes a floating-point number with six decimals, so an anchor of 5 seconds is
  // logged as "history.restoreAnchor 5.000000".
  void restoreAnchor(Timestamp anchor) override { log_("history.restoreAnchor " + std::to_string(anchor.seconds)); }
  // The callback is dropped after the call is noted, so this browser never saves an anchor through
  // it.
  void setSaveAnchor(std::function<void(Timestamp)>) override { log_("history.setSaveAnchor"); }

private:
  Log log_;
};

class LoggingTaskList final : public QuietTaskList {
public:
  // The flag is kept by reference and read when a state is restored, so a test can change the
  // answer after the list has been made.
  LoggingTaskList(Log log, const bool& decodes) : log_(log), decodes_(decodes) {}
  bool restoreSavedState(const QByteArray& state) override {
    log_("tasks.restoreSavedState " + state.toStdString());
    return decodes_;
  }
  void setCommitEditing(std::function<void()>) override { log_("tasks.setCommitEditing"); }
  void setSave(std::function<void(QByteArray)>) override { log_("tasks.setSave"); }
  // Moving from revision 3 to 4 with the label "Edit" is logged as "tasks.applyMetadataChange Edit
  // 3->4". The collection is left out.
  void applyMetadataChange(const HistoryEntry& entry, const Collection&, std::int64_t from, std::int64_t to) override {
    log_("tasks.applyMetadataChange " + entry.label.toStdString() + " " + std::to_string(from) + "->" +
         std::to_string(to));
  }
  void leaveList() override { log_("tasks.leaveList"); }
  // A missing id means no single workspace and is logged as "everywhere".
  void setScope(const std::optional<QString>& workspaceID) override {
    log_("tasks.setScope " + (workspaceID ? workspaceID->toStdString() : std::string("everywhere")));
  }
  // Whatever is neither today nor all is logged as completed.
  void setPage(TaskListPage page) override {
    log_(std::string("tasks.setPage ") + (page == TaskListPage::today ? "today"
                                          : page == TaskListPage::all ? "all"
                                                                      : "completed"));
  }
  void revealTask(const QString& taskID) override { log_("tasks.revealTask " + taskID.toStdString()); }
  void renewFocusToken() override { log_("tasks.renewFocusToken"); }

private:
  Log log_;
  const bool& decodes_;
};

class LoggingIntelligence final : public QuietIntelligence {
public:
  explicit LoggingIntelligence(Log log) : log_(log) {}
  void schedulePreparation(bool names) override { log_(names ? "intelligence.prepare names" : "intelligence.prepare"); }
  // The delay is logged as a count of nanoseconds, so two seconds appear as 2000000000.
  void scheduleNaming(std::chrono::nanoseconds delay) override {
    log_("intelligence.scheduleNaming " + std::to_string(delay.count()));
  }
  void forgetWorkspace(const QString& id) override { log_("intelligence.forgetWorkspace " + id.toStdString()); }

private:
  Log log_;
};

class LoggingDiscovery final : public QuietDiscovery {
public:
  explicit LoggingDiscovery(Log log) : log_(log) {}
  void cancel() override { log_("discovery.cancel"); }
  void schedule() override { log_("discovery.schedule"); }

private:
  Log log_;
};

class LoggingActivity final : public QuietActivity {
public:
  explicit LoggingActivity(Log log) : log_(log) {}
  // The quiet version still makes the ledger, so the store gets a usable one and the log only adds
  // the call.
  ActivityLedger newLedger(Timestamp now, bool enabled) override {
    log_("activity.newLedger");
    return QuietActivity::newLedger(now, enabled);
  }
  // Counts the ledger's operations in its sequence, so tests can see them.
  void record(ActivityLedger& ledger, const HistoryEntry& entry, const Collection&, const QString& operation,
              const QString&, const std::optional<QString>&, Timestamp) override {
    log_("activity.record " + entry.label.toStdString() + " " + operation.toStdString());
    // A ledger without a sequence counts as zero, so the first operation sets it to 1 and the next
    // to 2. The other ledger operations here count the same way.
    ledger.sequence = ledger.sequence.value_or(0) + 1;
  }
  // Undo and redo arrive through this one method and are told apart by the flag. Both raise the
  // sequence, so an undo does not count it back down.
  void reverse(ActivityLedger& ledger, const QString& operation, bool redo, const QString&, Timestamp) override {
    log_(std::string(redo ? "activity.redone " : "activity.undone ") + operation.toStdString());
    ledger.sequence = ledger.sequence.value_or(0) + 1;
  }
  // The title is looked up in the library passed in, so the log shows the name the target has
  // there at the time of the event.
  void recordEvent(ActivityLedger& ledger, const Collection& library, const ActivityTarget& target, ActivityKind kind,
                   const QString&, const QString&, const std::optional<Workspace>&, Timestamp) override {
    log_("activity.event " + std::string(rawString(kind)) + " " + target.id().toStdString() + " " +
         target.title(library).toStdString());
    ledger.sequence = ledger.sequence.value_or(0) + 1;
  }
  // Here the title is given by the caller instead of looked up. The members keep their order, so A
  // and B are logged as "[A,B]", and no members as "[]".
  void recordEventWithMembers(ActivityLedger& ledger, const ActivityTarget& target, ActivityKind kind,
                              const QString& title, const std::vector<QString>& members, const QString& operation,
                              const QString&, Timestamp) override {
    std::string joined;
    for (const QString& member : members) {
      if (!joined.empty()) joined += ',';
      joined += member.toStdString();
    }
    log_("activity.event " + std::string(rawString(kind)) + " " + target.id().toStdString() + " " +
         title.toStdString() + " [" + joined + "] " + operation.toStdString());
    ledger.sequence = ledger.sequence.value_or(0) + 1;
  }
  // Stands for the ledger's redaction: notes what was removed.
  void redact(ActivityLedger& ledger, const RemovedContent& removed) override {
    // A QSet has no fixed order, so the ids are sorted before joining. Otherwise the same removal
    // could be logged differently from run to run and tests could not compare the text.
    const auto names = [](const QSet<QString>& ids) {
      QStringList sorted(ids.begin(), ids.end());
      sorted.sort();
      return sorted.join(',').toStdString();
    };
    log_("activity.redact thoughts=" + names(removed.thoughts) + " blocks=" + names(removed.blocks) +
         " workspaces=" + names(removed.workspaces));
    ledger.sequence = ledger.sequence.value_or(0) + 1;
  }
  void redactPresentation(AppStore&) override { log_("activity.redactPresentation"); }
  void resetPresentation(AppStore&) override { log_("activity.resetPresentation"); }

private:
  Log log_;
};

// The store's own workspace rules run for real; the rest is only noted.
class LoggingContent final : public QuietWindowContent {
public:
  explicit LoggingContent(Log log) : log_(log) {}
  // Noted first, then handed to the real rules, so a test sees the effect on the store as well as
  // the call.
  void reconcileWorkspaceAvailability(AppStore& store) override {
    log_("content.reconcileWorkspaceAvailability");
    StoreContentOperations::reconcileWorkspaceAvailability(store);
  }
  void reconcileSuggestions(AppStore&) override { log_("content.reconcileSuggestions"); }
  // Returns false without touching the collection, which tells the caller that no card was
  // changed.
  bool reconcileSuggestedCards(Collection&) override {
    log_("content.reconcileSuggestedCards");
    return false;
  }
  // Shares the entry of the full reconciliation, so the log does not show which of the two was
  // called. The earlier collection is ignored.
  bool reconcileChangedSuggestedCards(const Collection&, Collection& after) override {
    return reconcileSuggestedCards(after);
  }
  void retireWorkspacePresentation(AppStore& store, const QString& id) override {
    log_("content.retireWorkspacePresentation " + id.toStdString());
    StoreContentOperations::retireWorkspacePresentation(store, id);
  }
  void cancelWritingCreation(AppStore&) override { log_("content.cancelWritingCreation"); }
  // Only the focus of the request is logged, and anything other than editing counts as reading.
  // Nothing is actually opened.
  void open(AppStore&, const ContentRef& ref, OpenRequest request) override {
    log_("content.open " + ref.id().toStdString() +
         (request.focus == EditorFocusIntent::editing ? " editing" : " reading"));
  }
  void beginWritingCreation(AppStore&, const ContentRef& ref) override {
    log_("content.beginWritingCreation " + ref.id().toStdString());
  }

private:
  Log log_;
};

class LoggingBackups final : public QuietBackups {
public:
  explicit LoggingBackups(Log log) : log_(log) {}
  // The archive is not written anywhere. The two entries differ so that backupsOffered can count
  // each kind apart.
  void backupInBackground(AppStore&, const Archive&, bool newDayOnly) override {
    log_(newDayOnly ? "backup newDayOnly" : "backup");
  }

private:
  Log log_;
};

class LoggingCanvas final : public QuietCanvas {
public:
  explicit LoggingCanvas(Log log) : log_(log) {}
  void forgetMeasuredCards(const QString& id) override { log_("canvas.forgetMeasuredCards " + id.toStdString()); }

private:
  Log log_;
};

class LoggingNotion final : public QuietNotionImport {
public:
  explicit LoggingNotion(Log log) : log_(log) {}
  void scheduleDescriptionRepair(AppStore&) override { log_("notion.scheduleDescriptionRepair"); }

private:
  Log log_;
};

} // namespace

// These five are made once and live as long as this object, unlike the sessions below, which are
// new for each call. They refer to this object's own log, so a copied or moved object would not
// take them along correctly.
RecordingNeighbours::RecordingNeighbours()
    : activity_(std::make_unique<LoggingActivity>(Log{log})),
      content_(std::make_unique<LoggingContent>(Log{log})),
      backups_(std::make_unique<LoggingBackups>(Log{log})),
      notion_(std::make_unique<LoggingNotion>(Log{log})),
      canvas_(std::make_unique<LoggingCanvas>(Log{log})) {}

// Whole entries are compared, so asking for plain backups does not also count the "backup
// newDayOnly" ones.
int RecordingNeighbours::backupsOffered(bool newDayOnly) const {
  return static_cast<int>(std::ranges::count(log, newDayOnly ? "backup newDayOnly" : "backup"));
}

// The entry must match in full, including ids and labels; the start of one is not enough.
bool RecordingNeighbours::logged(const std::string& entry) const {
  return std::ranges::count(log, entry) > 0;
}

// Works on the shared capture member, so tests can look at it from outside. Unlike the other make
// methods here, it leaves no entry in the log.
std::unique_ptr<SyncCaptureSeam> RecordingNeighbours::makeSyncCapture() {
  return std::make_unique<RecordingCapture>(capture);
}
// Only the making is noted. The session itself is the quiet one, so its later calls do not appear
// in the log.
std::unique_ptr<SearchSessionSeam> RecordingNeighbours::makeSearchSession() {
  log.push_back("make searchSession");
  return QuietNeighbours::makeSearchSession();
}
// The entry goes in before the object exists, so "make librarySession" comes ahead of anything the
// page logs.
std::unique_ptr<LibraryPageSeam> RecordingNeighbours::makeLibrarySession() {
  log.push_back("make librarySession");
  return std::make_unique<LoggingLibraryPage>(Log{log});
}
std::unique_ptr<HistoryBrowserSeam> RecordingNeighbours::makeHistorySession() {
  log.push_back("make historySession");
  return std::make_unique<LoggingHistoryBrowser>(Log{log});
}
// Passes the flag itself and not its present value, so a later change of taskStateDecodes reaches
// a list already made.
std::unique_ptr<TaskListSeam> RecordingNeighbours::makeTaskListSession() {
  log.push_back("make taskListSession");
  return std::make_unique<LoggingTaskList>(Log{log}, taskStateDecodes);
}
// The store and the credential loader are ignored, so no credentials are loaded here.
std::unique_ptr<IntelligenceSeam> RecordingNeighbours::makeIntelligence(AppStore&, CredentialLoader) {
  log.push_back("make intelligence");
  return std::make_unique<LoggingIntelligence>(Log{log});
}
// The delay becomes part of the entry, so tests can check it: 500 milliseconds give "make
// workspaceDiscovery 500ms".
std::unique_ptr<WorkspaceDiscoverySeam> RecordingNeighbours::makeWorkspaceDiscovery(AppStore&,
                                                                                    std::chrono::milliseconds delay) {
  log.push_back("make workspaceDiscovery " + std::to_string(delay.count()) + "ms");
  return std::make_unique<LoggingDiscovery>(Log{log});
}

// ---- the temporary library ----

TemporaryLibrary::TemporaryLibrary()
    : preferences_(std::make_unique<Preferences>(dir_.filePath(QStringLiteral("preferences.ini")))),
      disk_(std::make_unique<LibraryDisk>()) {}

// Left to themselves the members would go without the event loop turning between store and disk,
// so the ordered close runs first.
TemporaryLibrary::~TemporaryLibrary() {
  close();
}

// Waiting writing to the file must finish before the new object reads it. An open store was given
// the old object, which is destroyed here, so call this while no store is open.
void TemporaryLibrary::writePreferencesThrough(Preferences::Writer writer) {
  preferences_->flushAndWait();
  preferences_ = std::make_unique<Preferences>(dir_.filePath(QStringLiteral("preferences.ini")), std::move(writer));
}

// The disk is made again only after a close() has dropped it. Close an open store first: the new
// store is created before the assignment releases the old one, so both would use the same library
// for a moment.
AppStore& TemporaryLibrary::open() {
  if (!disk_) disk_ = std::make_unique<LibraryDisk>();
  store_ = AppStore::create(StoreEnvironment{*disk_, *preferences_, clock, delays, neighbours},
                            LibraryOpening::read(dir_.path(), *disk_, clock));
  return *store_;
}

// The order matters: the store was given this disk, so it goes first, then the events it left
// behind run, and only then the disk is dropped. Calling it again with nothing open does no harm,
// and the preferences stay.
void TemporaryLibrary::close() {
  store_.reset();
  drainEvents();
  disk_.reset();
}

// Differs from close() and open() in that the preferences object is replaced too. Values kept only
// in its memory are lost, and the flush makes sure that whatever was set has reached the file.
AppStore& TemporaryLibrary::restart() {
  close();
  // A new process reads the preferences file afresh (as text).
  preferences_->flushAndWait();
  preferences_ = std::make_unique<Preferences>(dir_.filePath(QStringLiteral("preferences.ini")));
  return open();
}

// Opening for writing empties the file, so the whole database becomes this one word. A failed
// assertion leaves only this function, and the calling test goes on.
void TemporaryLibrary::writeDamagedLibrary() {
  QFile damaged(databasePath());
  ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
  damaged.write("damaged");
}

// Uses a disk of its own, released on return, so it also works after close(), when the library's
// disk is gone.
void TemporaryLibrary::writeLibrary(const Archive& archive) {
  LibraryDisk writer;
  auto written = writer.write(archive, databasePath());
  ASSERT_TRUE(written.has_value()) << written.error().message.toStdString();
}

// Needs the library's disk, so call it before close() or after the next open(). A failed read
// marks the test as failed and returns an empty archive, so the checks after it still run.
Archive TemporaryLibrary::readBack() {
  auto read = disk_->read(databasePath());
  EXPECT_TRUE(read.has_value()) << (read ? std::string() : read.error().message.toStdString());
  return read ? *read : Archive{};
}

// ---- library helpers ----

Collection libraryWithThoughts(const std::vector<QString>& titles, Timestamp now) {
  Collection library;
  for (const QString& title : titles) {
    // The title doubles as the text of the only block, so every thought made here has a first
    // block for the editing helpers.
    Block paragraph = newEmptyParagraph();
    paragraph.text = title;
    const ContentRef ref = addThought(library, title, {paragraph}, now);
    // Distinct opened dates: the later a title comes, the newer.
    Thought thought = *library.thoughts.find(ref.rawID);
    // With a start of 100, three titles are opened at 100, 101 and 102. The dates must differ, or
    // the order of the live thoughts would fall to their ids.
    thought.opened = now;
    library.thoughts.set(ref.rawID, thought);
    now = now.adding(1);
  }
  return library;
}

// The thought must exist and have at least one block, since neither is checked here.
QString firstBlockOf(const Collection& library, const QString& thoughtID) {
  return library.thoughts.find(thoughtID)->blocks.front();
}

// With two thoughts of the same title the first in the map's order is returned. If there is none,
// the test is marked as failed and an empty id comes back, which a lookup should not be given.
QString thoughtTitled(const Collection& library, const QString& title) {
  for (const auto& [id, thought] : library.thoughts)
    if (thought.title == title) return id;
  ADD_FAILURE() << "no thought titled " << title.toStdString();
  return {};
}

// Edits a copy of the archive and commits it with its history entry, so text and history reach the
// store together. The block must exist. The entry is returned so that a test can compare it with
// what the store kept.
HistoryEntry commitBlockText(AppStore& store, const QString& blockID, const QString& text, const QString& label) {
  Archive next = store.archive();
  Block block = *next.collection.blocks.find(blockID);
  block.text = text;
  next.collection.blocks.set(blockID, block);
  // Has to be built before the commit: it compares the store's present collection with the edited
  // one, and afterwards the store has changed and the copy has been moved from.
  HistoryEntry entry =
      historyEntryBetween(store.archive().collection, next.collection, label, std::nullopt, store.clock().now());
  store.transactions().commit(std::move(next), entry);
  return entry;
}

} // namespace velmora::testing
