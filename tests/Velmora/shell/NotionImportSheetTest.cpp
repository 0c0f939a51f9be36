// The import sheet driven like a user, offscreen: the Library page's entry
// presents it, the picker (answered here) gives a generated export, the
// reading turns into the review, the filter and the selection buttons work
// on the matches, the import button commits and the completion opens the
// new workspace; closing before the import removes the staging batch.
#include "ShellStoreFixture.h"

#include "Velmora/import/ExportPicker.h"
#include "Velmora/import/KeptBatches.h"
#include "Velmora/import/NotionImportController.h"
#include "Velmora/import/NotionImportStaging.h"
#include "Velmora/shell/ControlButton.h"
#include "Velmora/shell/LibrarySettingsPage.h"
#include "Velmora/shell/NotionImportReview.h"
#include "Velmora/shell/NotionImportSheet.h"
#include "Velmora/shell/PageChrome.h"
#include "Velmora/shell/SettingsView.h"

#include "bench/support/NotionExportGenerator.h"
#include "core/import/NotionImportBatch.h"

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

namespace velmora {
namespace {

// Stands in for the file dialog: it gives back the answer it was built with, whenever asked. The
// answer is stored at construction, so a later change to the fixture's own answer does not reach a
// picker already made.
class SheetAnswers final : public ExportPicker {
public:
  explicit SheetAnswers(std::optional<QString> answer) : answer_(std::move(answer)) {}
  std::optional<QString> pickExport() override { return answer_; }

private:
  std::optional<QString> answer_;
};

// A test sets the answer first, then calls openSheet(), which builds the settings view and
// presents the sheet. What the sheet asks of the window outside it is only noted, in revealed and
// openedWorkspaces.
class ImportSheetAtWork : public testing::ShellStoreFixture {
protected:
  void TearDown() override {
    // The view was built on *store, so it has to go before the base fixture's teardown runs.
    view.reset();
    ShellStoreFixture::TearDown();
  }

  QString exportZip(int pages) {
    testexport::NotionExportShape shape;
    shape.pages = pages;
    // The name is fixed, so a second call in one test would write to the same path. It also
    // differs from the name the kept copy gets, which the first test checks.
    const QString path = QDir(exports.path()).filePath(QStringLiteral("Notion Export.zip"));
    testexport::writeZip(path, testexport::generateExport(shape));
    return path;
  }

  // The Library page, its "Import…" pressed: the sheet comes up over it.
  NotionImportSheet* openSheet() {
    // An existing store is kept, so a second call in one test meets the library the first import
    // wrote to. A new store here would forget the pages imported before.
    if (!store) makeStore();
    store->updateInterface([](InterfaceState& ui) {
      ui.settingsPage = SettingsPage::library;
      ui.showSettings = true;
    });
    SettingsServices services;
    services.notionImport.disk = &disk;
    services.notionImport.work = &work;
    services.notionImport.stagingBase = cache.path();
    // The answer is read when the picker is asked for, not when the view is built, and each
    // request gets a picker of its own.
    services.notionImport.picker = [this](QWidget*) { return std::make_unique<SheetAnswers>(answer); };
    services.notionImport.reveal = [this](const QString& path) { revealed << path; };
    services.notionImport.openWorkspace = [this](const QString& id) { openedWorkspaces << id; };
    // On a second call the new view is built before the assignment destroys the old one, so for a
    // moment both stand on the same store.
    view = std::make_unique<SettingsView>(*store, std::move(services), AppearanceSettings{});
    view->resize(900, 720);
    view->show();
    settle();
    view->libraryPage()->importButton()->click();
    // An ASSERT cannot be used in a function that returns a value, so a sheet that never comes is
    // only recorded here. The pointer may then be null, which is why each test asserts on it.
    EXPECT_TRUE(testing::spinUntil([&] { return view->notionImportSheet() && view->notionImportSheet()->isVisible(); }));
    return view->notionImportSheet();
  }

  QString staging() const { return QDir(cache.path()).filePath(notionStaging::kFolderName); }

  QTemporaryDir cache;
  QTemporaryDir exports;
  // The services hold a pointer to this queue and to the disk, so it is declared before the view
  // and outlives it.
  TaskQueue work;
  std::optional<QString> answer;
  QStringList revealed;
  QStringList openedWorkspaces;
  std::unique_ptr<SettingsView> view;
};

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
  // isVisibleTo() asks whether the widget would show whenever the sheet does, so the check is
  // about the line's own state and not about the window.
  EXPECT_FALSE(sheet->errorLine()->isVisibleTo(sheet));

  // Reading, then the review with every page chosen.
  sheet->rightButton()->click();
  // No events run between the click and this check, so the click itself has to switch to the
  // reading phase. The review can then come only while spinUntil() waits below.
  EXPECT_EQ(sheet->phases()->currentWidget(), sheet->reading());
  EXPECT_EQ(sheet->readingText()->text(), QStringLiteral("Reading export…"));
  EXPECT_EQ(sheet->closeButton()->toolTip(), QStringLiteral("Cancel import"));
  EXPECT_FALSE(sheet->rightButton()->isVisibleTo(sheet));
  ASSERT_TRUE(testing::spinUntil([&] { return sheet->phases()->currentWidget() == sheet->review(); }));
  NotionImportReview* review = sheet->review();
  EXPECT_EQ(sheet->subtitle()->text(), QStringLiteral("Review what will be added. Your existing writing stays as it is."));
  EXPECT_EQ(review->summary()->text(), QStringLiteral("12 pages"));
  EXPECT_EQ(review->files()->text(), QStringLiteral("· 3 files"));
  EXPECT_EQ(review->newSelected()->text(), QStringLiteral("12 new selected"));
  EXPECT_EQ(sheet->rightButton()->text(), QStringLiteral("Import 12 pages"));
  EXPECT_EQ(review->selectButton()->text(), QStringLiteral("Select all"));
  EXPECT_FALSE(review->selectButton()->isEnabled()) << "everything is chosen already";
  EXPECT_EQ(review->detailsToggle()->text(), QStringLiteral("What changes during import"));
  EXPECT_FALSE(review->detailsToggle()->isChecked());
  EXPECT_EQ(review->privacyNote()->text(), QStringLiteral("The import is local. You can connect sync and Intelligence later."));
  EXPECT_EQ(review->model()->rowCount(), 12);
  const QModelIndex first = review->model()->index(0);
  EXPECT_EQ(first.data(Qt::AccessibleTextRole).toString(), QStringLiteral("Import Page 0"));
  EXPECT_EQ(first.data(NotionImportPageModel::folderRole).toString(), QStringLiteral("Top level"));

  // The filter: "Page 1" matches pages 1, 10 and 11 by title and 8 and 9
  // by their path (they live under page 1); deselecting them.
  QTest::keyClicks(review->filterField()->field(), QStringLiteral("Page 1"));
  EXPECT_EQ(review->model()->rowCount(), 5);
  EXPECT_EQ(review->selectButton()->text(), QStringLiteral("Select matches"));
  EXPECT_EQ(review->deselectButton()->text(), QStringLiteral("Deselect matches"));
  review->deselectButton()->click();
  // The 12 chosen pages less the 5 matches leave 7: the button acts on the rows the filter shows,
  // and the rows it hides stay chosen.
  EXPECT_EQ(review->newSelected()->text(), QStringLiteral("7 new selected"));
  EXPECT_EQ(sheet->rightButton()->text(), QStringLiteral("Import 7 pages"));
  // None of the matches is chosen now, so there is nothing left to deselect and something to
  // select.
  EXPECT_FALSE(review->deselectButton()->isEnabled());
  EXPECT_TRUE(review->selectButton()->isEnabled());
  // Return belongs to the filter while it has the keyboard.
  review->filterField()->field()->setFocus();
  // Return on the sheet presses its right button, as the Escape test relies on, and here that
  // button would start the import. The filter has to keep the key to itself.
  QTest::keyClick(review->filterField()->field(), Qt::Key_Return);
  EXPECT_FALSE(sheet->controller().committing());
  // The letters follow what is already in the field, so the filter becomes "Page 1zzz" and no row
  // is left. Both selection buttons are then off, whatever is chosen among the hidden rows.
  QTest::keyClicks(review->filterField()->field(), QStringLiteral("zzz"));
  EXPECT_TRUE(review->noMatches()->isVisibleTo(review));
  EXPECT_FALSE(review->selectButton()->isEnabled());
  EXPECT_FALSE(review->deselectButton()->isEnabled());
  review->filterField()->clearFilter();
  // Clearing the filter brings the rows back but not the choice: the import below still takes 7
  // pages.
  EXPECT_EQ(review->model()->rowCount(), 12);

  // Importing: busy, then the completion.
  const QString batch = sheet->controller().plan()->id;
  sheet->rightButton()->click();
  // Again checked before any events run: the busy state has to be there as soon as the click
  // returns, so that a second click or a close cannot slip in.
  EXPECT_EQ(sheet->rightButton()->text(), QStringLiteral("Importing…"));
  EXPECT_FALSE(sheet->rightButton()->isEnabled());
  EXPECT_FALSE(sheet->closeButton()->isEnabled());
  QTest::keyClick(sheet, Qt::Key_Escape);
  EXPECT_TRUE(sheet->isVisible()) << "no closing while committing";
  // If the completion never comes, the sheet's own error text is printed with the failure.
  ASSERT_TRUE(testing::spinUntil([&] { return sheet->phases()->currentWidget() == sheet->completion(); }))
      << sheet->errorLine()->text().toStdString();
  EXPECT_EQ(sheet->title()->text(), QStringLiteral("Your writing is here"));
  EXPECT_EQ(sheet->subtitle()->text(), QStringLiteral("Your Notion pages are now thoughts in Velmora."));
  EXPECT_EQ(sheet->completionHeadline()->text(), QStringLiteral("7 pages imported"));
  // The 5 deselected pages do not count as skipped. That line is for pages already in the library,
  // as the last test shows.
  EXPECT_FALSE(sheet->skippedLine()->isVisibleTo(sheet));
  EXPECT_EQ(sheet->leftButton()->text(), QStringLiteral("Done"));
  EXPECT_EQ(sheet->rightButton()->text(), QStringLiteral("Open workspace"));

  // The kept export, then the report, in the file manager.
  sheet->showOriginalsButton()->click();
  sheet->showReportButton()->click();
  const QString kept = QDir(keptBatches::folderBeside(store->file())).filePath(batch);
  // Both files lie in the batch's folder beside the library file, not in the staging folder. The
  // picked "Notion Export.zip" is kept under a name of its own.
  EXPECT_EQ(revealed, (QStringList{kept + "/Original Notion export.zip", kept + "/Import report.json"}));

  // Copied before the click, because opening the workspace closes the sheet that owns the
  // controller.
  const QString workspace = *sheet->controller().result()->workspaceID;
  sheet->rightButton()->click();
  settle();
  EXPECT_EQ(openedWorkspaces, QStringList{workspace});
  EXPECT_FALSE(store->interface().showSettings);
  EXPECT_FALSE(store->interface().showNotionImport);
}

TEST_F(ImportSheetAtWork, EscapeDuringTheReviewRemovesTheStagingBatch) {
  answer = exportZip(4);
  NotionImportSheet* sheet = openSheet();
  ASSERT_NE(sheet, nullptr);
  // With the introduction showing, Return does what a click on "Choose export…" does.
  QTest::keyClick(sheet, Qt::Key_Return);
  ASSERT_TRUE(testing::spinUntil([&] { return sheet->phases()->currentWidget() == sheet->review(); }));
  // The path is copied while the sheet lives, since the folder is looked for again after the sheet
  // has been deleted.
  const QString batch = sheet->controller().plan()->folder;
  ASSERT_TRUE(QFileInfo::exists(batch));
  QPointer<NotionImportSheet> watched(sheet);
  QTest::keyClick(sheet, Qt::Key_Escape);
  settle();
  EXPECT_FALSE(store->interface().showNotionImport);
  // Outside a running event loop a deferred deletion happens only when its event is sent, so it is
  // sent here before the pointer is checked.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(watched.isNull()) << "the sheet goes";
  // The folder may go a little after the sheet does, so its removal is waited for.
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
  // "Done" closes the first sheet. The pointer is not used again until openSheet() gives it a new
  // one.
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
  // Pages already imported can still be chosen, yet they do not count as new. With 3 chosen and 0
  // new, the button offers to keep the originals instead of importing pages.
  EXPECT_EQ(review->newSelected()->text(), QStringLiteral("0 new selected"));
  EXPECT_EQ(sheet->rightButton()->text(), QStringLiteral("Keep originals"));
  review->deselectButton()->click();
  EXPECT_FALSE(sheet->rightButton()->isEnabled()) << "nothing chosen";
  // Choosing the rows again turns the button back on after the empty selection turned it off.
  review->selectButton()->click();
  sheet->rightButton()->click();
  ASSERT_TRUE(testing::spinUntil([&] { return sheet->phases()->currentWidget() == sheet->completion(); }));
  EXPECT_EQ(sheet->title()->text(), QStringLiteral("Originals are available"));
  EXPECT_EQ(sheet->completionHeadline()->text(), QStringLiteral("Original files saved"));
  // All 3 pages of the export were imported the first time, so all 3 are counted here and no
  // thought is added.
  EXPECT_EQ(sheet->skippedLine()->text(), QStringLiteral("3 already imported · existing writing kept."));
  EXPECT_FALSE(sheet->rightButton()->isVisibleTo(sheet)) << "no workspace was made";
}

} // namespace
} // namespace velmora
