// The store's creation, in the order its neighbours depend on, and teardown.
#include "Velmora/store/AppStore.h"

#include "Velmora/store/PreferenceValues.h"
#include "Velmora/store/PreferenceKeys.h"

#include "core/foundation/Identifiers.h"
#include "core/storage/LibraryDisk.h"

#include <QPointer>

namespace velmora {

AppStore::AppStore(StoreEnvironment environment, std::optional<QString> directory,
                   std::optional<LibraryOpening> opened, CredentialLoader credentialLoader, QObject* parent)
    : QObject(parent),
      disk_(environment.disk),
      preferences_(environment.preferences),
      clock_(environment.clock),
      delays_(environment.delays),
      neighbours_(environment.neighbours) {
  // Initial values, in declaration order: the catalogue, the capture cache
  // and the screen sessions.
  contentCatalog_ = neighbours_.makeContentCatalog();
  syncCapture_ = neighbours_.makeSyncCapture();
  searchSession_ = neighbours_.makeSearchSession();
  localSearch_ = neighbours_.makeLocalSearchIndex();
  librarySession_ = neighbours_.makeLibrarySession();
  historySession_ = neighbours_.makeHistorySession();
  taskSession_ = neighbours_.makeTaskListSession();
  editingSessionID_ = newIdentifier();
  editorFocusToken_ = newIdentifier();

  // Interface state read as stored; nothing is written back here.
  showLibrary_ = preferenceBool(preferences_, preferenceKeys::libraryVisible).value_or(true);
  showEditorOutline_ = preferenceBool(preferences_, preferenceKeys::editorOutlineVisible).value_or(false);
  pinnedWorkspaceIDs_ = preferenceStrings(preferences_, preferenceKeys::pinnedWorkspaceIDs).value_or(std::vector<QString>{});
  sidebarHistory_ = SidebarHistory::read(preferences_);

  LibraryOpening opening = opened ? std::move(*opened) : LibraryOpening::read(directory, disk_, clock_);
  file_ = opening.file;
  editorFocusIntent_ = opening.existed ? EditorFocusIntent::reading : EditorFocusIntent::editing;
  // Assignments inside the initialiser do not run the after-assignment hook.
  archive_ = std::move(opening.archive);
  if (opening.error) {
    readOnly_ = true;
    storageError_ = *opening.error;
    storageErrorDetail_ = opening.errorDetail;
  }
  // What the opening repaired or set aside is told once, as a notice.
  notice_ = opening.notice;
  const Archive openedArchive = archive_;

  if (!readOnly_ && !archive_.activity) archive_.activity = neighbours_.activity().newLedger(clock_.now(), true);

  presentation_ = archive_.presentation.value_or(LibraryPresentation{});
  // A NaN zoom or pan counts as moved.
  for (const auto& [id, workspace] : archive_.collection.workspaces)
    if (!(workspace.zoom == 1.0) || !(workspace.panX == 0) || !(workspace.panY == 0))
      presentation_.visitedCanvases.insert(id);

  // From here on the store is complete: assignments run the hook.
  complete_ = true;
  neighbours_.contentOperations().reconcileWorkspaceAvailability(*this);

  if (!readOnly_) {
    Collection reconciled = archive_.collection;
    if (neighbours_.contentOperations().reconcileSuggestedCards(reconciled)) {
      Archive next = archive_;
      next.collection = std::move(reconciled);
      setArchive(std::move(next));
    }
  }

  if (archive_.session.workspaceID) setSelectedCard(rememberedCard(*archive_.session.workspaceID));

  archiveNeedsSave_ = !opening.existed || opening.repaired || !(archive_ == openedArchive) ||
                      !(presentation_ == openedArchive.presentation.value_or(LibraryPresentation{}));

  intelligence_ = neighbours_.makeIntelligence(*this, std::move(credentialLoader));
  canvasReadings_ = neighbours_.makeCanvasReadings(*this);
  suggestionDetails_ = neighbours_.makeSuggestionDetails(*this);
  discovery_ = neighbours_.makeWorkspaceDiscovery(*this, kDiscoveryDelay);

  stabilizeSidebar();
  readInterfaceStateAfterOpening();

  if (!readOnly_) {
    if (archiveNeedsSave_)
      scheduleSave();
    else
      neighbours_.backups().backupInBackground(*this, archiveIncludingViewports(), true);
  }
  neighbours_.notionImport().scheduleDescriptionRepair(*this);
}

// Nothing is cancelled or saved here: finishing saves belongs to quitting.
AppStore::~AppStore() = default;

void AppStore::readInterfaceStateAfterOpening() {
  namespace keys = preferenceKeys;
  const std::optional<QString> scope = preferenceString(preferences_, keys::libraryScope);
  librarySession_->setScope(scope == QLatin1String("workspaces") ? SearchScope::workspaces : SearchScope::thoughts);

  if (auto anchor = preferenceTimestamp(preferences_, keys::historyAnchor)) historySession_->restoreAnchor(*anchor);

  installWriteBackHooks();

  if (preferenceBool(preferences_, keys::browserVisible) == true) {
    std::optional<BrowserDestination> destination;
    if (auto stored = preferenceString(preferences_, keys::browserDestination))
      destination = fromRawString<BrowserDestination>(stored->toStdString());
    if (!destination)
      destination = preferenceBool(preferences_, keys::libraryHistoryVisible).value_or(false) ? BrowserDestination::history
                                                                                        : BrowserDestination::library;
    setBrowserDestination(destination);
  }
  preferences_.remove(keys::libraryHistoryVisible);

  const QVariant taskState = preferences_.value(keys::taskListState);
  if (taskState.typeId() == QMetaType::QByteArray) taskSession_->restoreSavedState(taskState.toByteArray());

  QPointer<AppStore> self(this);
  taskSession_->setCommitEditing([self] {
    if (self) self->commitOpenEditors();
  });
  taskSession_->setSave([self](QByteArray encoded) {
    if (self) self->preferences_.setValue(keys::taskListState, encoded);
  });

  setBrowsingTasks(preferenceBool(preferences_, keys::tasksVisible).value_or(false));
  if (browsingTasks_) setBrowserDestination(std::nullopt);
}

void AppStore::installWriteBackHooks() {
  namespace keys = preferenceKeys;
  QPointer<AppStore> self(this);
  historySession_->setSaveAnchor([self](Timestamp anchor) {
    if (self) setPreferenceTimestamp(self->preferences_, keys::historyAnchor, anchor);
  });
  librarySession_->setScopeChanged([self](SearchScope scope) {
    if (self) self->preferences_.setValue(keys::libraryScope, rawQString(rawString(scope)));
  });
}

} // namespace velmora
