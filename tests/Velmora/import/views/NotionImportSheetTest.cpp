// The import sheet driven like a user, offscreen: the Library page's entry
// presents it, the picker (answered here) gives a generated export, the
// reading turns into the review, the filter and the selection buttons work
// on the matches, the import button commits and the completion opens the
// new workspace; closing before the import removes the staging batch.
#include "tests/Velmora/shell/ShellStoreFixture.h"

#include "Velmora/controls/ControlButton.h"
#include "Velmora/controls/PageChrome.h"
#include "Velmora/import/ExportPicker.h"
#include "Velmora/import/KeptBatches.h"
#include "Velmora/import/NotionImportController.h"
#include "Velmora/import/NotionImportStaging.h"
#include "Velmora/import/views/NotionImportReview.h"
#include "Velmora/import/views/NotionImportServices.h"
#include "Velmora/import/views/NotionImportSheet.h"
#include "Velmora/shell/LibrarySettingsPage.h"
#include "Velmora/shell/MainMenu.h"
#include "Velmora/shell/MenuTable.h"
#include "Velmora/shell/RootView.h"
#include "Velmora/shell/SettingsView.h"
#include "Velmora/shell/ShellApplication.h"

#include "bench/support/NotionExportGenerator.h"
#include "core/import/NotionImportBatch.h"

#include <QAction>
#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QProcess>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

namespace velmora {
namespace {

// Stands in for the user at the file picker: a path is a chosen export, and nullopt is a cancelled
// dialog.
class SheetAnswers final : public ExportPicker {
public:
  explicit SheetAnswers(std::optional<QString> answer) : answer_(std::move(answer)) {}
  // The answer comes before this call returns, so a click on "Choose export…" can be checked for
  // its effect straight away, without waiting.
  void pickExport(std::function<void(std::optional<QString>)> picked) override { picked(answer_); }

private:
  std::optional<QString> answer_;
};

// Builds the settings screen on the fixture's store, with the import's services pointed at
// temporary folders and at recorders. A test sets answer (and revealWith, if it needs one) and
// then calls openSheet.
class ImportSheetAtWork : public testing::ShellStoreFixture {
protected:
  void TearDown() override {
    // The view was built on the store and on pointers to disk and work, so it has to be gone
    // before the base fixture's teardown runs.
    view.reset();
    ShellStoreFixture::TearDown();
  }

  // The file name is fixed, so a second call in one test writes to the same path as the first.
  QString exportZip(int pages) {
    testexport::NotionExportShape shape;
    shape.pages = pages;
    const QString path = QDir(exports.path()).filePath(QStringLiteral("Notion Export.zip"));
    testexport::writeZip(path, testexport::generateExport(shape));
    return path;
  }

  // The Library page, its "Import…" pressed: the sheet comes up over it.
  NotionImportSheet* openSheet() {
    // A second call in the same test keeps the store, and with it the pages imported earlier. The
    // test of pages already in the library depends on that.
    if (!store) makeStore();
    // The page and the settings flag are set before the view exists, so the view starts out on the
    // Library page and its import button can be pressed.
    store->updateInterface([](InterfaceState& ui) {
      ui.settingsPage = SettingsPage::library;
      ui.showSettings = true;
    });
    SettingsServices services;
    services.notionImport.disk = &disk;
    services.notionImport.work = &work;
    services.notionImport.stagingBase = cache.path();
    // The lambda reads answer when a picker is made, not when the sheet opens, so a test may set
    // it up to the moment it presses "Choose export…".
    services.notionImport.picker = [this](QWidget*) { return std::make_unique<SheetAnswers>(answer); };
    // Unlike answer, revealWith is copied here: it must be set before openSheet, and clearing it
    // later does not reach the copy handed to the view. When it is empty, the paths are recorded
    // in revealed.
    services.notionImport.reveal = revealWith ? revealWith : [this](const QString& path) { revealed << path; };
    services.notionImport.openWorkspace = [this](const QString& id) { openedWorkspaces << id; };
    // On a second call the new view is constructed before the assignment destroys the old one, so
    // for a moment both exist on the same store.
    view = std::make_unique<SettingsView>(*store, std::move(services), AppearanceSettings{});
    view->resize(900, 720);
    view->show();
    settle();
    view->libraryPage()->importButton()->click();
    // The sheet need not be up when the click returns, hence the wait. gtest's ASSERT macros need
    // a function returning void, so this one goes on after a failure and may return null; callers
    // check the pointer themselves.
    EXPECT_TRUE(
        testing::spinUntil([&] { return view->notionImportSheet() && view->notionImportSheet()->isVisible(); }));
    return view->notionImportSheet();
  }

  // With VELMORA_SCREENSHOT_DIR set (a run under Xvfb), a picture of the phase.
  void keepPicture(NotionImportSheet* sheet, const QString& name) {
    if (const QByteArray pictures = qgetenv("VELMORA_SCREENSHOT_DIR"); !pictures.isEmpty()) {
      settle();
      sheet->grab().save(QString::fromLocal8Bit(pictures) + QStringLiteral("/notion-import-") + name +
                         QStringLiteral(".png"));
    }
  }

  QString staging() const { return QDir(cache.path()).filePath(notionStaging::kFolderName); }

  QTemporaryDir cache;
  QTemporaryDir exports;
  TaskQueue work;
  // Left empty, it makes the picker answer as if the user had cancelled.
  std::optional<QString> answer;
  QStringList revealed;
  std::function<void(const QString&)> revealWith;
  QStringList openedWorkspaces;
  // Declared last, so it is destroyed before the other members here, which its services point to.
  std::unique_ptr<SettingsView> view;
};

// One pass through the four phases: introduction, reading, review and completion. The numbers
// follow from the export: 12 pages, less the 5 deselected through the filter, leaves 7 imported.
TEST_F(ImportSheetAtWork, FromChoosingAnExportToOpeningTheNewWorkspace) {
  answer = exportZip(12);
  NotionImportSheet* sheet = openSheet();
  ASSERT_NE(sheet, nullptr);
  EXPECT_TRUE(sheet->isModal());
  EXPECT_EQ(sheet->size(), QSize(680, 650));
  EXPECT_EQ(sheet->phases()->currentWidget(), sheet->introduction());
  EXPECT_EQ(sheet->title()->text(), QStringLiteral("Import from Notion"));
  EXPECT_EQ(sheet->subtitle()->text(), QStringLiteral("Bring your pages, writing and connections into Velmora."));
  EXPECT_EQ(sheet->leftButton()->text(), QStringLiteral("Cancel"));
  EXPECT_EQ(sheet->rightButton()->text(), QStringLiteral("Choose export…"));
  // isVisibleTo asks whether the line would show if the sheet does, so the answer does not depend
  // on the state of the windows around it.
  EXPECT_FALSE(sheet->errorLine()->isVisibleTo(sheet));
  // The introduction fits the sheet: no scroll bar beside it.
  auto* introduction = qobject_cast<QScrollArea*>(sheet->introduction());
  ASSERT_NE(introduction, nullptr);
  settle();
  EXPECT_FALSE(introduction->verticalScrollBar()->isVisible());
  keepPicture(sheet, QStringLiteral("introduction"));

  // Reading, then the review with every page chosen.
  sheet->rightButton()->click();
  // Checked before any events run: the picker has answered inside the click, so the sheet is
  // already reading. Waiting first could let the reading finish and this phase go by unseen.
  EXPECT_EQ(sheet->phases()->currentWidget(), sheet->reading());
  EXPECT_EQ(sheet->readingText()->text(), QStringLiteral("Reading export…"));
  EXPECT_EQ(sheet->closeButton()->toolTip(), QStringLiteral("Cancel import"));
  EXPECT_FALSE(sheet->rightButton()->isVisibleTo(sheet));
  ASSERT_TRUE(testing::spinUntil([&] { return sheet->phases()->currentWidget() == sheet->review(); }));
  NotionImportReview* review = sheet->review();
  EXPECT_EQ(sheet->subtitle()->text(),
            QStringLiteral("Review what will be added. Your existing writing stays as it is."));
  EXPECT_EQ(review->summary()->text(), QStringLiteral("12 pages"));
  EXPECT_EQ(review->files()->text(), QStringLiteral("· 3 files"));
  EXPECT_EQ(review->newSelected()->text(), QStringLiteral("12 new selected"));
  EXPECT_EQ(sheet->rightButton()->text(), QStringLiteral("Import 12 pages"));
  // The footer and selection buttons are as wide as the texts they show.
  for (ControlButton* button : {sheet->rightButton(), review->selectButton(), review->deselectButton()})
    EXPECT_GT(button->width(), button->fontMetrics().horizontalAdvance(button->text())) << button->text().toStdString();
  EXPECT_EQ(review->selectButton()->text(), QStringLiteral("Select all"));
  EXPECT_FALSE(review->selectButton()->isEnabled()) << "everything is chosen already";
  EXPECT_EQ(review->detailsToggle()->text(), QStringLiteral("What changes during import"));
  EXPECT_FALSE(review->detailsToggle()->isChecked());
  EXPECT_EQ(review->privacyNote()->text(),
            QStringLiteral("The import is local. You can connect sync and Intelligence later."));
  EXPECT_EQ(review->model()->rowCount(), 12);
  const QModelIndex first = review->model()->index(0);
  EXPECT_EQ(first.data(Qt::AccessibleTextRole).toString(), QStringLiteral("Import Page 0"));
  EXPECT_EQ(first.data(NotionImportPageModel::folderRole).toString(), QStringLiteral("Top level"));
  keepPicture(sheet, QStringLiteral("review"));

  // The filter: "Page 1" matches pages 1, 10 and 11 by title and 8 and 9
  // by their path (they live under page 1); deselecting them.
  QTest::keyClicks(review->filterField()->field(), QStringLiteral("Page 1"));
  // The match ignores case and covers the path as well as the title, so this is 3 pages by title
  // and 2 by path.
  EXPECT_EQ(review->model()->rowCount(), 5);
  EXPECT_EQ(review->selectButton()->text(), QStringLiteral("Select matches"));
  EXPECT_EQ(review->deselectButton()->text(), QStringLiteral("Deselect matches"));
  // The button acts on the rows the filter shows, not on the whole list: 12 chosen less 5 matches
  // leaves 7, though the hidden rows are out of sight.
  review->deselectButton()->click();
  EXPECT_EQ(review->newSelected()->text(), QStringLiteral("7 new selected"));
  EXPECT_EQ(sheet->rightButton()->text(), QStringLiteral("Import 7 pages"));
  // Each button is enabled while it has something to change. None of the matches is chosen now, so
  // there is nothing left to deselect and 5 to select.
  EXPECT_FALSE(review->deselectButton()->isEnabled());
  EXPECT_TRUE(review->selectButton()->isEnabled());
  // Return belongs to the filter while it has the keyboard.
  review->filterField()->field()->setFocus();
  // Elsewhere in the sheet Return presses the right button. Were it to do so from this field,
  // someone finishing a search would start the import.
  QTest::keyClick(review->filterField()->field(), Qt::Key_Return);
  EXPECT_FALSE(sheet->controller().committing());
  // The keys are added to the text already there, so the filter becomes "Page 1zzz", which no
  // title or path contains. With no rows shown, neither button has anything to act on.
  QTest::keyClicks(review->filterField()->field(), QStringLiteral("zzz"));
  EXPECT_TRUE(review->noMatches()->isVisibleTo(review));
  EXPECT_FALSE(review->selectButton()->isEnabled());
  EXPECT_FALSE(review->deselectButton()->isEnabled());
  // Clearing the filter brings the rows back but leaves the choice alone: the completion below
  // still counts 7 pages.
  review->filterField()->clearFilter();
  EXPECT_EQ(review->model()->rowCount(), 12);

  // Importing: busy, then the completion.
  const QString batch = sheet->controller().plan()->id;
  sheet->rightButton()->click();
  // The import is still under way when the click returns, so the busy state can be seen here,
  // before the wait below lets events run.
  EXPECT_EQ(sheet->rightButton()->text(), QStringLiteral("Importing…"));
  EXPECT_FALSE(sheet->rightButton()->isEnabled());
  EXPECT_FALSE(sheet->closeButton()->isEnabled());
  // Escape would normally close the sheet and remove its batch, which must not happen while that
  // batch is being imported.
  QTest::keyClick(sheet, Qt::Key_Escape);
  EXPECT_TRUE(sheet->isVisible()) << "no closing while committing";
  ASSERT_TRUE(testing::spinUntil([&] { return sheet->phases()->currentWidget() == sheet->completion(); }))
      << sheet->errorLine()->text().toStdString();
  EXPECT_EQ(sheet->title()->text(), QStringLiteral("Your writing is here"));
  EXPECT_EQ(sheet->subtitle()->text(), QStringLiteral("Your Notion pages are now thoughts in Velmora."));
  EXPECT_EQ(sheet->completionHeadline()->text(), QStringLiteral("7 pages imported"));
  EXPECT_FALSE(sheet->skippedLine()->isVisibleTo(sheet));
  EXPECT_EQ(sheet->leftButton()->text(), QStringLiteral("Done"));
  EXPECT_EQ(sheet->rightButton()->text(), QStringLiteral("Open workspace"));
  keepPicture(sheet, QStringLiteral("completion"));

  // The kept export, then the report, in the file manager.
  sheet->showOriginalsButton()->click();
  sheet->showReportButton()->click();
  const QString kept = QDir(keptBatches::folderBeside(store->file())).filePath(batch);
  // The order matters: the originals button was pressed first, then the report button, and each
  // press adds one path.
  EXPECT_EQ(revealed, (QStringList{kept + "/Original Notion export.zip", kept + "/Import report.json"}));

  // Copied out before the click, because opening the workspace also takes back the request for the
  // sheet, and the controller holding the result belongs to the sheet.
  const QString workspace = *sheet->controller().result()->workspaceID;
  sheet->rightButton()->click();
  settle();
  EXPECT_EQ(openedWorkspaces, QStringList{workspace});
  EXPECT_FALSE(store->interface().showSettings);
  EXPECT_FALSE(store->interface().showNotionImport);
}

// The review comes without putting the keyboard in "Find a page": Return
// sent to the sheet's window imports, as its button says.
TEST_F(ImportSheetAtWork, TheReviewLeavesFindAPageAloneAndReturnImports) {
  answer = exportZip(3);
  NotionImportSheet* sheet = openSheet();
  ASSERT_NE(sheet, nullptr);
  // Without an active window there is no focus widget, and the focus check further down would pass
  // without showing anything.
  QApplication::setActiveWindow(sheet);
  // Keys sent to a QWindow go to whichever widget has the focus, as real ones do. Sent to the
  // sheet widget they would go straight to it and hide a filter field that had taken the keyboard.
  QWindow* window = sheet->windowHandle();
  ASSERT_NE(window, nullptr);
  // This first Return presses "Choose export…", the right button of the introduction.
  QTest::keyClick(window, Qt::Key_Return);
  ASSERT_TRUE(testing::spinUntil([&] { return sheet->phases()->currentWidget() == sheet->review(); }));
  // Lets a focus change that comes only after the phase switch happen before the focus is checked.
  settle();
  QLineEdit* find = sheet->review()->filterField()->field();
  EXPECT_NE(QApplication::focusWidget(), find) << "the review's filter took the keyboard";

  ASSERT_EQ(sheet->rightButton()->text(), QStringLiteral("Import 3 pages"));
  QTest::keyClick(window, Qt::Key_Return);
  ASSERT_TRUE(testing::spinUntil([&] { return sheet->phases()->currentWidget() == sheet->completion(); }))
      << sheet->errorLine()->text().toStdString();
  EXPECT_EQ(sheet->completionHeadline()->text(), QStringLiteral("3 pages imported"));
}

TEST_F(ImportSheetAtWork, EscapeDuringTheReviewRemovesTheStagingBatch) {
  answer = exportZip(4);
  NotionImportSheet* sheet = openSheet();
  ASSERT_NE(sheet, nullptr);
  QTest::keyClick(sheet, Qt::Key_Return);
  ASSERT_TRUE(testing::spinUntil([&] { return sheet->phases()->currentWidget() == sheet->review(); }));
  // The batch folder's path is copied while the sheet lives, since it is needed after the sheet
  // and its controller are gone.
  const QString batch = sheet->controller().plan()->folder;
  ASSERT_TRUE(QFileInfo::exists(batch));
  // A QPointer turns null when its object is destroyed, so it can be asked after the sheet is
  // gone; the plain pointer could not.
  QPointer<NotionImportSheet> watched(sheet);
  QTest::keyClick(sheet, Qt::Key_Escape);
  settle();
  EXPECT_FALSE(store->interface().showNotionImport);
  // Plain event processing does not handle deferred deletes, so they are delivered by type here.
  // Without this the sheet could still exist at the next check.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(watched.isNull()) << "the sheet goes";
  // The folder may outlast the sheet for a while, so its removal is waited for rather than
  // expected at once.
  EXPECT_TRUE(testing::spinUntil([&] { return !QFileInfo::exists(batch); }));
  EXPECT_TRUE(QDir(staging()).isEmpty());
}

TEST_F(ImportSheetAtWork, PagesInTheLibraryAreMarkedAndOnlyTheOriginalsAreKept) {
  answer = exportZip(3);
  NotionImportSheet* sheet = openSheet();
  ASSERT_NE(sheet, nullptr);
  sheet->rightButton()->click();
  ASSERT_TRUE(testing::spinUntil([&] { return sheet->phases()->currentWidget() == sheet->review(); }));
  sheet->rightButton()->click();
  ASSERT_TRUE(testing::spinUntil([&] { return sheet->phases()->currentWidget() == sheet->completion(); }));
  // "Done" ends the first import without opening the workspace, which leaves its pages in the
  // store for the second visit.
  sheet->leftButton()->click();
  settle();

  // The same export again: every row already imported, nothing new to add.
  sheet = openSheet();
  ASSERT_NE(sheet, nullptr);
  sheet->rightButton()->click();
  ASSERT_TRUE(testing::spinUntil([&] { return sheet->phases()->currentWidget() == sheet->review(); }));
  NotionImportReview* review = sheet->review();
  const QModelIndex row = review->model()->index(1);
  EXPECT_TRUE(row.data(NotionImportPageModel::importedRole).toBool());
  EXPECT_EQ(row.data(Qt::AccessibleDescriptionRole).toString(),
            QStringLiteral("Already imported. Your existing writing is kept."));
  // Rows already in the library can be chosen but do not count as new. With 3 chosen and 0 new,
  // the right button offers to keep the originals instead of importing pages.
  EXPECT_EQ(review->newSelected()->text(), QStringLiteral("0 new selected"));
  EXPECT_EQ(sheet->rightButton()->text(), QStringLiteral("Keep originals"));
  // Keeping the originals still needs a choice: once the 3 rows are deselected the right button is
  // disabled, and selecting them again brings it back.
  review->deselectButton()->click();
  EXPECT_FALSE(sheet->rightButton()->isEnabled()) << "nothing chosen";
  review->selectButton()->click();
  sheet->rightButton()->click();
  ASSERT_TRUE(testing::spinUntil([&] { return sheet->phases()->currentWidget() == sheet->completion(); }));
  EXPECT_EQ(sheet->title()->text(), QStringLiteral("Originals are available"));
  EXPECT_EQ(sheet->completionHeadline()->text(), QStringLiteral("Original files saved"));
  // All 3 chosen pages were there before, so they are counted as skipped and no headline speaks of
  // imported pages.
  EXPECT_EQ(sheet->skippedLine()->text(), QStringLiteral("3 already imported · existing writing kept."));
  EXPECT_FALSE(sheet->rightButton()->isVisibleTo(sheet)) << "no workspace was made";
}

// A file manager on a private session bus: records ShowItems and answers.
class FileManagerStandIn final : public QDBusVirtualObject {
public:
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    if (message.interface() != QStringLiteral("org.freedesktop.FileManager1") ||
        message.member() != QStringLiteral("ShowItems"))
      return false;
    calls.push_back(message.arguments());
    // The reply is sent by hand because returning true tells QtDBus that the message has been
    // dealt with; without it a caller waiting for an answer would run into its timeout.
    connection.send(message.createReply());
    return true;
  }
  QString introspect(const QString&) const override { return {}; }

  std::vector<QVariantList> calls;
};

// "Show originals" asks the file manager service on the session bus (a bus
// of the test's own, under dbus-run-session) to show the kept ZIP.
TEST_F(ImportSheetAtWork, ShowOriginalsAsksTheFileManagerOnTheSessionBus) {
  const QString runner = QStandardPaths::findExecutable(QStringLiteral("dbus-run-session"));
  if (runner.isEmpty()) GTEST_SKIP() << "dbus-run-session is not installed";
  QProcess session;
  // The shell prints the address of its private bus and then blocks in read. dbus-run-session ends
  // the bus along with its child, so the bus lives until the test closes the shell's input.
  session.start(runner, {QStringLiteral("--"), QStringLiteral("sh"), QStringLiteral("-c"),
                         QStringLiteral("echo \"$DBUS_SESSION_BUS_ADDRESS\"; read finished")});
  ASSERT_TRUE(session.waitForStarted());
  ASSERT_TRUE(testing::spinUntil([&] { return session.canReadLine(); }));
  // readLine keeps the line break, which is not part of the address.
  const QString address = QString::fromUtf8(session.readLine()).trimmed();
  ASSERT_FALSE(address.isEmpty());
  const QString serviceName = QStringLiteral("notion-import-test-file-manager");
  const QString sheetName = QStringLiteral("notion-import-test-sheet");
  {
    QDBusConnection serviceBus = QDBusConnection::connectToBus(address, serviceName);
    ASSERT_TRUE(serviceBus.isConnected());
    FileManagerStandIn fileManager;
    ASSERT_TRUE(serviceBus.registerVirtualObject(QStringLiteral("/org/freedesktop/FileManager1"), &fileManager));
    ASSERT_TRUE(serviceBus.registerService(QStringLiteral("org.freedesktop.FileManager1")));
    // A second connection under its own name makes the sheet a separate client of the bus, so the
    // call really travels between two peers. Connecting again under the first name would give back
    // the first connection.
    const QDBusConnection sheetBus = QDBusConnection::connectToBus(address, sheetName);
    ASSERT_TRUE(sheetBus.isConnected());
    // Set before openSheet, which copies it into the services. The lambda keeps its own copy of
    // the connection.
    revealWith = [sheetBus](const QString& path) { revealInFileManagerOn(path, sheetBus); };

    answer = exportZip(2);
    NotionImportSheet* sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    sheet->rightButton()->click();
    ASSERT_TRUE(testing::spinUntil([&] { return sheet->phases()->currentWidget() == sheet->review(); }));
    const QString batch = sheet->controller().plan()->id;
    sheet->rightButton()->click();
    ASSERT_TRUE(testing::spinUntil([&] { return sheet->phases()->currentWidget() == sheet->completion(); }));
    sheet->showOriginalsButton()->click();
    ASSERT_TRUE(testing::spinUntil([&] { return !fileManager.calls.empty(); }));
    const QString kept = QDir(keptBatches::folderBeside(store->file())).filePath(batch);
    ASSERT_EQ(fileManager.calls.size(), 1u);
    const QVariantList& call = fileManager.calls.front();
    ASSERT_EQ(call.size(), 2);
    // ShowItems takes a list of URIs and a startup id. The kept path therefore has to arrive as a
    // file URL in a list of one.
    EXPECT_EQ(call[0].toStringList(),
              QStringList{QUrl::fromLocalFile(kept + QStringLiteral("/Original Notion export.zip")).toString()});
    EXPECT_EQ(call[1].toString(), QString()) << "no startup id";
    serviceBus.unregisterObject(QStringLiteral("/org/freedesktop/FileManager1"));
    // Both this function and the copy in the view's services hold the sheet's connection. A
    // connection closes when its last reference goes, so both are dropped before
    // disconnectFromBus.
    revealWith = {};
    view.reset();
  }
  QDBusConnection::disconnectFromBus(serviceName);
  QDBusConnection::disconnectFromBus(sheetName);
  // End of input lets read return, the shell exits and the session ends with it. Waiting for the
  // exit without this would run into the timeout.
  session.closeWriteChannel();
  EXPECT_TRUE(session.waitForFinished());
}

// However the settings screen closes, the sheet's request goes with it: the
// next settings screen shows its page, not the sheet again.
TEST_F(ImportSheetAtWork, ClosingTheSettingsScreenTakesTheSheetAlong) {
  // No answer is set: the sheet stays at its introduction and the picker is never asked.
  NotionImportSheet* sheet = openSheet();
  ASSERT_NE(sheet, nullptr);
  EXPECT_TRUE(store->interface().showNotionImport);
  // The screen is closed through the state while the view and its sheet are still there, not
  // through the sheet's own buttons. The request must be cleared all the same.
  store->updateInterface([](InterfaceState& ui) { ui.uncoverContent(); });
  EXPECT_FALSE(store->interface().showNotionImport);
  view.reset();
  store->updateInterface([](InterfaceState& ui) { ui.showSettings = true; });
  // The picker and the other callbacks are left out, since no sheet is expected to come up and use
  // them.
  SettingsServices services;
  services.notionImport.disk = &disk;
  services.notionImport.work = &work;
  services.notionImport.stagingBase = cache.path();
  view = std::make_unique<SettingsView>(*store, std::move(services), AppearanceSettings{});
  view->show();
  settle();
  EXPECT_EQ(view->notionImportSheet(), nullptr);
}

// The real program: "Import from Notion…" in the menu brings up the
// settings screen on its Library page with the sheet over it.
TEST(NotionImportInTheProgram, TheMenuCommandOpensTheLibraryPageWithTheSheet) {
  testing::widgetApplication();
  QTemporaryDir home;
  const QByteArray previousCache = qgetenv("XDG_CACHE_HOME");
  // The program finds its cache folder by itself, so the environment sends it to a temporary one.
  // The old value is put back at the end for the tests that follow.
  qputenv("XDG_CACHE_HOME", home.filePath(QStringLiteral("cache")).toUtf8());
  QCoreApplication::setOrganizationName(QStringLiteral("VelmoraImportSheetTest"));
  // setPath affects QSettings objects made afterwards, so it has to come before the
  // ShellApplication is constructed.
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home.filePath(QStringLiteral("config")));
  {
    testing::ManualTime time;
    ShellApplication shell(time.environment(), home.filePath(QStringLiteral("library")));
    shell.start();
    ASSERT_TRUE(testing::spinUntil([&] { return shell.store() != nullptr; }));
    shell.menu()->validate();
    QAction* command = shell.menu()->action(MenuCommand::importNotion);
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->text(), QStringLiteral("Import from Notion…"));
    command->trigger();
    // Each step is tested for null before the next, because this is polled while the settings
    // screen and then the sheet are still being made.
    auto sheetShown = [&] {
      SettingsView* settings = shell.rootView()->settingsView();
      return settings && settings->notionImportSheet() && settings->notionImportSheet()->isVisible();
    };
    ASSERT_TRUE(testing::spinUntil(sheetShown));
    EXPECT_EQ(shell.rootView()->currentPage(), RootPage::settings);
    EXPECT_EQ(shell.store()->interface().settingsPage, SettingsPage::library);
    EXPECT_NE(shell.rootView()->settingsView()->libraryPage(), nullptr);
    NotionImportSheet* sheet = shell.rootView()->settingsView()->notionImportSheet();
    EXPECT_EQ(sheet->phases()->currentWidget(), sheet->introduction());
    EXPECT_EQ(sheet->parentWidget(), shell.rootView()->settingsView());

    // Leaving the settings screen with the sheet up; the next visit to
    // settings shows just the page.
    shell.store()->updateInterface([](InterfaceState& ui) { ui.showSettings = false; });
    EXPECT_FALSE(shell.store()->interface().showNotionImport);
    shell.menu()->validate();
    shell.menu()->action(MenuCommand::settings)->trigger();
    ASSERT_TRUE(testing::spinUntil([&] { return shell.rootView()->settingsView() != nullptr; }));
    // A sheet asked for by an event still in the queue would come up only now, so the queue is
    // emptied before its absence is checked.
    testing::deliverQueued();
    EXPECT_EQ(shell.rootView()->settingsView()->notionImportSheet(), nullptr);
  }
  qputenv("XDG_CACHE_HOME", previousCache);
}

// The real file dialog, answered like a user: a ZIP, an unzipped export's
// folder (taken, not opened), or cancelled.
TEST(NotionExportFileDialog, TakesAZipOrAFolderAndNothingWhenCancelled) {
  testing::widgetApplication();
  QTemporaryDir exports;
  const QString zip = exports.filePath(QStringLiteral("Notion Export.zip"));
  testexport::NotionExportShape shape;
  shape.pages = 2;
  testexport::writeZip(zip, testexport::generateExport(shape));
  const QString folder = exports.filePath(QStringLiteral("Notion Export"));
  testexport::writeFolder(folder, testexport::generateExport(shape));

  // One round of the dialog: what to select, whether to press the accept button or reject, and
  // what the picker must then report. The last round selects the ZIP and still expects nullopt, so
  // a selection alone does not count.
  struct DialogAnswer {
    QString select;
    bool accept;
    std::optional<QString> expected;
  };
  const std::vector<DialogAnswer> answers{
      {zip, true, zip},
      {folder, true, folder},
      {zip, false, std::nullopt},
  };
  for (const DialogAnswer& answer : answers) {
    SCOPED_TRACE(answer.select.toStdString());
    bool answered = false;
    QString title, acceptLabel;
    // The retries end with this round: a dialog that never showed must not
    // leave a timer that reaches into a round gone (and a later test).
    QObject round;
    // Looks for the modal dialog every 10 ms until it is up. The function names itself in the
    // retry, which is why it is a std::function, and it captures the round's locals by reference.
    std::function<void()> respond = [&] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (!dialog) return QTimer::singleShot(10, &round, respond);
      answered = true;
      title = dialog->windowTitle();
      dialog->setDirectory(exports.path());
      dialog->selectFile(answer.select);
      QPushButton* button = dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Open);
      // The button is pressed only after the selection has enabled it, since a click on a disabled
      // button does nothing. The wait ends after 3000 ms, so a selection the dialog refuses fails
      // the round instead of hanging it.
      testing::spinUntil([&] { return button->isEnabled(); }, 3000);
      testing::deliverQueued();
      acceptLabel = button->text();
      if (answer.accept)
        button->click();
      else
        dialog->reject();
    };
    // Queued before the dialog is opened, so that a dialog running its own event loop inside
    // pickExport would still be answered. told would then be set on return, which the check after
    // the call catches.
    QTimer::singleShot(0, &round, respond);
    // The outer optional says whether the picker has answered, the inner one what it said. A
    // cancelled dialog gives an engaged outer with an empty inner, which differs from no answer
    // yet.
    std::optional<std::optional<QString>> told;
    // Nothing here holds on to the picker after this statement, so the answer has to arrive
    // without the caller's help.
    fileDialogExportPicker(nullptr)->pickExport([&](std::optional<QString> chosen) { told = chosen; });
    EXPECT_FALSE(told.has_value()) << "answered inside the call: the dialog ran a loop of its own";
    ASSERT_TRUE(testing::spinUntil([&] { return told.has_value(); }));
    const std::optional<QString> picked = *told;
    EXPECT_TRUE(answered);
    EXPECT_EQ(title, QStringLiteral("Choose a Notion export"));
    EXPECT_EQ(acceptLabel, QStringLiteral("Review export"));
    EXPECT_EQ(picked, answer.expected);
  }
}

} // namespace
} // namespace velmora
