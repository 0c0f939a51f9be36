/*
 * Holds the library value and the interface state, and tells the rest of the program when either
 * changes. Creation has two steps: the constructor takes over what was opened, then begin
 * reconciles it, decides whether to save and starts the services. Later library changes go through
 * setArchive, which compares old and new, raises revisions and posts one combined signal.
 * Interface changes go through updateInterface, which writes preferences and signals at once. View
 * positions live apart in viewports_ and are merged into the archive on request.
 */
#include "Velmora/store/AppStore.h"

#include "Velmora/store/Preferences.h"

#include "Velmora/store/LatestLibrary.h"

#include "Velmora/store/PreferenceKeys.h"
#include "Velmora/store/PreferenceValues.h"
#include "Velmora/store/SidebarRecents.h"
#include "Velmora/store/StoreQueries.h"

#include "core/foundation/Identifiers.h"
#include "core/foundation/TextOrder.h"
#include "core/model/Availability.h"

#include <QMetaObject>
#include <QPointer>

#include <algorithm>

namespace velmora {

namespace {

constexpr std::chrono::milliseconds kDiscoveryDelay{4000};

// Whether thoughts changed as canvases and search see them: opening a thought
// or confirming its title does not count. Costs the difference of the maps.
bool canvasThoughtsChanged(const Collection::Thoughts& now, const Collection::Thoughts& before) {
  if (now == before) return false;
  // Equal sizes prove nothing yet: one thought removed and another added leave the count as it
  // was, so the maps still have to be compared.
  if (now.size() != before.size()) return true;
  bool changed = false;
  Collection::Thoughts::diff(
      before, now, [&](const QString&, const Thought&) { changed = true; },
      [&](const QString&, const Thought&) { changed = true; },
      [&](const QString&, const Thought& old, const Thought& current) {
        if (old.title != current.title || old.blocks != current.blocks || old.trashed != current.trashed ||
            old.importedSource != current.importedSource || old.created != current.created)
          changed = true;
      });
  return changed;
}

bool isListed(const Workspace& workspace) {
  return workspace.saved && !workspace.trashed;
}

// Whether the listed workspaces (saved, not trashed) or their titles changed.
bool searchWorkspacesChanged(const Collection::Workspaces& now, const Collection::Workspaces& before) {
  if (now == before) return false;
  // This pass finds workspaces that became listed or were retitled. Renaming a trashed one is
  // skipped, as it is not listed.
  for (const auto& [id, workspace] : now) {
    if (!isListed(workspace)) continue;
    const Workspace* old = before.find(id);
    if (!old || !isListed(*old) || old->title != workspace.title) return true;
  }
  // This pass finds workspaces that are gone or no longer listed. Titles need no second look:
  // those listed on both sides were compared above.
  for (const auto& [id, workspace] : before) {
    if (!isListed(workspace)) continue;
    const Workspace* current = now.find(id);
    if (!current || !isListed(*current)) return true;
  }
  return false;
}

bool syncRecordsDiffer(const std::optional<SyncReplica>& a, const std::optional<SyncReplica>& b) {
  // Only the records count; a difference elsewhere in the replica is not reported. Past this line
  // both values are present or both are absent.
  if (a.has_value() != b.has_value()) return true;
  return a && !(a->records == b->records);
}

} // namespace

// ---- creation ----

std::unique_ptr<AppStore> AppStore::create(StoreEnvironment environment, LibraryOpening opening,
                                           CredentialLoader credentialLoader) {
  // The capture cache and the screen sessions come first, in this order.
  StoreNeighbours& neighbours = environment.neighbours;
  std::shared_ptr<SyncCaptureSeam> capture = neighbours.makeSyncCapture();
  Sessions sessions;
  sessions.search = neighbours.makeSearchSession();
  sessions.library = neighbours.makeLibrarySession();
  sessions.history = neighbours.makeHistorySession();
  sessions.tasks = neighbours.makeTaskListSession();
  std::unique_ptr<AppStore> store(
      new AppStore(environment, std::move(opening), std::move(sessions), std::move(capture)));
  // Kept out of the constructor because it hands the store to the neighbours, which need a
  // finished object.
  store->begin(std::move(credentialLoader));
  return store;
}

AppStore::AppStore(StoreEnvironment environment, LibraryOpening opening, Sessions sessions,
                   std::shared_ptr<SyncCaptureSeam> capture)
    : preferences_(environment.preferences),
      clock_(environment.clock),
      delays_(environment.delays),
      neighbours_(environment.neighbours),
      sessions_(std::move(sessions)),
      transactions_(*this),
      saving_(std::make_unique<SavePipeline>(static_cast<SaveHost&>(*this), environment.disk, environment.delays,
                                             opening.file, std::move(capture))) {
  // The pipeline's signals are passed on as the store's own, so listeners need to know only the
  // store.
  connect(saving_.get(), &SavePipeline::errorChanged, this, &AppStore::storageErrorChanged);
  connect(saving_.get(), &SavePipeline::heldChanged, this, &AppStore::readOnlyChanged);

  // Interface state read as stored; nothing is written back here.
  interface_ = readStoredInterface(preferences_);
  interface_.editorFocusToken = newIdentifier();
  // A brand-new library opens its first thought ready for typing.
  interface_.editorFocusIntent = opening.existed ? EditorFocusIntent::reading : EditorFocusIntent::editing;
  existed_ = opening.existed;

  // Assignments made while creating run no after-assignment hook.
  archive_ = std::move(opening.archive);
  if (opening.error) {
    // leaveReadOnly lifts this again.
    readOnly_ = true;
    openingHeadline_ = opening.errorHeadline;
    saving_->setError(*opening.error, false, opening.errorDetail);
  }
  // What the opening repaired or set aside is told once, as a notice.
  interface_.notice = opening.notice;
  repaired_ = opening.repaired;
  // Kept from before begin changes anything, so that begin can tell whether its repairs call for a
  // save.
  openedArchive_ = archive_;
  viewports_ = StoreViewports::from(archive_);
  latest_ = std::move(environment.latest);
  saving_->setLatestLibrary(latest_);
  // What was read is what the file holds.
  if (latest_) latest_->publish(archive_, opening.file, saving_->revision());
}

void AppStore::begin(CredentialLoader credentialLoader) {
  // Assigned directly, without revisions or signals. The archive still differs from the opened
  // one, so the comparison below asks for a save.
  if (!readOnly_ && !archive_.activity) archive_.activity = neighbours_.activity().newLedger(clock_.now(), true);

  // From here on the store is complete: assignments run the hook.
  complete_ = true;
  ContentOperationsSeam& content = neighbours_.contentOperations();
  content.reconcileWorkspaceAvailability(*this);
  if (!readOnly_) {
    // Works on a copy that is assigned only when something was reconciled, so an unchanged library
    // raises no revision.
    Collection reconciled = archive_.collection;
    if (content.reconcileSuggestedCards(reconciled)) {
      Archive next = archive_;
      next.collection = std::move(reconciled);
      setArchive(std::move(next));
    }
  }
  // Follows the reconciling because rememberedCard leaves out cards that are not available in the
  // collection as it now stands.
  if (archive_.session.workspaceID) selectCard(rememberedCard(*archive_.session.workspaceID));

  // Taking the value empties the optional that this line dereferences, so begin can run only once.
  // It also lets go of the second archive when begin returns.
  const Archive opened = *std::exchange(openedArchive_, std::nullopt);
  // A missing presentation compares as a default one, so a library that never stored one is not
  // written for that reason alone.
  const bool needsSave = !existed_ || repaired_ || !(archive_ == opened) ||
                         !(viewports_.presentation() == opened.presentation.value_or(LibraryPresentation{}));
  saving_->setNeedsSave(needsSave);

  intelligence_ = neighbours_.makeIntelligence(*this, std::move(credentialLoader));
  discovery_ = neighbours_.makeWorkspaceDiscovery(*this, kDiscoveryDelay);

  stabilizeSidebar();
  readInterfaceStateAfterOpening();

  if (!readOnly_) {
    // A library that needs saving gets its backup from saved, once it is written. One that needs
    // no saving is backed up now, since no write may follow.
    if (needsSave)
      saving_->schedule();
    else
      neighbours_.backups().backupInBackground(*this, archiveIncludingViewports(), true);
    // The first undo of the session then costs only what its step touched.
    transactions_.settleReferences();
  }
  neighbours_.notionImport().scheduleDescriptionRepair(*this);
}

void AppStore::readInterfaceStateAfterOpening() {
  namespace keys = preferenceKeys;
  const std::optional<QString> scope = preferenceString(preferences_, keys::libraryScope);
  // Any stored value other than "workspaces", or none, selects thoughts.
  librarySession().setScope(scope == QLatin1String("workspaces") ? SearchScope::workspaces : SearchScope::thoughts);
  if (auto anchor = preferenceTimestamp(preferences_, keys::historyAnchor)) historySession().restoreAnchor(*anchor);

  // Write-back hooks, installed after the stored values were applied.
  QPointer<AppStore> self(this);
  // The hooks hold the store weakly, so a call that comes after the store is gone does nothing.
  historySession().setSaveAnchor([self](Timestamp anchor) {
    if (self) setPreferenceTimestamp(self->preferences_, keys::historyAnchor, anchor);
  });
  librarySession().setScopeChanged([self](SearchScope changed) {
    if (self) self->preferences_.setValue(keys::libraryScope, rawQString(rawString(changed)));
  });

  if (const std::optional<BrowserDestination> destination = storedBrowserDestination(preferences_))
    updateInterface([&](InterfaceState& state) { state.browserDestination = destination; });
  preferences_.remove(keys::libraryHistoryVisible);

  // The type is checked first because toByteArray would also convert a string, and the session
  // would be given bytes it never saved.
  const QVariant taskState = preferences_.value(keys::taskListState);
  if (taskState.typeId() == QMetaType::QByteArray) taskSession().restoreSavedState(taskState.toByteArray());
  taskSession().setCommitEditing([self] {
    if (self) self->commitOpenEditors();
  });
  taskSession().setSave([self](QByteArray encoded) {
    if (self) self->preferences_.setValue(keys::taskListState, encoded);
  });

  // Applied after the stored destination, so tasks win when both were stored: the destination set
  // above is cleared again.
  const bool browsingTasks = preferenceBool(preferences_, keys::tasksVisible).value_or(false);
  updateInterface([&](InterfaceState& state) {
    state.browsingTasks = browsingTasks;
    if (browsingTasks) state.browserDestination.reset();
  });
  // Stored even when unchanged, so the key always holds a Boolean.
  preferences_.setValue(keys::tasksVisible, browsingTasks);
}

AppStore::~AppStore() = default;

// ---- the library value ----

void AppStore::setArchive(Archive archive) {
  // The exchange comes first, so the hook finds the new value in archive_ and gets the old one as
  // its argument.
  Archive old = std::exchange(archive_, std::move(archive));
  if (complete_) afterArchiveAssignment(old);
}

void AppStore::afterArchiveAssignment(const Archive& old) {
  // This counts assignments, not differences: assigning an equal archive raises it too, though no
  // signal follows.
  ++revisions_.archive;
  saving_->noteChange();
  if (latest_) latest_->publish(archive_, saving_->file(), saving_->revision());
  // Reading the flag resets it, so it speaks for this assignment only and the next one is compared
  // in full.
  const bool known = std::exchange(knownWritingChange_, false);

  const Collection& now = archive_.collection;
  const Collection& before = old.collection;
  // Cheapest comparisons first; whole values only when these agree.
  const bool writing = known || !(now.blocks == before.blocks) ||
                       canvasThoughtsChanged(now.thoughts, before.thoughts) ||
                       !(now.trashBlocks == before.trashBlocks) || !(now.blockLocations == before.blockLocations);
  // Retitling a saved workspace, with nothing else changed, leaves writing false. The collection
  // differs, so the collection and workspaceSearch revisions rise by one while canvasWriting
  // stays. An edited block raises collection and canvasWriting without a comparison of whole
  // collections.
  bool collectionChanged = true;
  if (writing) {
    ++revisions_.collection;
    ++revisions_.canvasWriting;
  } else if (now == before) {
    collectionChanged = false;
  } else {
    ++revisions_.collection;
  }
  bool listedWorkspaces = false;
  if (collectionChanged && searchWorkspacesChanged(now.workspaces, before.workspaces)) {
    ++revisions_.workspaceSearch;
    listedWorkspaces = true;
  }

  LibraryChanges changes;
  changes.collection = collectionChanged;
  changes.writing = writing;
  changes.listedWorkspaces = listedWorkspaces;
  changes.session = !(archive_.session == old.session);
  changes.history = !(archive_.history == old.history);
  changes.activity = !(archive_.activity == old.activity);
  changes.syncRecords = syncRecordsDiffer(archive_.sync, old.sync);
  if (changes.any()) publish(changes);
}

void AppStore::publish(const LibraryChanges& changes) {
  // Changes gather until the queued call runs. Three assignments within one event handler give a
  // single libraryChanged that carries the union of their flags.
  pendingChanges_ |= changes;
  if (publicationPosted_) return;
  publicationPosted_ = true;
  // Queued so that listeners run after the code that assigned the archive has finished, not in the
  // middle of it.
  QMetaObject::invokeMethod(this, &AppStore::emitPendingChanges, Qt::QueuedConnection);
}

void AppStore::emitPendingChanges() {
  // The flag and the pending changes are both reset before the signal. A slot that changes the
  // library then posts a new publication instead of having its change lost.
  publicationPosted_ = false;
  const LibraryChanges changes = std::exchange(pendingChanges_, LibraryChanges{});
  if (changes.any()) Q_EMIT libraryChanged(changes);
}

SearchContentRevision AppStore::searchContentRevision(SearchScope scope) const {
  // The part a scope does not search is fixed at 0. Retitling a workspace thus leaves the revision
  // of a thoughts search as it was, and its results stay current.
  return {scope == SearchScope::workspaces ? 0 : revisions_.canvasWriting,
          scope == SearchScope::thoughts ? 0 : revisions_.workspaceSearch};
}

// ---- interface state ----

void AppStore::updateInterface(const std::function<void(InterfaceState&)>& change) {
  // The change is made on a copy, so the old and new states can be compared as a whole afterwards.
  InterfaceState next = interface_;
  change(next);
  // The import sheet lives on the settings screen: however that closes, the
  // request goes with it, or the sheet would come back with the next settings.
  if (interface_.showSettings && !next.showSettings) next.showNotionImport = false;
  // A change that alters nothing ends here, with no preference written and no signal sent, so
  // callers need not check first.
  if (next == interface_) return;
  // The new state is in place before any signal goes out. The flags are local, so a slot that
  // calls updateInterface again does not disturb the signals still to come.
  const InterfaceState before = std::exchange(interface_, std::move(next));
  const InterfaceChanges changes = interfaceChanges(before, interface_);
  writeInterfacePreferences(preferences_, before, interface_);

  // An unfinished library load is dropped when the page it was for is gone.
  if (before.browserDestination != interface_.browserDestination) librarySession().renewRequest();
  // The selected card is remembered per workspace, with the library.
  if (before.selectedCard != interface_.selectedCard && archive_.session.workspaceID) {
    viewports_.rememberCard(*archive_.session.workspaceID, interface_.selectedCard);
    saving_->schedule();
  }

  if (changes.pages) Q_EMIT pagesChanged();
  if (changes.sidebar) Q_EMIT sidebarChanged();
  if (changes.selection) Q_EMIT selectionChanged();
  if (changes.notice) Q_EMIT noticeChanged();
  if (changes.editorRequests) Q_EMIT editorRequestsChanged();
  if (changes.outline) Q_EMIT outlineChanged();
}

void AppStore::selectCard(std::optional<ContentRef> card) {
  // Both fields change in one update, so no listener sees a new card together with the old
  // connection.
  updateInterface([&](InterfaceState& state) {
    state.selectedConnection.reset();
    state.selectedCard = std::move(card);
  });
}

void AppStore::renewEditorFocusToken() {
  // The fresh token makes the state differ even when nothing else does. A repeated focus request
  // would otherwise stop at the equality check.
  updateInterface([](InterfaceState& state) { state.editorFocusToken = newIdentifier(); });
}

// ---- derived lists ----

std::optional<Workspace> AppStore::workspace() const {
  return currentWorkspace(archive_, viewports_);
}

// Returns a reference to the cache. A call made after the thoughts changed rewrites that list, so
// the reference should not be kept across library changes.
const LiveThoughts& AppStore::liveThoughts() const {
  // Each followed map is kept while the list refers into it; past this many
  // the list is made again from the current map alone.
  constexpr std::size_t kKeptSources = 16;
  const Collection::Thoughts& thoughts = archive_.collection.thoughts;
  // The last source is the map the list currently matches; while it equals the collection's,
  // nothing is rebuilt.
  if (!liveThoughtSources_.empty() && liveThoughtSources_.back() == thoughts) return liveThoughtCache_;
  // One thought changed (the usual case) moves into place; a large change, or
  // the first call, lists them again.
  if (!liveThoughtSources_.empty() && liveThoughtSources_.size() < kKeptSources &&
      followLiveThoughts(liveThoughtCache_, liveThoughtSources_.back(), thoughts)) {
    // The earlier maps stay as well, since entries that did not change may still refer into them.
    // With a limit of 16, the first map and 15 followed changes fit; the next change lists
    // everything again.
    liveThoughtSources_.push_back(thoughts);
  } else {
    liveThoughtCache_ = liveThoughtsOf(archive_.collection);
    // Drops the kept maps only after the list has been remade, because the old list referred into
    // them.
    liveThoughtSources_.assign(1, thoughts);
  }
  return liveThoughtCache_;
}

std::vector<Workspace> AppStore::savedWorkspaces() const {
  std::vector<Workspace> result;
  for (const auto& [id, workspace] : archive_.collection.workspaces)
    if (isListed(workspace)) result.push_back(workspace);
  // Last opened comes first. Equal times fall back to the id, so the order does not vary between
  // calls.
  std::ranges::sort(result, [](const Workspace& a, const Workspace& b) {
    if (a.opened != b.opened) return a.opened > b.opened;
    return textLess(a.id, b.id);
  });
  return result;
}

void AppStore::stabilizeSidebar() {
  std::vector<QString> workspaceIDs;
  for (const Workspace& workspace : savedWorkspaces()) workspaceIDs.push_back(workspace.id);
  // A reference into interface_, which is why the new history is built completely before
  // updateInterface replaces the state.
  const SidebarHistory& remembered = interface_.sidebarHistory;
  SidebarHistory steadied{sidebarOrder(remembered.workspaces, workspaceIDs, 64),
                          liveThoughtOrder(*this, remembered.thoughts, 8), remembered.collapsed};
  updateInterface([&](InterfaceState& state) { state.sidebarHistory = std::move(steadied); });
}

std::optional<ContentRef> AppStore::rememberedCard(const QString& workspaceID) const {
  const Workspace* workspace = archive_.collection.workspaces.find(workspaceID);
  if (!workspace) return std::nullopt;
  const auto& positions = viewports_.presentation().workspaces;
  const auto found = positions.find(workspaceID);
  // A canvas never visited starts at its centre (which need not be a card).
  if (found == positions.end()) {
    if (workspace->center && isAvailable(archive_.collection, *workspace->center)) return workspace->center;
    return std::nullopt;
  }
  const std::optional<ContentRef>& selected = found->second.selected;
  // A selected card that has become unavailable gives no selection at all; the centre is used only
  // for a canvas without a stored position.
  if (!selected || !isAvailable(archive_.collection, *selected)) return std::nullopt;
  // A card taken off the canvas is not selected again.
  if (std::ranges::none_of(workspace->cards, [&](const Card& card) { return card.ref == *selected; }))
    return std::nullopt;
  return selected;
}

// ---- view state and editors ----

Archive AppStore::archiveIncludingViewports() {
  // The editors report their positions first, or the merged copy would miss the latest ones.
  captureViewState();
  return viewports_.including(archive_);
}

void AppStore::rememberReadingPosition(const ReadingPosition& position, const ContentRef& ref, bool schedule) {
  // Read-only libraries and content that is not available keep no position, and a position that
  // changes nothing is not counted as a change.
  if (readOnly() || !isAvailable(archive_.collection, ref)) return;
  if (!viewports_.rememberReadingPosition(ref, position)) return;
  // Positions are held outside archive_, so no assignment hook runs and the pipeline has to be
  // told here. With schedule false the change is noted but no save is queued.
  saving_->noteChange();
  if (schedule) saving_->schedule();
}

void AppStore::moveCanvasCamera(const QString& workspaceID, CanvasViewport viewport) {
  if (viewports_.moveCanvasCamera(workspaceID, viewport)) saving_->schedule();
}

void AppStore::commitOpenEditors() {
  // Text still being composed is committed before the session is renewed, so it belongs to the
  // session it was typed in.
  editors_.commitMarkedText();
  transactions_.renewEditingSession();
}

void AppStore::leaveReadOnly() {
  openingHeadline_.reset();
  saving_->setError(std::nullopt);
  saving_->setReplacingDamagedFile(false);
  // The error state above is cleared in either case; the signal is sent only when the store really
  // was read-only.
  if (!readOnly_) return;
  readOnly_ = false;
  Q_EMIT readOnlyChanged();
}

QString AppStore::activityDeviceID() {
  if (activityDeviceID_) return *activityDeviceID_;
  std::optional<QString> stored = preferenceString(preferences_, preferenceKeys::activityDeviceID);
  // An empty stored id counts as none. A new one is written to the preferences at once, so later
  // runs find the same id.
  if (!stored || stored->isEmpty()) {
    stored = newIdentifier();
    preferences_.setValue(preferenceKeys::activityDeviceID, *stored);
  }
  activityDeviceID_ = stored;
  return *stored;
}

// ---- saving ----

void AppStore::captureViewState() {
  editors_.captureReadingPositions();
}

// Takes over what a save prepared from a snapshot, field by field. If the snapshot held ledger A
// and the save prepared B, an archive still holding A takes B, while one that has moved on to C
// keeps C.
void AppStore::adoptCaptured(const Archive& snapshot, const Archive& prepared) {
  Archive next = archive_;
  bool changed = false;
  // The field is a pointer to member, so one rule serves three members of different types.
  auto take = [&](auto field) {
    // Changed meanwhile (an edit, a received row, a new ledger): keep it.
    if (!(archive_.*field == snapshot.*field) || archive_.*field == prepared.*field) return;
    next.*field = prepared.*field;
    changed = true;
  };
  take(&Archive::activity);
  take(&Archive::activitySync);
  take(&Archive::sync);
  // The adopted fields go in with one assignment. When none was taken there is no assignment, and
  // so no new revision.
  if (changed) setArchive(std::move(next));
}

// The backup is made from what was written, not from archive_, which may have changed since.
void AppStore::saved(const Archive& written) {
  neighbours_.backups().backupInBackground(*this, written, false);
  if (reminders_) reminders_->synchronize(true);
}

} // namespace velmora
