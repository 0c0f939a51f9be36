#include "Velmora/shell/ShellApplication.h"

#include "Velmora/activity/ActivityExpiryCapture.h"
#include "Velmora/activity/LedgerActivity.h"
#include "Velmora/activity/SystemZone.h"
#include "Velmora/editor/BlockTextView.h"
#include "Velmora/import/DescriptionRepair.h"
#include "Velmora/shell/Appearance.h"
#include "Velmora/shell/AppearanceWatcher.h"
#include "Velmora/shell/CanvasPopovers.h"
#include "Velmora/editor/WritingCreationFocus.h"
#include "Velmora/editor/BlockEditorCoordinator.h"
#include "Velmora/shell/MainWindow.h"
#include "Velmora/shell/QuitSequence.h"
#include "Velmora/shell/RecoveryCopy.h"
#include "Velmora/shell/RootView.h"
#include "Velmora/shell/StoreDialogs.h"
#include "Velmora/shell/WindowToolbar.h"
#include "Velmora/store/AppStore.h"
#include "Velmora/store/BackupRestore.h"
#include "Velmora/store/ContentOpening.h"
#include "Velmora/store/DailyBackups.h"
#include "Velmora/store/DelayedCalls.h"
#include "Velmora/store/EditorFocus.h"
#include "Velmora/store/LibraryOpening.h"
#include "Velmora/store/NavigationHistory.h"
#include "Velmora/store/NewThought.h"
#include "Velmora/store/StoreNeighbours.h"
#include "Velmora/store/WorkspaceAvailability.h"
#include "Velmora/store/WorkspaceOpening.h"

#include "core/storage/LibraryDisk.h"

#include <QApplication>
#include <QDebug>
#include <QLoggingCategory>
#include <QSettings>

namespace velmora {

namespace {
// Off unless asked for ("velmora.startup.info=true" in QT_LOGGING_RULES);
// start-up measurements read it.
Q_LOGGING_CATEGORY(startupLog, "velmora.startup", QtWarningMsg)
} // namespace

// The quit sequence's view of this application. Sync and reminders are not
// part of the program yet, so their steps keep the defaults.
class ShellApplication::Steps final : public QuitSteps {
public:
  explicit Steps(ShellApplication& shell) : shell_(shell) {}

  bool commitForLeaving() override {
    // The focused view gives up the keyboard first, ending its editing.
    if (QWidget* focus = QApplication::focusWidget()) {
      focused_ = focus;
      focus->clearFocus();
    }
    shell_.store_->commitOpenEditors();
    return true;
  }
  QFuture<bool> finishPendingSave() override { return shell_.store_->saving().finishPendingSave(); }
  // Open editors record their reading positions as part of the store's
  // save snapshot.
  void captureReadingPositions() override {}
  bool needsSave() const override { return shell_.store_->saving().needsSave(); }
  void restoreAfterCancel() override {
    if (focused_ && focused_->isVisible() && !QApplication::focusWidget()) focused_->setFocus();
    focused_.clear();
  }

private:
  ShellApplication& shell_;
  QPointer<QWidget> focused_;
};

// The store's neighbours in this program: the parts that exist so far replace
// their do-nothing defaults here.
class ShellApplication::Neighbours final : public StoreNeighbours {
public:
  Neighbours(ShellApplication& shell, LibraryDisk& disk, DelayedCalls& delays)
      : shell_(shell), backups_(disk, delays), content_(shell), activity_(zone_), notion_(disk, delays) {}
  // The save preparation expires the activity ledger once a day; there is
  // no sync capture yet.
  std::unique_ptr<SyncCaptureSeam> makeSyncCapture() override {
    return std::make_unique<ActivityExpiryCapture>(std::make_unique<SyncCaptureSeam>(), shell_.clock_, zone_);
  }
  BackupSeam& backups() override { return backups_; }
  ContentOperationsSeam& contentOperations() override { return content_; }
  ActivitySeam& activity() override { return activity_; }
  NotionImportSeam& notionImport() override { return notion_; }

private:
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

  ShellApplication& shell_;
  DailyBackups backups_;
  Content content_;
  SystemZone zone_;
  LedgerActivity activity_;
  NotionDescriptionRepair notion_;
};

// The editor whose text has the keyboard in the active window.
class ShellApplication::WindowFocusProbe final : public FocusProbe {
public:
  std::weak_ptr<FocusableEditor> firstResponderEditor() const override {
    if (auto* view = qobject_cast<BlockTextView*>(QApplication::focusWidget())) return view->focusHandle();
    return {};
  }
};

ShellApplication::ShellApplication(ShellEnvironment environment, std::optional<QString> libraryFolder, QObject* parent)
    : QObject(parent),
      libraryFolder_(std::move(libraryFolder)),
      preferences_(std::make_unique<QSettings>()),
      clock_(environment.clock),
      delays_(environment.delays),
      disk_(std::make_unique<LibraryDisk>()),
      neighbours_(std::make_unique<Neighbours>(*this, *disk_, delays_)),
      focusProbe_(std::make_unique<WindowFocusProbe>()),
      restorePresenter_(std::make_unique<DialogRestorePresenter>()),
      keepWorkspacePresenter_(std::make_unique<DialogKeepWorkspacePresenter>()),
      steps_(std::make_unique<Steps>(*this)) {
  quit_ = new QuitSequence(*steps_, [this](bool terminate) {
    if (terminate)
      endProcess();
    else if (terminating_)
      keepUnsavedAndEnd();
  }, this);
}

ShellApplication::~ShellApplication() {
  // Widgets, then what works on the store, go before the store; an abandoned
  // reading must end before the disk it reads through goes.
  canvasPopovers_.reset();
  window_.reset();
  backupRestore_.reset();
  editorFocus_.reset();
  navigation_.reset();
  store_.reset();
  waitForOpening();
}

bool ShellApplication::quitting() const { return quit_->running(); }

void ShellApplication::start() {
  appearanceWatcher_ = new AppearanceWatcher(true, this);
  appearance_ = appearanceWatcher_->current();
  connect(appearanceWatcher_, &AppearanceWatcher::changed, this, &ShellApplication::changeAppearance);
  window_ = std::make_unique<MainWindow>(*preferences_, appearance_.appearance);
  window_->setCloseHandler([this] { return requestClose(); });
  connect(window_.get(), &MainWindow::quitRequested, this, &ShellApplication::requestQuit);
  window_->show();
  window_->raise();
  window_->activateWindow();

  QFuture<LibraryOpening> reading = LibraryOpening::readInBackground(libraryFolder_, *disk_, clock_);
  waitForOpening_ = [reading]() mutable { reading.waitForFinished(); };
  reading.then(this, [this](LibraryOpening opening) {
    if (openingAbandoned_) return;
    finishOpening(std::move(opening));
  });
}

void ShellApplication::finishOpening(LibraryOpening opening) {
  // An opening error gives a read-only store with its storage error; the
  // shell goes on the same way.
  StoreEnvironment environment{*disk_, *preferences_, clock_, delays_, *neighbours_};
  store_ = AppStore::create(environment, std::move(opening));
  navigation_ = std::make_unique<NavigationHistory>();
  editorFocus_ = std::make_unique<EditorFocusMemory>(*store_, *focusProbe_);
  backupRestore_ =
      std::make_unique<BackupRestoreController>(*store_, *disk_, *restorePresenter_, navigation_.get());
  if (window_) {
    rootView_ = new RootView(*store_, appearance_);
    connectRootView();
    window_->showContent(rootView_);
    // A library saved over the canvas starts with no text view focused.
    if (store_->archive().session.onCanvas) {
      if (QWidget* focus = QApplication::focusWidget()) focus->clearFocus();
    }
  }
  if (window_) qCInfo(startupLog, "root view shown");
  Q_EMIT opened();
}

void ShellApplication::changeAppearance(AppearanceSettings appearance) {
  appearance_ = appearance;
  // The root view keeps no state of its own, so a new one in the new look
  // shows exactly what the old one did.
  if (!window_ || !rootView_) return;
  rootView_ = new RootView(*store_, appearance_);
  connectRootView();
  window_->showContent(rootView_);
}

std::optional<OpeningContext> ShellApplication::openingContext() {
  if (!store_ || !navigation_) return std::nullopt;
  return OpeningContext{*navigation_, [this] { return ensureCanLeave(*store_, *keepWorkspacePresenter_); }};
}

void ShellApplication::connectRootView() {
  rootView_->setStartWriting([this] {
    if (std::optional<OpeningContext> context = openingContext()) newThought(*store_, *context);
  });
  rootView_->setOpenPassage([this](const QString& blockID, const ContentRef& writing) {
    if (std::optional<OpeningContext> context = openingContext())
      openPassage(*store_, *context, blockID, writing, false, false);
  });
  rootView_->setOpenWorkspace([this](const QString& workspaceID) {
    if (std::optional<OpeningContext> context = openingContext()) openWorkspace(*store_, *context, workspaceID);
  });
  WindowToolbar* toolbar = rootView_->toolbar();
  toolbar->setNavigation(navigation_.get());
  ToolbarActions actions;
  actions.traverse = [this](bool forward) {
    traverseNavigation(*store_, *navigation_, forward, [this] { return ensureCanLeave(*store_, *keepWorkspacePresenter_); },
                       editorFocus_.get());
  };
  actions.openWorkspace = [this](const QString& workspaceID) {
    if (std::optional<OpeningContext> context = openingContext()) openWorkspace(*store_, *context, workspaceID);
  };
  if (std::optional<OpeningContext> context = openingContext())
    canvasPopovers_ =
        std::make_unique<CanvasPopovers>(*store_, *context, std::make_unique<DialogRemovalAlertPresenter>());
  actions.addContent = [this](QWidget* anchor, Appearance appearance) {
    if (canvasPopovers_) canvasPopovers_->showContentPicker(anchor, appearance);
  };
  actions.showConnections = [this](QWidget* anchor, Appearance appearance) {
    if (canvasPopovers_) canvasPopovers_->showConnections(anchor, appearance);
  };
  toolbar->setActions(std::move(actions));
  toolbar->refresh();
}

void ShellApplication::requestQuit() {
  if (ended_ || keepingUnsaved_) return;
  // A restore in progress counts as writable: the quit waits for it.
  const bool writable = store_ && (!store_->readOnly() || store_->saving().held());
  // A quit abandons a pending close; the sequence saves itself.
  ++closeGeneration_;
  closing_ = false;
  if (quit_->request(writable) == QuitSequence::Answer::now) {
    openingAbandoned_ = true;
    endProcess();
  }
}

void ShellApplication::requestTermination() {
  if (ended_ || keepingUnsaved_) return;
  terminating_ = true;
  // A quit already under way answers for this one too.
  if (!quit_->running()) requestQuit();
}

void ShellApplication::keepUnsavedAndEnd() {
  if (ended_ || keepingUnsaved_) return;
  keepingUnsaved_ = true;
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
  if (!steps_->commitForLeaving()) {
    steps_->restoreAfterCancel();
    return false;
  }
  closing_ = true;
  const int generation = ++closeGeneration_;
  store_->saving().finishPendingSave().then(this, [this, generation](bool saved) {
    if (generation != closeGeneration_) return;
    closing_ = false;
    if (saved && window_) window_->approveClose();
    else steps_->restoreAfterCancel();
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

void ShellApplication::endProcess() {
  ended_ = true;
  if (window_) window_->saveGeometryNow();
  preferences_->sync();
  QCoreApplication::exit(0);
}

} // namespace velmora
