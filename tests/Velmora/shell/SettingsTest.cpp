// The settings screen: its pages and tabs, what it does as pages change and
// as it goes, and the Library page's backups and import entries.
#include "ShellStoreFixture.h"

#include "Velmora/controls/ControlButton.h"
#include "Velmora/controls/PageChrome.h"
#include "Velmora/controls/SettingsRows.h"
#include "Velmora/shell/LibrarySettingsPage.h"
#include "Velmora/shell/SettingsRegistry.h"
#include "Velmora/shell/SettingsView.h"
#include "Velmora/store/BackupRestore.h"
#include "Velmora/store/PreferenceKeys.h"
#include "core/foundation/Pending.h"

#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>

namespace velmora {
namespace {

// Titles are matched exactly, case and spaces included. The page called intelligence in code reads
// back only from "AI", so its code name, "general" in lower case, the empty string and "Library "
// with a trailing space all give nullopt.
TEST(SettingsPages, TheTabTitlesAreTheOnlyTitlesThatReadBack) {
  QStringList titles;
  for (SettingsPage page : kSettingsPages) {
    titles << settingsPageTitle(page);
    EXPECT_EQ(settingsPageFromTitle(settingsPageTitle(page)), page);
  }
  EXPECT_EQ(titles, (QStringList{"General", "Account", "AI", "Library"}));
  EXPECT_EQ(settingsPageFromTitle(QStringLiteral("AI")), SettingsPage::intelligence);
  for (const char* other : {"intelligence", "ai", "general", "", "Library "})
    EXPECT_EQ(settingsPageFromTitle(QString::fromLatin1(other)), std::nullopt) << other;
}

// Chooses a backup file and holds its reading until the test lets it go;
// answers the confirmation as told, noting what the page showed meanwhile.
class HeldRestore final : public RestorePresenter {
public:
  // Answers inside the call, so a click on the restore button has reached the read by the time
  // click() returns. The path need not exist, because open() replaces the reading with a promise.
  void chooseFile(std::function<void(std::optional<QString>)> chosen) override {
    chosen(QStringLiteral("/backups/Velmora-2026-01-01.json"));
  }
  // Runs the hook before answering, so the hook sees the page while the confirmation is still
  // pending. The answer is no in each case, and the controller then goes back to idle.
  void confirm(const QString&, bool, bool, std::function<void(bool)> answered) override {
    if (duringConfirmation) duringConfirmation();
    answered(false);
  }
  std::function<void()> duringConfirmation;
};

// Builds the settings view over a real store and restore controller, with the folder dialog, the
// flush and the folder opener replaced by members that a test sets or reads. A test prepares the
// store, registry and answers first, then calls open().
class SettingsScreen : public testing::ShellStoreFixture {
protected:
  void TearDown() override {
    // The view goes first because it holds a raw pointer to the restore controller and cancels an
    // unconfirmed read through it as it is destroyed. The controller in turn was built on the
    // store, so it goes before the base class tears down.
    view.reset();
    restore.reset();
    ShellStoreFixture::TearDown();
  }

  // Makes a store only when the test has none yet, so a read-only store made beforehand, or the
  // preferences left by an earlier screen, carry over. To open a second time, reset the view
  // first: the controller it points to is replaced here.
  SettingsView& open(SettingsPage page) {
    if (!store) makeStore(libraryOf({QStringLiteral("First")}));
    // Set before the view is built, so that the view starts on this page instead of changing to
    // it.
    store->updateInterface([page](InterfaceState& ui) {
      ui.settingsPage = page;
      ui.showSettings = true;
    });
    restore = std::make_unique<BackupRestoreController>(*store, disk, presenter);
    // A read that waits for the test.
    restore->setRead([this](QString) {
      // Each read gets a promise of its own. The fixture keeps a share of it, so a test can still
      // fulfil a read after the controller has cancelled it.
      reading = std::make_shared<Promise<std::expected<Archive, QString>>>();
      return reading->pending();
    });
    SettingsServices services;
    services.backupRestore = restore.get();
    services.registry = &registry;
    // Answers during the click with chosenFolder, unless holdChoice is set; then the callback is
    // kept for the test to call later, even after the view is gone.
    services.chooseFolder = [this](QWidget*, std::function<void(std::optional<QString>)> chosen) {
      if (holdChoice)
        heldChoice = std::move(chosen);
      else
        chosen(chosenFolder);
    };
    services.flush = [this] { ++flushes; };
    services.openFolder = [this](const QString& opened) { openedFolders << opened; };
    view = std::make_unique<SettingsView>(*store, std::move(services), AppearanceSettings{});
    view->resize(900, 700);
    view->show();
    settle();
    return *view;
  }

  // Clicks the real tab, so the change goes through the control and not straight into the store.
  // The tab's index is the page's place in kSettingsPages: library is fourth, so index 3. A page
  // missing from that list would give an index past the last tab.
  void chooseTab(SettingsPage page) {
    const int index =
        static_cast<int>(std::find(kSettingsPages.begin(), kSettingsPages.end(), page) - kSettingsPages.begin());
    view->tabs()->option(index)->click();
    settle();
  }

  SettingsRegistry registry;
  HeldRestore presenter;
  std::unique_ptr<BackupRestoreController> restore;
  // The latest read's promise; null until a restore has started reading.
  std::shared_ptr<Promise<std::expected<Archive, QString>>> reading;
  std::unique_ptr<SettingsView> view;
  // Left empty, it stands for a cancelled dialog.
  std::optional<QString> chosenFolder;
  // The folder dialog answers only when the test says.
  bool holdChoice = false;
  std::function<void(std::optional<QString>)> heldChoice;
  int flushes = 0;
  QStringList openedFolders;
};

TEST_F(SettingsScreen, OpensOnThePageLastShownAndTheTabsChangeIt) {
  SettingsView& screen = open(SettingsPage::account);
  EXPECT_EQ(screen.shownPage(), SettingsPage::account);
  EXPECT_EQ(screen.tabs()->selection(), 1);
  EXPECT_EQ(screen.tabs()->accessibleName(), QStringLiteral("Settings category"));
  chooseTab(SettingsPage::intelligence);
  EXPECT_EQ(store->interface().settingsPage, SettingsPage::intelligence);
  EXPECT_EQ(screen.shownPage(), SettingsPage::intelligence);
  EXPECT_NE(screen.aiPage(), nullptr);
  // A change made elsewhere (the banner, the Notion command) is followed.
  store->updateInterface([](InterfaceState& ui) { ui.settingsPage = SettingsPage::library; });
  settle();
  EXPECT_EQ(screen.tabs()->selection(), 3);
  EXPECT_NE(screen.libraryPage(), nullptr);
  EXPECT_EQ(screen.aiPage(), nullptr);
}

TEST_F(SettingsScreen, EveryPageChoiceStartsAtTheTop) {
  // A tall section makes the Library page scroll.
  registry.add(SettingsPage::library, [](const SettingsSectionContext&, QWidget* parent) {
    auto* tall = new QWidget(parent);
    // The view is 700 high, so a section of 3000 leaves a scroll range of over 2000, well past the
    // 500 used below.
    tall->setMinimumHeight(3000);
    return tall;
  });
  SettingsView& screen = open(SettingsPage::library);
  QScrollArea* first = screen.scrollArea();
  ASSERT_GT(first->verticalScrollBar()->maximum(), 500);
  first->verticalScrollBar()->setValue(500);
  chooseTab(SettingsPage::general);
  chooseTab(SettingsPage::library);
  // Coming back builds a new scroll area. The old pointer is only compared here, not followed,
  // since its page has been replaced.
  EXPECT_NE(screen.scrollArea(), first);
  EXPECT_EQ(screen.scrollArea()->verticalScrollBar()->value(), 0);
  EXPECT_EQ(screen.scrollArea()->objectName(), QStringLiteral("settings-page-Library"));
}

TEST_F(SettingsScreen, RegisteredSectionsLeadTheLibraryPageAndFollowOnGeneral) {
  auto named = [](const char* name) {
    // Keeps only the pointer to the name, which is enough because the names passed in are string
    // literals.
    return [name](const SettingsSectionContext& context, QWidget* parent) {
      return new SettingsSection(QString::fromLatin1(name), context.appearance, parent);
    };
  };
  registry.add(SettingsPage::library, named("History"));
  registry.add(SettingsPage::account, named("Sync"));
  SettingsView& screen = open(SettingsPage::library);
  QStringList sections;
  for (SettingsSection* section : screen.libraryPage()->findChildren<SettingsSection*>())
    sections << section->titleLabel()->text();
  EXPECT_EQ(sections, (QStringList{"History", "Import", "Backups"}));
  chooseTab(SettingsPage::account);
  EXPECT_NE(screen.pageContent()->findChild<SettingsSection*>(), nullptr);
  chooseTab(SettingsPage::general);
  EXPECT_EQ(screen.pageContent()->findChild<SettingsSection*>(), nullptr) << "no updater, no reminders";
}

TEST_F(SettingsScreen, TheRestoreButtonFollowsTheRestoreAndLeavingCancelsAnUnconfirmedRead) {
  open(SettingsPage::library);
  LibrarySettingsPage* page = view->libraryPage();
  ControlButton* button = page->restoreButton();
  EXPECT_EQ(button->text(), QStringLiteral("Restore…"));
  EXPECT_EQ(button->accessibleName(), QStringLiteral("Restore backup"));
  ASSERT_TRUE(button->isEnabled());
  button->click();
  // No settling is needed: the presenter answers inside the click, so the read has already begun.
  ASSERT_EQ(restore->phase(), BackupRestoreController::Phase::reading);
  EXPECT_EQ(button->text(), QStringLiteral("Checking…"));
  EXPECT_FALSE(button->isEnabled());

  // Another page: the read stops, its result is dropped.
  chooseTab(SettingsPage::general);
  EXPECT_EQ(restore->phase(), BackupRestoreController::Phase::idle);
  // A late result for the cancelled read. Settling gives anything queued by it a chance to run
  // before the phase is checked again.
  reading->fulfil(Archive{});
  settle();
  EXPECT_EQ(restore->phase(), BackupRestoreController::Phase::idle);

  // While the confirmation is open the button reads "Restore…", disabled.
  chooseTab(SettingsPage::library);
  // Fetched again because changing tabs rebuilt the page; the earlier page and button pointers
  // belong to the old one.
  page = view->libraryPage();
  QString duringTitle;
  bool duringEnabled = true;
  // The locals start as an empty title and an enabled button, the opposite of what is expected, so
  // the checks below also fail if the confirmation is never asked. The hook refers to these
  // locals, so it must not run after the test ends; the last read below is therefore never
  // fulfilled.
  presenter.duringConfirmation = [&] {
    duringTitle = view->libraryPage()->restoreButton()->text();
    duringEnabled = view->libraryPage()->restoreButton()->isEnabled();
  };
  page->restoreButton()->click();
  reading->fulfil(Archive{});
  ASSERT_TRUE(testing::spinUntil([&] { return restore->phase() == BackupRestoreController::Phase::idle; }));
  EXPECT_EQ(duringTitle, QStringLiteral("Restore…"));
  EXPECT_FALSE(duringEnabled);

  // Leaving the screen cancels too.
  view->libraryPage()->restoreButton()->click();
  ASSERT_EQ(restore->phase(), BackupRestoreController::Phase::reading);
  view.reset();
  EXPECT_EQ(restore->phase(), BackupRestoreController::Phase::idle);
}

TEST_F(SettingsScreen, AChosenBackupFolderIsShownStoredAndFlushedOnce) {
  open(SettingsPage::library);
  LibrarySettingsPage* page = view->libraryPage();
  EXPECT_EQ(page->backupRow()->detailLabel()->text(), QStringLiteral("Choose where to save a copy of your library."));
  EXPECT_EQ(page->backupButton()->text(), QStringLiteral("Choose folder…"));
  EXPECT_EQ(page->backupButton()->accessibleName(), QStringLiteral("Choose backup folder"));
  EXPECT_EQ(page->backupRow()->toolTip(), QStringLiteral("Save daily backups to a folder you choose"));

  // Cancelled: nothing changes, nothing is written.
  page->backupButton()->click();
  // chosenFolder is still empty here, so the click counts as a cancelled dialog.
  EXPECT_EQ(flushes, 0);
  EXPECT_FALSE(preferences->contains(preferenceKeys::backupFolder));

  const QString chosen = folder.filePath(QStringLiteral("Backups of mine"));
  chosenFolder = chosen;
  page->backupButton()->click();
  EXPECT_EQ(flushes, 1);
  EXPECT_EQ(preferences->value(preferenceKeys::backupFolder).toString(), chosen);
  // The row shows only the folder's last name; the full path is in the tooltip.
  EXPECT_EQ(page->backupRow()->detailLabel()->text(), QStringLiteral("Backups of mine"));
  EXPECT_EQ(page->backupButton()->text(), QStringLiteral("Change…"));
  EXPECT_EQ(page->backupButton()->accessibleName(), QStringLiteral("Change backup folder"));
  EXPECT_EQ(page->backupRow()->toolTip(), chosen);

  // A new screen reads it back from the preferences.
  view.reset();
  open(SettingsPage::library);
  EXPECT_EQ(view->libraryPage()->backupFolder(), chosen);
}

// The folder dialog answers when it closes: the screen made again meanwhile
// (a change of look) doesn't lose the choice, and the new screen shows it.
TEST_F(SettingsScreen, ABackupFolderChosenAfterTheScreenWasMadeAgainIsKept) {
  open(SettingsPage::library);
  holdChoice = true;
  view->libraryPage()->backupButton()->click();
  ASSERT_TRUE(heldChoice) << "the dialog was never asked";
  // Destroys the screen while its callback is still held. The callback must store and flush the
  // choice without touching the view.
  view.reset();
  const QString chosen = folder.filePath(QStringLiteral("Backups of mine"));
  heldChoice(chosen);
  EXPECT_EQ(flushes, 1);
  EXPECT_EQ(preferences->value(preferenceKeys::backupFolder).toString(), chosen);
  holdChoice = false;
  open(SettingsPage::library);
  EXPECT_EQ(view->libraryPage()->backupFolder(), chosen);
}

// The backup folder's dialog opens over the window and returns at once; it
// answers when it closes.
TEST(BackupFolderDialog, OpensOverTheWindowAndAnswersWhenItCloses) {
  testing::widgetApplication();
  QTemporaryDir chosenParent;
  QWidget window;
  window.show();
  std::vector<std::optional<QString>> answers;
  // Cancels in the first round and accepts in the second, so while the dialog is open there are 0
  // answers, then 1.
  for (bool accept : {false, true}) {
    chooseBackupFolderWithDialog(&window, [&](std::optional<QString> chosen) { answers.push_back(chosen); });
    auto* dialog = window.findChild<QFileDialog*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    EXPECT_EQ(answers.size(), accept ? 1u : 0u) << "answered before it closed";
    // Becomes null when the dialog is deleted. Waiting for that keeps the next round's findChild
    // from returning the closed dialog.
    QPointer<QFileDialog> open = dialog;
    if (accept) {
      dialog->setDirectory(chosenParent.path());
      dialog->selectFile(chosenParent.path());
      // accept() is protected in QFileDialog but public in QDialog. The call is virtual, so the
      // file dialog's own version still runs.
      static_cast<QDialog*>(dialog)->accept();
    } else {
      dialog->reject();
    }
    ASSERT_TRUE(testing::spinUntil([&] { return open.isNull(); })) << "the closed dialog stays";
  }
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(answers[0], std::nullopt);
  ASSERT_TRUE(answers[1].has_value());
  // Canonical paths are compared because the temporary folder may be reached through a symbolic
  // link.
  EXPECT_EQ(QDir(*answers[1]).canonicalPath(), QDir(chosenParent.path()).canonicalPath());
}

TEST_F(SettingsScreen, TheNotionEntryAndPreviousImportsOnlyOnceTheFolderExists) {
  open(SettingsPage::library);
  EXPECT_EQ(view->libraryPage()->previousImportsButton(), nullptr);
  ControlButton* import = view->libraryPage()->importButton();
  EXPECT_EQ(import->accessibleName(), QStringLiteral("Import from Notion"));
  import->click();
  EXPECT_TRUE(store->interface().showNotionImport);

  // Built again (another page and back) once the folder is there.
  const QString imports = notionImportsFolder(store->file());
  // The button is decided when the page is built, so creating the folder shows only after the page
  // is left and opened again.
  ASSERT_TRUE(QDir().mkpath(imports));
  chooseTab(SettingsPage::general);
  chooseTab(SettingsPage::library);
  ControlButton* previous = view->libraryPage()->previousImportsButton();
  ASSERT_NE(previous, nullptr);
  EXPECT_EQ(previous->text(), QStringLiteral("Previous imports"));
  EXPECT_EQ(previous->style().emphasis, ControlEmphasis::quiet);
  previous->click();
  EXPECT_EQ(openedFolders, QStringList{imports});
}

TEST_F(SettingsScreen, AReadOnlyLibraryCannotImportButCanRestore) {
  LibraryOpening failed;
  failed.file = QDir(libraryFolder()).filePath(QStringLiteral("collection.sqlite"));
  failed.error = QStringLiteral("The library file couldn’t be read.");
  // Made before open(), which then keeps this store instead of making a writable one.
  makeStore(std::move(failed));
  ASSERT_TRUE(store->readOnly());
  open(SettingsPage::library);
  EXPECT_FALSE(view->libraryPage()->importButton()->isEnabled());
  EXPECT_TRUE(view->libraryPage()->restoreButton()->isEnabled());
  EXPECT_TRUE(view->libraryPage()->backupButton()->isEnabled());
}

TEST(SettingsRowLayout, ALongDetailWrapsWhileTheActionKeepsItsWidth) {
  testing::widgetApplication();
  QWidget holder;
  holder.resize(320, 400);
  auto* button =
      makeSettingsActionButton(QStringLiteral("Choose folder…"), ControlEmphasis::secondary, false, Appearance::light);
  // Taken before the row lays the button out, as the width it must keep beside the long text.
  const int width = button->width();
  auto* row = new SettingsRow(QStringLiteral("Automatic daily backup"),
                              QStringLiteral("A long sentence that explains at length where the copies go, and why, "
                                             "and what happens when the folder is not there."),
                              button, Appearance::light, &holder);
  // heightForWidth gives a negative number when height does not depend on width; 120 is used then.
  row->setGeometry(0, 0, 320, row->heightForWidth(320) > 0 ? row->heightForWidth(320) : 120);
  holder.show();
  QCoreApplication::processEvents();
  EXPECT_EQ(button->width(), width);
  EXPECT_GE(button->height(), 32);
  EXPECT_TRUE(row->detailLabel()->wordWrap());
  // At least two lines of text: with a line height of 16 the bound is 31, so 32 passes and a
  // single line of 16 fails.
  EXPECT_GT(row->detailLabel()->height(), QFontMetrics(row->detailLabel()->font()).height() * 2 - 1);

  auto* bare = new SettingsRow(QStringLiteral("Title"), std::nullopt, nullptr, Appearance::light, &holder);
  // The row was added after its holder was shown and is not itself visible, so isVisible() would
  // be false in any case. isVisibleTo() tells whether the label was hidden on its own account.
  EXPECT_FALSE(bare->detailLabel()->isVisibleTo(bare));
  EXPECT_GE(bare->minimumHeight(), 32);
}

} // namespace
} // namespace velmora
