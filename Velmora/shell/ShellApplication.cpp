#include "Velmora/shell/ShellApplication.h"

#include "Velmora/editor/input/SpellChecking.h"
#include "Velmora/store/SharedSpelling.h"

#include "Velmora/canvas/scene/CanvasCardOpening.h"
#include "Velmora/canvas/scene/CanvasMeasurements.h"
#include "Velmora/controls/look/ControlAccessibility.h"
#include "Velmora/links/LinkPreviews.h"

#include "Velmora/activity/ActivityExpiryCapture.h"
#include "Velmora/activity/ActivitySession.h"
#include "Velmora/activity/ActivitySettingsSection.h"
#include "Velmora/activity/ActivitySyncController.h"
#include "Velmora/activity/LedgerActivity.h"
#include "Velmora/activity/SystemZone.h"
#include "Velmora/blocks/CodeSyntaxEngine.h"
#include "Velmora/blocks/EquationTypesetter.h"
#include "Velmora/blocks/ScriptThread.h"
#include "Velmora/blocks/WritingEquationRenderer.h"
#include "Velmora/canvas/views/CanvasPopovers.h"
#include "Velmora/canvas/views/WorkspaceCanvas.h"
#include "Velmora/controls/PaletteInput.h"
#include "Velmora/dates/DesktopNotifications.h"
#include "Velmora/dates/ReminderHost.h"
#include "Velmora/dates/ReminderOpening.h"
#include "Velmora/dates/ReminderScheduler.h"
#include "Velmora/dates/ReminderSettingsSection.h"
#include "Velmora/dates/SystemTimeEvents.h"
#include "Velmora/editor/BlockEditorCoordinator.h"
#include "Velmora/editor/BlockTextView.h"
#include "Velmora/editor/WritingCreationFocus.h"
#include "Velmora/editor/assembly/ModelSearches.h"
#include "Velmora/import/DescriptionRepair.h"
#include "Velmora/import/InterruptedImports.h"
#include "Velmora/import/views/NotionImportServices.h"
#include "Velmora/intelligence/Intelligence.h"
#include "Velmora/intelligence/KeychainCredentialStore.h"
#include "Velmora/intelligence/NetworkModelTransport.h"
#include "Velmora/intelligence/StoreWorkspaceDiscovery.h"
#include "Velmora/library/LibrarySession.h"
#include "Velmora/library/LocalSearchIndex.h"
#include "Velmora/library/MeaningSearch.h"
#include "Velmora/library/SearchSession.h"
#include "Velmora/library/views/SearchLayer.h"
#include "Velmora/library/views/SearchPalette.h"
#include "Velmora/library/views/page/LibraryPage.h"
#include "Velmora/shell/AfterFirstPaint.h"
#include "Velmora/shell/Appearance.h"
#include "Velmora/shell/AppearanceWatcher.h"
#include "Velmora/shell/FieldPastes.h"
#include "Velmora/shell/MainMenu.h"
#include "Velmora/shell/MainWindow.h"
#include "Velmora/shell/MenuCommands.h"
#include "Velmora/shell/OpeningTypeAhead.h"
#include "Velmora/shell/QuitSequence.h"
#include "Velmora/shell/RecoveryCopy.h"
#include "Velmora/shell/RootView.h"
#include "Velmora/shell/ScreenSessions.h"
#include "Velmora/shell/SettingsView.h"
#include "Velmora/shell/SyncScreens.h"
#include "Velmora/shell/TaskComposeInstall.h"
#include "Velmora/shell/TaskScreenInstall.h"
#include "Velmora/shell/ThoughtRenameDialog.h"
#include "Velmora/shell/WindowToolbar.h"
#include "Velmora/shell/updates/AppUpdates.h"
#include "Velmora/shell/updates/ApplicationInfo.h"
#include "Velmora/store/AppStore.h"
#include "Velmora/store/BackupRestore.h"
#include "Velmora/store/CanvasCards.h"
#include "Velmora/store/ContentOpening.h"
#include "Velmora/store/DailyBackups.h"
#include "Velmora/store/DelayedCalls.h"
#include "Velmora/store/EditorFocus.h"
#include "Velmora/store/Exploring.h"
#include "Velmora/store/LatestLibrary.h"
#include "Velmora/store/LeaveCheck.h"
#include "Velmora/store/LibraryOpening.h"
#include "Velmora/store/ManualConnections.h"
#include "Velmora/store/NavigationHistory.h"
#include "Velmora/store/NewThought.h"
#include "Velmora/store/PageBrowsing.h"
#include "Velmora/store/PreferenceKeys.h"
#include "Velmora/store/Preferences.h"
#include "Velmora/store/SearchResultOpening.h"
#include "Velmora/store/SidebarPinning.h"
#include "Velmora/store/StorageRecovery.h"
#include "Velmora/store/StoreBrowsing.h"
#include "Velmora/store/StoreNeighbours.h"
#include "Velmora/store/TaskOperations.h"
#include "Velmora/store/TrashOpening.h"
#include "Velmora/store/WorkspaceAvailability.h"
#include "Velmora/store/WorkspaceOpening.h"
#include "Velmora/store/WorkspaceTrash.h"
#include "Velmora/store/WritingTrash.h"
#include "Velmora/store/views/StoreDialogs.h"
#include "Velmora/sync/AccountBrowser.h"
#include "Velmora/sync/KeychainSyncCredentialStore.h"
#include "Velmora/sync/SyncCaptureCache.h"
#include "Velmora/sync/SyncController.h"
#include "Velmora/tasks/TaskListSession.h"
#include "Velmora/tasks/views/compose/TaskComposeExtensions.h"
#include "core/foundation/PrivateFiles.h"

#include "core/storage/FreeHeap.h"
#include "core/storage/LibraryDisk.h"

#include <QAction>
#include <QApplication>
#include <QDBusConnection>
#include <QDebug>
#include <QDesktopServices>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>

#include <utility>

namespace velmora {

namespace {
// Off unless asked for ("velmora.startup.info=true" in QT_LOGGING_RULES);
// start-up measurements read it.
Q_LOGGING_CATEGORY(startupLog, "velmora.startup", QtWarningMsg)
// What the window shows ("velmora.window.info=true").
Q_LOGGING_CATEGORY(appearanceLog, "velmora.window", QtWarningMsg)

} // namespace

// The quit sequence's view of this application.
class ShellApplication::Steps final : public QuitSteps {
public:
  explicit Steps(ShellApplication& shell) : shell_(shell) {}

  void commitForLeaving(std::function<void(bool)> answered) override {
    // A close or quit asked for while the workspace question is open is refused.
    if (shell_.askingToLeave_) {
      answered(false);
      return;
    }
    // The focused view gives up the keyboard first, ending its editing.
    if (QWidget* focus = QApplication::focusWidget()) {
      focused_ = focus;
      focus->clearFocus();
    }
    shell_.store_->commitOpenEditors();
    // A termination signal or logout can't wait for an answer: a gathered
    // workspace stays in the library as it is, to be asked about next time.
    if (shell_.terminating_) {
      answered(true);
      return;
    }
    awaitingAnswer_ = std::move(answered);
    shell_.askToLeave([this](bool leave) {
      std::function<void(bool)> waiting = std::exchange(awaitingAnswer_, nullptr);
      if (!waiting) return;
      // The keyboard went wherever the closed question left it; the view the
      // user left takes it back.
      if (!leave)
        if (QWidget* focus = QApplication::focusWidget(); focus && focus != focused_) focus->clearFocus();
      waiting(leave);
    });
  }
  // The question this commit waited on was closed unanswered by a
  // termination: leaving goes on, the gathered workspace kept as it is.
  void leaveUnanswered() {
    if (std::function<void(bool)> answered = std::exchange(awaitingAnswer_, nullptr)) answered(true);
  }
  Pending<bool> finishPendingSave() override { return shell_.store_->saving().finishPendingSave(); }
  void stopBackgroundWork() override {
    stopped_ = true;
    shell_.store_->transactions().stopSettling();
    shell_.store_->editors().holdShowing(true);
    if (shell_.reminders_) shell_.reminders_->hold();
    shell_.localSearch_->stopPreparing();
  }
  void resumeBackgroundWork() override {
    if (!std::exchange(stopped_, false)) return;
    shell_.store_->transactions().settleReferences();
    shell_.store_->editors().holdShowing(false);
    if (shell_.reminders_) shell_.reminders_->release();
    shell_.localSearch_->prepare(shell_.store_->archive().collection, shell_.store_->revisions().canvasWriting);
  }
  Pending<void> suspendSync() override { return shell_.sync_ ? shell_.sync_->suspendForTermination() : fulfilled(); }
  // The budget is the controller's own (0.4 s on the monotonic clock).
  Pending<void> sendBeforeTermination(std::chrono::milliseconds) override {
    return shell_.sync_ ? shell_.sync_->sendBeforeTermination() : fulfilled();
  }
  void resumePolling() override {
    if (shell_.sync_) shell_.sync_->resumePolling();
  }
  Pending<void> awaitReminderSynchronization() override {
    return shell_.reminders_ ? shell_.reminders_->whenIdle() : fulfilled();
  }
  // Open editors record their reading positions as part of the store's
  // save snapshot.
  void captureReadingPositions() override {}
  bool needsSave() const override { return shell_.store_->saving().needsSave(); }
  Pending<void> finishPreferences() override {
    if (shell_.window_) shell_.window_->saveGeometryNow();
    return shell_.preferences_->flush();
  }
  // Where the keyboard was when the close began, once it went through.
  QWidget* keyboardLeft() { return std::exchange(focused_, nullptr); }
  void restoreAfterCancel() override {
    // An update that was installing is ready again, to be tried once more.
    if (AppUpdates* updates = shell_.updates_.get(); updates && updates->phase().is(AppUpdatePhase::Kind::installing))
      updates->driver().restoreReadyAfterCancelledTermination();
    // Refused while the workspace question is open: its answer gives the
    // keyboard back.
    if (shell_.askingToLeave_) return;
    if (focused_ && focused_->isVisible() && !QApplication::focusWidget()) focused_->setFocus();
    focused_.clear();
  }

private:
  ShellApplication& shell_;
  QPointer<QWidget> focused_;
  // A close's or a quit's commit waiting on the workspace question.
  std::function<void(bool)> awaitingAnswer_;
  bool stopped_ = false;
};

// The store's neighbours in this program: the parts that exist so far replace
// their do-nothing defaults here.
class ShellApplication::Neighbours final : public StoreNeighbours {
public:
  Neighbours(ShellApplication& shell, LibraryDisk& disk, DelayedCalls& delays, ModelServiceSetup model)
      : shell_(shell),
        delays_(delays),
        backups_(disk, delays),
        content_(shell),
        activity_(zone_),
        notion_(disk, delays),
        endpoint_(model.endpoint.value_or(ModelEndpoint::openAI())),
        credentials_(model.credentials ? *model.credentials : keychain_) {
    sessions_.canvas.measurements = &canvas_;
  }
  // The save preparation expires the activity ledger once a day, then
  // captures the library and the ledger into their replicas.
  std::unique_ptr<SyncCaptureSeam> makeSyncCapture() override {
    return std::make_unique<ActivityExpiryCapture>(std::make_unique<SyncCaptureCache>(), shell_.clock_, zone_);
  }
  // The task list's model, reading days in the process's zone and locale.
  std::unique_ptr<TaskListSeam> makeTaskListSession() override {
    return made(sessions_.tasks, std::make_unique<TaskListSession>(
                                     DateEnvironment{&shell_.clock_, QString(), QLocale::system()}, delays_));
  }
  // The search palette's state, kept with back and forward places.
  std::unique_ptr<SearchSessionSeam> makeSearchSession() override {
    return made(sessions_.search, std::make_unique<SearchSession>());
  }
  // The Library page's state, kept with back and forward places.
  std::unique_ptr<LibraryPageSeam> makeLibrarySession() override {
    return made(sessions_.library, std::make_unique<LibrarySession>());
  }
  // The history screen's session, reaching Back and Forward through the
  // shell once the store exists.
  std::unique_ptr<HistoryBrowserSeam> makeHistorySession() override {
    auto session = std::make_unique<ActivitySession>(shell_.clock_, zone_, *shell_.localSearch_);
    session->setOpening([&shell = shell_] { return shell.openingContext(); });
    return made(sessions_.history, std::move(session));
  }
  BackupSeam& backups() override { return backups_; }
  BrowsingSeam& browsing() override { return browsing_; }
  ContentOperationsSeam& contentOperations() override { return content_; }
  QObject* handOffTypedKeys(AppStore& store, OpeningTypeAhead::Keys& keys) {
    return content_.handOffTypedKeys(store, keys);
  }
  ActivitySeam& activity() override { return activity_; }
  NotionImportSeam& notionImport() override { return notion_; }
  // The card sizes the canvases measure.
  CanvasSeam& canvas() override { return canvas_; }
  // The model service over the network, its key in the keyring; the store
  // passes a loader only in tests that supply the key themselves.
  std::unique_ptr<IntelligenceSeam> makeIntelligence(AppStore& store, CredentialLoader loader) override {
    return made(
        sessions_.canvas.intelligence,
        std::make_unique<Intelligence>(
            IntelligenceEnvironment{
                std::make_unique<StoreIntelligenceHost>(store), transport_, endpoint_, credentials_, delays_, {}},
            std::move(loader)));
  }
  // Related writing for the shown canvas, asked of the model service.
  std::unique_ptr<WorkspaceDiscoverySeam> makeWorkspaceDiscovery(AppStore& store,
                                                                 std::chrono::milliseconds delay) override {
    return made(sessions_.canvas.discovery, makeStoreWorkspaceDiscovery(store, sessions_.canvas.intelligence, delay));
  }
  // The import sheet's attachment copies and commits.
  TaskQueue& importWork() { return importWork_; }
  LinkServices& links() override { return links_; }
  // What the store made last, by type (the store holds them by their seams).
  const ScreenSessions& sessions() const { return sessions_; }

private:
  // Notes the object the store is about to own, then hands it over.
  template <typename Made>
  static std::unique_ptr<Made> made(Made*& noted, std::unique_ptr<Made> object) {
    noted = object.get();
    return object;
  }

  // Links from the writing that leave the application: web addresses open
  // in the desktop's browser, imported files show in its file manager.
  class DesktopLinks final : public LinkServices {
  public:
    void openExternally(const QUrl& url) override { QDesktopServices::openUrl(url); }
    void reveal(const QString& file) override { revealInFileManager(file); }
  };

  // The store's own workspace rules, and opening writing on the store's
  // behalf (internal links, restores).
  class Content final : public StoreContentOperations {
  public:
    explicit Content(ShellApplication& shell) : shell_(shell) {}
    void open(AppStore& store, const ContentRef& ref, OpenRequest request) override {
      if (std::optional<OpeningContext> context = shell_.openingContext()) velmora::open(store, *context, ref, request);
    }
    // Keys typed before a new thought's editor exists go to it once it does.
    void beginWritingCreation(AppStore& store, const ContentRef& ref) override {
      prepareWritingCreation(store);
      QWidget* window = shell_.window();
      if (!window || store.interface().showSearch || store.interface().showSettings) return;
      handoffs_.begin(store, window, ref);
    }
    void cancelWritingCreation(AppStore&) override { handoffs_.cancel(); }
    // Keys typed while the library opened, for the writing the window shows;
    // none when it shows a page or a canvas (the keys are left to it).
    QObject* handOffTypedKeys(AppStore& store, OpeningTypeAhead::Keys& keys) {
      const AppSession& session = store.archive().session;
      const InterfaceState& ui = store.interface();
      QWidget* window = shell_.window();
      if (!window || session.onCanvas || !session.focused || ui.showSearch || ui.showSettings || ui.showTrash ||
          ui.browserDestination || ui.browsingTasks)
        return nullptr;
      return handoffs_.begin(store, window, *session.focused, std::exchange(keys, {}));
    }
    void endCanvasEditing(AppStore& store) override {
      QWidget* window = shell_.window();
      if (!window) return;
      auto* editor = qobject_cast<BlockTextView*>(window->focusWidget());
      if (editor && editor->owner() && &editor->owner()->store() == &store) editor->clearFocus();
    }

  private:
    ShellApplication& shell_;
    WritingCreationHandoffs handoffs_;
  };

  // The pages the menu and the sidebar switch to, with the Back stack and
  // the leave check; renaming asks in a dialog over the window.
  class Browsing final : public StoreBrowsing {
  public:
    explicit Browsing(ShellApplication& shell) : shell_(shell) {}
    void browseLibrary(AppStore& store, std::optional<SearchScope> scope) override {
      if (std::optional<OpeningContext> context = shell_.openingContext())
        velmora::browseLibrary(store, *context, scope);
    }
    void browseTasks(AppStore& store, std::optional<QString> workspaceID) override {
      if (std::optional<OpeningContext> context = shell_.openingContext())
        velmora::browseTasks(store, *context, workspaceID);
    }
    void requestRenameThought(AppStore& store, const QString& thoughtID) override {
      velmora::requestRenameThought(store, shell_.window(), thoughtID);
    }

  private:
    ShellApplication& shell_;
  };

  ShellApplication& shell_;
  DelayedCalls& delays_;
  DailyBackups backups_;
  Browsing browsing_{shell_};
  Content content_;
  SystemZone zone_;
  LedgerActivity activity_;
  NotionDescriptionRepair notion_;
  CanvasMeasurements canvas_;
  // Declared before the store that uses them is made, so they outlive it.
  NetworkModelTransport transport_;
  KeychainCredentialStore keychain_;
  ModelEndpoint endpoint_;
  ModelCredentialStore& credentials_;
  TaskQueue importWork_{1};
  DesktopLinks links_;
  ScreenSessions sessions_;
};

// The editor whose text has the keyboard in the active window.
class ShellApplication::WindowFocusProbe final : public FocusProbe {
public:
  std::weak_ptr<FocusableEditor> firstResponderEditor() const override {
    if (auto* view = qobject_cast<BlockTextView*>(QApplication::focusWidget())) return view->focusHandle();
    return {};
  }
};

// What the menu's own commands need of this application.
class ShellApplication::Menu final : public MenuHost {
public:
  explicit Menu(ShellApplication& shell) : shell_(shell) {}
  AppStore* store() const override { return shell_.store_.get(); }
  QMainWindow* window() const override { return shell_.window_.get(); }
  const NavigationHistory* navigation() const override { return shell_.navigation_.get(); }
  AppUpdates* updates() const override { return shell_.updates_.get(); }
  void bringForward() override { shell_.bringForward(); }
  void openSettings(std::optional<SettingsPage> page) override { shell_.openSettings(page); }
  void showSearch() override {
    if (shell_.editorFocus_) shell_.editorFocus_->setShowSearch(true);
  }
  void newThought() override {
    if (std::optional<OpeningContext> context = shell_.openingContext()) velmora::newThought(*shell_.store_, *context);
  }
  void traverse(bool forward) override {
    if (!shell_.store_ || !shell_.navigation_) return;
    traverseNavigation(*shell_.store_, *shell_.navigation_, forward, shell_.leaveCheck(), shell_.editorFocus_.get());
  }
  void explore(const ContentRef& ref) override {
    if (std::optional<OpeningContext> context = shell_.openingContext())
      velmora::explore(*shell_.store_, *context, ref);
  }
  void requestTrashWorkspace(const QString& workspaceID) override {
    if (shell_.store_) velmora::requestTrashWorkspace(*shell_.store_, *shell_.removalPresenter_, workspaceID);
  }
  void requestTrashWriting(const ContentRef& ref) override {
    if (shell_.store_) velmora::requestTrashWriting(*shell_.store_, *shell_.removalPresenter_, ref);
  }
  void quit() override { shell_.requestQuit(); }

private:
  ShellApplication& shell_;
};

namespace {

// The preferences name the library, the account and what was last open: the
// user's alone. QSettings keeps the mode of a file that exists, so the file
// is made (or closed to others) before it is first written.
std::unique_ptr<Preferences> privatePreferences() {
  const QString fileName = QSettings().fileName();
  const QString folder = QFileInfo(fileName).absolutePath();
  if (PrivateFiles::makeFolders(folder)) {
    PrivateFiles::closeToOthers(folder);
    [[maybe_unused]] const auto prepared = PrivateFiles::prepareFile(fileName);
  }
  // Qt's file dialogs keep the folders a person chose (a backup restored
  // from, say) in the toolkit's own settings file; it is kept private too.
  [[maybe_unused]] const auto toolkit =
      PrivateFiles::prepareFile(QSettings(QSettings::UserScope, QStringLiteral("QtProject")).fileName());
  return std::make_unique<Preferences>(fileName);
}

} // namespace

ShellApplication::ShellApplication(ShellEnvironment environment, std::optional<QString> libraryFolder, QObject* parent)
    : QObject(parent),
      libraryFolder_(std::move(libraryFolder)),
      preferences_(privatePreferences()),
      clock_(environment.clock),
      delays_(environment.delays),
      scripts_(std::make_unique<ScriptThread>()),
      codeSyntax_(std::make_unique<CodeSyntaxEngine>(*scripts_, CodeSyntaxEngine::ScriptSource::program())),
      equationTypesetter_(std::make_unique<EquationTypesetter>(*scripts_, EquationTypesetter::ScriptSource::program())),
      equations_(std::make_unique<WritingEquationRenderer>(*equationTypesetter_)),
      disk_(std::make_unique<LibraryDisk>()),
      latest_(std::make_shared<LatestLibrary>()),
      neighbours_(std::make_unique<Neighbours>(*this, *disk_, delays_, environment.model)),
      localSearch_(std::make_unique<LocalSearchIndex>()),
      meaningSearch_(std::make_unique<ModelMeaningSearch>([this] { return sessions().canvas.intelligence; })),
      focusProbe_(std::make_unique<WindowFocusProbe>()),
      restorePresenter_(std::make_unique<DialogRestorePresenter>()),
      keepWorkspacePresenter_(std::make_unique<DialogKeepWorkspacePresenter>()),
      removalPresenter_(std::make_unique<DialogRemovalAlertPresenter>()),
      clearHistoryPresenter_(std::make_unique<DialogClearHistoryPresenter>()),
      menuHost_(std::make_unique<Menu>(*this)),
      steps_(std::make_unique<Steps>(*this)) {
  syncSetup_ = std::move(environment.sync);
  fetchLinkPreviews_ = environment.fetchLinkPreviews;
  fetchPrivateLinkPreviews_ = environment.fetchPrivateLinkPreviews;
  endEventLoop_ = std::move(environment.endEventLoop);
  accountCallbacks_ = std::make_unique<AccountCallbacks>();
  // Reminder notifications follow the update settings on General.
  settingsSections_.add(SettingsPage::general,
                        [this](const SettingsSectionContext& context, QWidget* host) -> QWidget* {
                          if (!reminders_) return nullptr;
                          return new ReminderSettingsSection(*reminders_, context.appearance, host);
                        });
  // The activity history leads the Library settings page; its notice is
  // the history exchange's, while the application syncs.
  settingsSections_.add(SettingsPage::library, [this](const SettingsSectionContext& context, QWidget* host) {
    return new ActivitySettingsSection(context.store, *clearHistoryPresenter_, context.appearance,
                                       sync_ ? activitySync_.get() : nullptr, host);
  });
  quit_ = new QuitSequence(
      *steps_,
      [this](bool terminate) {
        if (terminate)
          endProcess();
        else if (terminating_)
          keepUnsavedAndEnd();
        noteEnding();
      },
      this);
}

ShellApplication::~ShellApplication() {
  // The menu, widgets, then what works on the store, go before the store; an
  // abandoned reading must end before the disk it reads through goes.
  delete menu_;
  // Widgets, then what works on the store, go before the store; an abandoned
  // reading must end before the disk it reads through goes.
  canvasPopovers_.reset();
  window_.reset();
  updates_.reset();
  storageRecovery_.reset();
  backupRestore_.reset();
  editorFocus_.reset();
  navigation_.reset();
  if (store_) store_->setReminders(nullptr);
  reminders_.reset();
  reminderHost_.reset();
  notifications_.reset();
  store_.reset();
  abandonOpening();
  waitForOpening();
}

void ShellApplication::abandonOpening() {
  if (store_) return;
  openingAbandoned_ = true;
  openingReads_.request_stop();
}

bool ShellApplication::quitting() const {
  return quit_->running();
}

bool ShellApplication::ending() const {
  return ended_ || keepingUnsaved_ || quit_->running();
}

void ShellApplication::noteEnding() {
  if (ending() == endingTold_) return;
  endingTold_ = ending();
  Q_EMIT endingChanged(endingTold_);
}

void ShellApplication::start() {
  // The library is read while the window is made; the opening goes on once
  // the window is there.
  Pending<LibraryOpening> reading =
      LibraryOpening::readInBackground(libraryFolder_, *disk_, clock_, openingReads_.get_token());
  waitForOpening_ = [reading]() mutable { reading.waitForFinished(); };

  appearanceWatcher_ = new AppearanceWatcher(true, this);
  appearance_ = appearanceWatcher_->current();
  connect(appearanceWatcher_, &AppearanceWatcher::changed, this, &ShellApplication::changeAppearance);
  window_ = std::make_unique<MainWindow>(*preferences_, appearance_.appearance, delays_);
  // Its controls, and the pop-ups opened from them, follow these.
  setControlAccessibility(*window_, {appearance_.increasedContrast, appearance_.reduceMotion});
  window_->setCloseHandler([this] { return requestClose(); });
  // Before the library opens every item of the application's own commands
  // is disabled; quitting, hiding and closing work.
  menu_ = new MainMenu(*menuHost_, this);
  menu_->rebuild();
  // No field's paste waits on another program.
  new FieldPastes(this);
  // The screens of sync and tasks, mounted like every other: the root view
  // made once the library opens makes them.
  installSyncScreens(*this);
  installTaskScreen(*this, taskComposeExtensions());
  installTaskCompose(*this);
  window_->show();
  window_->raise();
  window_->activateWindow();
  // What is typed before the library is open waits for it.
  typeAhead_ = new OpeningTypeAhead(window_.get());

  // The opening comes from the event loop, even after a read that finished
  // while the window was made.
  reading.then(this, [this](LibraryOpening opening) {
    if (openingAbandoned_ || opening.abandoned) return;
    finishOpening(std::move(opening));
  });
}

void ShellApplication::carryOutTypeAhead() {
  if (!typeAhead_) return;
  OpeningTypeAhead::Steps steps;
  steps.isNewThought = [this](const QKeyEvent& key) {
    const QAction* item = menu_->action(MenuCommand::newThought);
    return item && item->shortcuts().contains(QKeySequence(key.keyCombination()));
  };
  steps.newThought = [this] {
    if (!store_ || store_->readOnly()) return false;
    const std::optional<ContentRef> before = store_->archive().session.focused;
    if (std::optional<OpeningContext> context = openingContext()) newThought(*store_, *context);
    return store_->archive().session.focused != before;
  };
  steps.handOff = [this](OpeningTypeAhead::Keys& keys) -> QObject* {
    return store_ ? neighbours_->handOffTypedKeys(*store_, keys) : nullptr;
  };
  typeAhead_->carryOutOnceTheKeyboardMoves(std::move(steps));
}

void ShellApplication::configureSync() {
  activitySync_ = std::make_unique<ActivitySyncController>(*store_);
  std::shared_ptr<SyncCredentialStore> credentials = syncSetup_.credentials;
  if (!credentials) credentials = std::make_shared<KeychainSyncCredentialStore>();
  sync_ = std::make_unique<SyncController>(
      SyncController::Environment{*store_,
                                  *disk_,
                                  delays_,
                                  std::move(credentials),
                                  syncSetup_.endpoint.value_or(SyncServiceEndpoint::velmora()),
                                  {}});
  sync_->setHistoryExchange(activitySync_.get());
  // Never a keychain prompt at start-up: a locked keyring waits for the user.
  sync_->restore(false);
}

AccountBrowser ShellApplication::accountBrowser() const {
  return AccountBrowser::system(*accountCallbacks_);
}

void ShellApplication::deliverSignInCallback(const QUrl& url) {
  bringForward();
  accountCallbacks_->deliver(url);
}

void ShellApplication::configureReminders() {
  const auto now = [this] { return clock_.now(); };
  notifications_ = std::make_unique<DesktopNotifications>(QDBusConnection::sessionBus(), now);
  reminderHost_ = std::make_unique<StoreReminderHost>(*store_);
  reminders_ = std::make_unique<ReminderScheduler>(*reminderHost_, *notifications_, now);
  reminders_->setOpenWriting([this](const QString& blockID) {
    if (!store_) return;
    bringForward();
    if (std::optional<OpeningContext> context = openingContext()) openReminderWriting(*store_, *context, blockID);
  });
  connect(notifications_.get(), &DesktopNotifications::clicked, reminders_.get(), &ReminderScheduler::openClicked);
  store_->setReminders(reminders_.get());

  // A moved clock, a wake or the program's return may have made reminders
  // due or changed what the desktop holds.
  if (!timeEvents_) {
    timeEvents_ = new SystemTimeEvents(QDBusConnection::systemBus(), now, this);
    if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
      connect(application, &QGuiApplication::applicationStateChanged, timeEvents_, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive) timeEvents_->noteActivated();
      });
  }
  connect(timeEvents_, &SystemTimeEvents::timeChanged, reminders_.get(), [this] {
    notifications_->rearm();
    reminders_->refresh();
    // Date chips read the clock again too.
    if (window_)
      for (BlockTextView* view : window_->findChildren<BlockTextView*>()) view->refreshDates();
  });
}

void ShellApplication::finishOpening(LibraryOpening opening) {
  // An opening error gives a read-only store with its storage error; the
  // shell goes on the same way.
  StoreEnvironment environment{*disk_, *preferences_, clock_, delays_, *neighbours_, latest_};
  store_ = AppStore::create(environment, std::move(opening));
  if (!spelling_)
    spelling_ = std::make_unique<SharedSpelling>([] { return systemSpellChecker(QLocale::system().name()); });
  store_->setSpelling(spelling_.get());
  if (fetchLinkPreviews_) LinkPreviews::install(*store_, fetchPrivateLinkPreviews_);
  navigation_ = std::make_unique<NavigationHistory>();
  editorFocus_ = std::make_unique<EditorFocusMemory>(*store_, *focusProbe_);
  backupRestore_ = std::make_unique<BackupRestoreController>(*store_, *disk_, *restorePresenter_, navigation_.get());
  storageRecovery_ = std::make_unique<StorageRecoveryController>(*store_);
  configureSync();
  configureReminders();
  if (window_) {
    rootView_ = new RootView(*store_, appearance_, sessions());
    connectRootView();
    window_->showContent(rootView_);
    menu_->observe(*store_);
    // Before the menus are made, so "Check for Updates…" is among them at once.
    createUpdates();
    menu_->rebuild();
    // A library saved over the canvas starts with no text view focused.
    if (store_->archive().session.onCanvas) {
      if (QWidget* focus = QApplication::focusWidget()) focus->clearFocus();
    }
    if (updates_) updates_->start();
    carryOutTypeAhead();
  }
  // The reminders' first pass reads every block of the library on this
  // thread: it waits until the window has shown the root view.
  QPointer<ReminderScheduler> scheduler = reminders_.get();
  const auto synchronizeReminders = [scheduler] {
    if (scheduler) scheduler->synchronize(false);
  };
  if (window_) {
    qCInfo(startupLog, "root view shown");
    auto* painted = new AfterFirstPaint(window_.get(), std::chrono::seconds(2));
    painted->add([] { qCInfo(startupLog, "root view painted"); });
    // Keys typed before the page took the keyboard land by then at the latest.
    painted->add([this] {
      if (typeAhead_) typeAhead_->carryOut();
    });
    painted->add([this] { Q_EMIT rootViewPainted(); });
    painted->add(synchronizeReminders);
    // The search catalogue is made now, off this thread, not when the first
    // query is typed.
    // (Not when a quit came first: it stopped that work.) In a large
    // library its build ends after the trim below, and the threads that
    // made it leave their working copies' pages in their arenas (55–80 MB
    // at a million blocks): those go back once it is whole, on the import
    // queue, so that a search typed meanwhile does not wait for the trim
    // (≈ 0.2 s at a million blocks). The search worker ends before the
    // import queue does, so the queue is there when it asks.
    painted->add([this] {
      if (!quitting())
        localSearch_->prepare(store_->archive().collection, store_->revisions().canvasWriting,
                              [&work = importWork()] { work.post([] { returnFreeHeap(); }); });
    });
    painted->add([this] { returnTheOpeningsFreedMemory(); });
  } else {
    QMetaObject::invokeMethod(reminders_.get(), synchronizeReminders, Qt::QueuedConnection);
  }
  tellOfRecoveryCopies();
  tidyInterruptedImports();
  Q_EMIT opened();
}

void ShellApplication::returnTheOpeningsFreedMemory() {
  // The passes that follow the first paint (reminders, settled references,
  // the first thought's scripts) build and drop their working copies within
  // a second or so; the allocator keeps those pages unless asked. Asked off
  // the GUI thread: the trim walks every arena. The import queue is idle at
  // start, and an import chosen this early only waits a few milliseconds.
  freedMemoryTrim_ = delays_.after(std::chrono::seconds(2), [this] { importWork().post([] { returnFreeHeap(); }); });
  // The read's large blocks went back as it ended; from now on they stay in
  // the heap (see keepLargeBlocksInTheHeap). Off the GUI thread: changing
  // the allocator's policy first tidies the main arena.
  importWork().post([] { keepLargeBlocksInTheHeap(); });
}

TaskQueue& ShellApplication::importWork() const {
  return neighbours_->importWork();
}

StoreNeighbours& ShellApplication::neighbours() const {
  return *neighbours_;
}

ScreenSessions ShellApplication::sessions() const {
  return store_ ? neighbours_->sessions() : ScreenSessions{};
}

void ShellApplication::tidyInterruptedImports() {
  // Only a library read whole says which imports finished.
  if (store_->readOnly()) return;
  // On the imports' own queue: before any commit of this run can note itself.
  // An import that never finished added nothing: the user is told, or they
  // would look for pages that aren't there.
  importWork().post([file = store_->file(), library = store_->archive(), self = QPointer<ShellApplication>(this)] {
    const QStringList tidied = interruptedImports::tidy(file, library);
    for (const QString& batch : tidied)
      qCInfo(startupLog).noquote() << "removed what an interrupted import left:" << batch;
    if (tidied.isEmpty() || !self) return;
    QMetaObject::invokeMethod(
        self.get(),
        [self] {
          if (!self || !self->store_) return;
          self->store_->updateInterface(
              [](InterfaceState& ui) { ui.notice = interruptedImports::notFinishedNotice(); });
        },
        Qt::QueuedConnection);
  });
}

void ShellApplication::tellOfRecoveryCopies() {
  std::optional<Timestamp> told;
  if (const QVariant stored = preferences_->value(preferenceKeys::recoveryCopiesToldUntil); stored.isValid())
    told = Timestamp{stored.toDouble()};
  findRecoveryCopiesInBackground(
      recoveryCopyFolders(store_->file()), told, this, [this](const std::vector<FoundRecoveryCopy>& found) {
        if (found.empty() || !store_) return;
        preferences_->setValue(preferenceKeys::recoveryCopiesToldUntil, found.front().written.seconds);
        const QString notice = recoveryCopiesNotice(found);
        const QString folder = QFileInfo(found.front().path).absolutePath();
        qCInfo(startupLog).noquote() << "recovery copies told:" << found.front().path;
        store_->updateInterface([&](InterfaceState& ui) {
          ui.notice = notice;
          ui.folderOffer = FolderOffer{notice, folder};
        });
      });
}

void ShellApplication::createUpdates() {
  if (updates_) return;
  AppUpdatesEnvironment environment;
  environment.checker.info = applicationInfo();
  environment.checker.cacheFolder =
      QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/updates");
  environment.checker.programFolder = QCoreApplication::applicationDirPath();
  environment.checker.programPath = QCoreApplication::applicationFilePath();
  environment.checker.preferences = preferences_.get();
  environment.checker.clock = &clock_;
  environment.dialogParent = window_.get();
  updates_ = AppUpdates::make(std::move(environment));
  if (!updates_) return;
  updates_->updater().requestTermination = [this] { requestQuit(); };
  if (rootView_) {
    rootView_->toolbar()->setUpdates(updates_.get());
    rootView_->librarySidebar()->setUpdates(updates_.get());
  }
}

void ShellApplication::openSettings(std::optional<SettingsPage> page) {
  if (!store_ || !editorFocus_ || !navigation_) return;
  velmora::openSettings(*store_, *editorFocus_, *navigation_, page);
}

void ShellApplication::changeAppearance(AppearanceSettings appearance) {
  appearance_ = appearance;
  qCInfo(appearanceLog, "window follows the desktop: %s, %s, %s",
         appearance_.appearance == Appearance::dark ? "dark" : "light",
         appearance_.increasedContrast ? "increased contrast" : "standard contrast",
         appearance_.reduceMotion ? "reduced motion" : "full motion");
  if (!window_) return;
  // Before the library has opened too: the root view made then reads these
  // from the window.
  setControlAccessibility(*window_, {appearance_.increasedContrast, appearance_.reduceMotion});
  if (!rootView_) return;
  // The root view keeps no state of its own, so a new one in the new look
  // shows exactly what the old one did.
  rootView_ = new RootView(*store_, appearance_, sessions());
  connectRootView();
  window_->showContent(rootView_);
}

std::optional<OpeningContext> ShellApplication::openingContext() {
  if (!store_ || !navigation_) return std::nullopt;
  return OpeningContext{*navigation_, leaveCheck()};
}

void ShellApplication::askToLeave(std::function<void(bool leave)> answered) {
  if (!store_) {
    answered(false);
    return;
  }
  if (askingToLeave_) {
    // Asked for from outside the window (a reminder clicked on the desktop):
    // it waits for the open question's answer, the latest in place of any
    // earlier one.
    if (std::function<void(bool)> earlier = std::exchange(waitingToLeave_, std::move(answered))) earlier(false);
    return;
  }
  askingToLeave_ = true;
  ensureCanLeave(*store_, *keepWorkspacePresenter_, [this, answered = std::move(answered)](bool leave) {
    askingToLeave_ = false;
    answered(leave);
    // Then what waited is checked itself; a program that is ending drops it.
    if (std::function<void(bool)> waiting = std::exchange(waitingToLeave_, {})) {
      if (terminating_ || ending())
        waiting(false);
      else
        askToLeave(std::move(waiting));
    }
  });
}

LeaveCheck ShellApplication::leaveCheck() {
  return [this](std::function<void()> leave) {
    askToLeave([leave = std::move(leave)](bool may) {
      if (may) leave();
    });
  };
}

LibraryPageActions ShellApplication::libraryPageActions() {
  LibraryPageActions actions;
  actions.open = [this](const SearchMatch& result) {
    if (std::optional<OpeningContext> context = openingContext()) openSearchResult(*store_, *context, result);
  };
  actions.newThought = [this] {
    if (std::optional<OpeningContext> context = openingContext()) newThought(*store_, *context);
  };
  actions.renameThought = [this](const QString& thoughtID) {
    store_->neighbours().browsing().requestRenameThought(*store_, thoughtID);
  };
  actions.explore = [this](const ContentRef& ref) {
    if (std::optional<OpeningContext> context = openingContext()) velmora::explore(*store_, *context, ref);
  };
  actions.startWorkspace = [this](const ContentRef& ref) {
    if (std::optional<OpeningContext> context = openingContext()) velmora::startWorkspace(*store_, *context, ref);
  };
  actions.trashWriting = [this](const ContentRef& ref) {
    velmora::requestTrashWriting(*store_, *removalPresenter_, ref);
  };
  actions.togglePin = [this](const QString& workspaceID) { toggleWorkspacePin(*store_, workspaceID); };
  actions.trashWorkspace = [this](const QString& workspaceID) {
    velmora::requestTrashWorkspace(*store_, *removalPresenter_, workspaceID);
  };
  return actions;
}

void ShellApplication::connectRootView() {
  rootView_->setCodeHighlighting(codeSyntax_.get(), &delays_);
  rootView_->setEquations(equations_.get());
  rootView_->setStartWriting([this] {
    if (std::optional<OpeningContext> context = openingContext()) newThought(*store_, *context);
  });
  rootView_->setSidebarActions({
      .newThought =
          [this] {
            if (std::optional<OpeningContext> context = openingContext()) newThought(*store_, *context);
          },
      .openTrash =
          [this] {
            if (store_ && navigation_) velmora::openTrash(*store_, *navigation_);
          },
      .openSettings = [this] { openSettings(std::nullopt); },
      .search =
          [this] {
            if (editorFocus_) editorFocus_->setShowSearch(true);
          },
      .browseTasks = [this] { store_->neighbours().browsing().browseTasks(*store_, std::nullopt); },
      .browseLibrary = [this] { store_->neighbours().browsing().browseLibrary(*store_, std::nullopt); },
      .browseHistory = [this] { store_->neighbours().browsing().browseHistory(*store_); },
      .openWorkspace =
          [this](const QString& workspaceID) {
            if (std::optional<OpeningContext> context = openingContext()) openWorkspace(*store_, *context, workspaceID);
          },
      .openThought =
          [this](const QString& thoughtID) {
            if (std::optional<OpeningContext> context = openingContext())
              velmora::open(*store_, *context, ContentRef::thought(thoughtID),
                            OpenRequest{false, true, EditorFocusIntent::reading});
          },
      .renameThought =
          [this](const QString& thoughtID) {
            store_->neighbours().browsing().requestRenameThought(*store_, thoughtID);
          },
      .explore =
          [this](const ContentRef& ref) {
            if (std::optional<OpeningContext> context = openingContext()) velmora::explore(*store_, *context, ref);
          },
      .startWorkspace =
          [this](const ContentRef& ref) {
            if (std::optional<OpeningContext> context = openingContext())
              velmora::startWorkspace(*store_, *context, ref);
          },
      .trashWriting =
          [this](const ContentRef& ref) {
            if (store_) velmora::requestTrashWriting(*store_, *removalPresenter_, ref);
          },
      .trashWorkspace =
          [this](const QString& workspaceID) {
            if (store_) velmora::requestTrashWorkspace(*store_, *removalPresenter_, workspaceID);
          },
  });
  const ScreenSessions screens = sessions();
  if (SearchSession* session = screens.search) {
    // Closed by Escape, its button or a click beside it, the palette gives
    // the keyboard back to the editor that had it.
    const auto dismiss = [this] {
      if (editorFocus_) editorFocus_->setShowSearch(false);
    };
    rootView_->searchLayer()->setDismiss(dismiss);
    rootView_->setSearchContent([this, session, dismiss, view = QPointer<RootView>(rootView_)] {
      auto* palette =
          new SearchPalette(*store_, *session, *localSearch_, *meaningSearch_, delays_, appearance_.appearance);
      palette->setOpen([this](const SearchMatch& result) {
        if (std::optional<OpeningContext> context = openingContext()) openSearchResult(*store_, *context, result);
      });
      palette->setDismiss(dismiss);
      view->searchLayer()->setContent(palette, palette->field());
    });
  }
  if (LibrarySession* library = screens.library) {
    rootView_->setLibraryPage([this, library](QWidget* parent) {
      auto* page = new LibraryPage(*store_, *library, *localSearch_, appearance_.appearance, parent);
      page->setActions(libraryPageActions());
      return page;
    });
  }
  rootView_->setOpenPassage([this](const QString& blockID, const ContentRef& writing) {
    if (std::optional<OpeningContext> context = openingContext())
      openPassage(*store_, *context, blockID, writing, false, false);
  });
  rootView_->setJumpToHeading([this](const QString& blockID, const ContentRef& writing) {
    if (std::optional<OpeningContext> context = openingContext())
      openPassage(*store_, *context, blockID, writing, true, false);
  });
  rootView_->setExplore([this](const ContentRef& ref) {
    if (std::optional<OpeningContext> context = openingContext()) velmora::explore(*store_, *context, ref);
  });
  rootView_->setOpenWorkspace([this](const QString& workspaceID, std::function<void()> opened) {
    if (std::optional<OpeningContext> context = openingContext())
      openWorkspace(*store_, *context, workspaceID, std::move(opened));
  });
  WindowToolbar* toolbar = rootView_->toolbar();
  toolbar->setNavigation(navigation_.get());
  ToolbarActions actions;
  actions.traverse = [this](bool forward) {
    traverseNavigation(*store_, *navigation_, forward, leaveCheck(), editorFocus_.get());
  };
  actions.openWorkspace = [this](const QString& workspaceID) {
    if (std::optional<OpeningContext> context = openingContext()) openWorkspace(*store_, *context, workspaceID);
  };
  if (std::optional<OpeningContext> context = openingContext())
    canvasPopovers_ =
        std::make_unique<CanvasPopovers>(*store_, *context, std::make_unique<DialogRemovalAlertPresenter>());
  actions.addContent = [this](QWidget* anchor, Appearance appearance) {
    if (canvasPopovers_) canvasPopovers_->toggleContentPicker(anchor, appearance);
  };
  actions.addContentShown = [this] { return canvasPopovers_ && canvasPopovers_->showsContentPicker(); };
  if (canvasPopovers_) {
    connect(canvasPopovers_.get(), &CanvasPopovers::shownChanged, toolbar, &WindowToolbar::refresh);
    connect(canvasPopovers_.get(), &CanvasPopovers::shownChanged, rootView_, [this] {
      if (WorkspaceCanvas* canvas = rootView_->workspaceCanvas()) canvas->popoversChanged();
    });
  }
  actions.newThought = [this] {
    if (std::optional<OpeningContext> context = openingContext()) newThought(*store_, *context, true, std::nullopt);
  };
  actions.startWorkspace = [this](const ContentRef& centre) {
    if (std::optional<OpeningContext> context = openingContext()) startWorkspace(*store_, *context, centre);
  };
  actions.trashWorkspace = [this](const QString& workspaceID) {
    requestTrashWorkspace(*store_, *removalPresenter_, workspaceID);
  };
  actions.focusCanvas = [this] {
    if (WorkspaceCanvas* canvas = rootView_->workspaceCanvas()) canvas->setFocus(Qt::OtherFocusReason);
  };
  actions.explore = [this](const ContentRef& ref) {
    if (std::optional<OpeningContext> context = openingContext()) velmora::explore(*store_, *context, ref);
  };
  actions.openReference = [this](const QString& blockID, const ContentRef& writing) {
    if (std::optional<OpeningContext> context = openingContext())
      openPassage(*store_, *context, blockID, writing, false, false);
  };
  // The tasks screen's "New task": its composer opens with the field focused.
  actions.newTask = [this] {
    TaskListSession* list = sessions().tasks;
    if (!list || !store_->interface().browsingTasks || store_->readOnly()) return;
    list->startComposing();
  };
  toolbar->setActions(std::move(actions));
  rootView_->setCanvasActions(canvasActions());
  toolbar->setUpdates(updates_.get());
  rootView_->librarySidebar()->setUpdates(updates_.get());
  toolbar->refresh();
  rootView_->setStorageRecovery(storageRecovery_.get(), [this](SettingsPage page) { openSettings(page); });
  rootView_->setSettingsView([this](QWidget* parent) {
    SettingsServices services;
    services.backupRestore = backupRestore_.get();
    services.updates = updates_.get();
    services.registry = &settingsSections_;
    services.notionImport.disk = disk_.get();
    services.notionImport.work = &importWork();
    services.notionImport.reveal = revealInFileManager;
    services.notionImport.openWorkspace = [this](const QString& workspaceID) {
      if (std::optional<OpeningContext> context = openingContext())
        velmora::openWorkspace(*store_, *context, workspaceID);
    };
    return new SettingsView(*store_, std::move(services), appearance_, parent);
  });
  Q_EMIT rootViewMade(rootView_);
}

CanvasActions ShellApplication::canvasActions() {
  CanvasActions actions;
  actions.openCard = [this](const ContentRef& ref, std::optional<QString> passageID) {
    if (std::optional<OpeningContext> context = openingContext())
      openWorkspaceThought(*store_, *context, ref, passageID);
  };
  actions.newThought = [this](std::optional<QPointF> at) {
    if (std::optional<OpeningContext> context = openingContext()) newThought(*store_, *context, true, at);
  };
  actions.addContent = [this](QWidget* anchor) {
    if (canvasPopovers_) canvasPopovers_->toggleContentPicker(anchor, appearance_.appearance);
  };
  actions.manageConnections = [this](const ContentRef&, QWidget* anchor) {
    // The connections shown are the selected card's; the card was selected first.
    if (canvasPopovers_) canvasPopovers_->toggleConnections(anchor, appearance_.appearance);
  };
  actions.popoverAnchor = [this]() -> const QWidget* {
    return canvasPopovers_ ? canvasPopovers_->shownAnchor() : nullptr;
  };
  actions.removeConnection = [this](const Connection& connection) {
    std::optional<OpeningContext> context = openingContext();
    if (!context) return;
    ConnectionPrompts prompts{*removalPresenter_, *context};
    requestRemoveConnection(*store_, prompts, connection);
  };
  actions.removeCard = [this](const ContentRef& ref) { removeCard(*store_, *removalPresenter_, ref); };
  actions.trash = [this](const ContentRef& ref) { requestTrashWriting(*store_, *removalPresenter_, ref); };
  return actions;
}

void ShellApplication::requestQuit() {
  if (ended_ || keepingUnsaved_) return;
  // A restore in progress counts as writable: the quit waits for it.
  const bool writable = store_ && (!store_->readOnly() || store_->saving().held());
  // A quit abandons a pending close; the sequence saves itself.
  ++closeGeneration_;
  closing_ = false;
  if (quit_->request(writable) == QuitSequence::Answer::now) {
    abandonOpening();
    endProcess();
  }
  noteEnding();
}

void ShellApplication::requestTermination() {
  if (ended_ || keepingUnsaved_) return;
  terminating_ = true;
  closeLeaveQuestionUnanswered();
  // A quit already under way answers for this one too.
  if (!quit_->running()) requestQuit();
}

void ShellApplication::closeLeaveQuestionUnanswered() {
  if (!askingToLeave_) return;
  askingToLeave_ = false;
  // A presenter that goes closes its question without an answer: the
  // departure that asked never happens, and the next question is asked by
  // a presenter of its own.
  keepWorkspacePresenter_ = std::make_unique<DialogKeepWorkspacePresenter>();
  // Nor does one that waited for its answer.
  if (std::function<void(bool)> waiting = std::exchange(waitingToLeave_, {})) waiting(false);
  steps_->leaveUnanswered();
}

void ShellApplication::keepUnsavedAndEnd() {
  if (ended_ || keepingUnsaved_) return;
  keepingUnsaved_ = true;
  noteEnding();
  writeRecoveryCopy(*disk_, store_->archiveIncludingViewports(), recoveryCopyFolders(store_->file()),
                    recoveryCopyName(clock_.now()), this, [this](std::expected<QString, QString> written) {
                      if (written)
                        qWarning().noquote() << QStringLiteral("Velmora: the library couldn’t be saved; the "
                                                               "unsaved changes were written to %1")
                                                    .arg(*written);
                      else
                        qWarning().noquote() << QStringLiteral("Velmora: the library couldn’t be saved, and no "
                                                               "recovery copy could be written (%1)")
                                                    .arg(written.error());
                      endProcess();
                    });
}

bool ShellApplication::requestClose() {
  if (!store_ || (store_->readOnly() && !store_->saving().held())) return true;
  if (closing_ || quit_->running()) return false;
  // The window closes once the workspace question is answered and the
  // library saved.
  steps_->commitForLeaving([this](bool leave) {
    if (!leave) {
      steps_->restoreAfterCancel();
      return;
    }
    closing_ = true;
    const int generation = ++closeGeneration_;
    store_->saving().finishPendingSave().then(this, [this, generation](bool saved) {
      if (generation != closeGeneration_) return;
      closing_ = false;
      if (saved && window_) {
        window_->keepKeyboardFor(steps_->keyboardLeft());
        window_->approveClose();
      } else
        steps_->restoreAfterCancel();
    });
  });
  return false;
}

void ShellApplication::bringForward() {
  ++closeGeneration_;
  closing_ = false;
  if (window_) window_->bringForward();
}

void ShellApplication::lastChanceSave() {
  if (ended_ || !store_ || store_->readOnly() || !store_->saving().needsSave()) return;
  store_->saving().flush();
}

void ShellApplication::endBeforeExit() {
  lastChanceSave();
  abandonOpening();
  waitForOpening();
  scripts_->stop();
}

void ShellApplication::endProcess() {
  // A chosen update is installed as the program ends, then the new program
  // starts. When installing fails on a quit the user asked for, the program
  // stays, with the update ready to be tried again.
  if (updates_ && updates_->updater().installPending()) {
    std::expected<void, QString> installed = updates_->updater().installOnTermination();
    if (!installed) {
      updates_->installFailed(installed.error());
      if (!terminating_) {
        noteEnding();
        return;
      }
    }
  }
  ended_ = true;
  noteEnding();
  if (window_) window_->saveGeometryNow();
  // Starts the last write; the preferences' destructor waits for it.
  preferences_->flush();
  if (endEventLoop_)
    endEventLoop_();
  else
    QCoreApplication::exit(0);
}

void ShellApplication::openTaskFromList(const QString& blockID) {
  if (!store_) return;
  if (std::optional<OpeningContext> context = openingContext()) velmora::openTaskFromList(*store_, *context, blockID);
}

} // namespace velmora
