// The storage recovery banner: its texts and button per state, the details
// that fold under it (16 to 100 px, selectable), and its place in the root
// view.
#include "ShellStoreFixture.h"
#include "tests/support/DrawnText.h"

#include "bench/support/LibraryGenerator.h"

#include "Velmora/controls/ControlButton.h"
#include "Velmora/shell/RootView.h"
#include "Velmora/shell/StorageRecoveryBanner.h"
#include "Velmora/store/StorageRecovery.h"

#include <QLabel>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

namespace velmora {
namespace {

TEST(StorageBannerTexts, PerState) {
  const StorageBannerTexts readOnly = storageBannerTexts(true, false);
  EXPECT_EQ(readOnly.title, QStringLiteral("Library couldn’t open"));
  EXPECT_EQ(readOnly.explanation,
            QStringLiteral("Your saved files are unchanged. Open Library settings to restore a backup."));
  EXPECT_EQ(readOnly.button, QStringLiteral("Library settings"));
  EXPECT_EQ(readOnly.buttonAccessibleName, QStringLiteral("Open library recovery settings"));
  EXPECT_EQ(storageBannerTexts(true, true), readOnly);

  const StorageBannerTexts failed = storageBannerTexts(false, false);
  EXPECT_EQ(failed.title, QStringLiteral("Changes aren’t saved"));
  EXPECT_EQ(failed.explanation, QStringLiteral("Keep Velmora open so your latest changes aren’t lost."));
  EXPECT_EQ(failed.button, QStringLiteral("Retry saving"));
  EXPECT_EQ(storageBannerTexts(false, true).button, QStringLiteral("Saving…"));

  // A library that opened read-only for a known reason says it above its
  // sentence.
  const StorageBannerTexts full = storageBannerTexts(
      true, false, OpeningProblem{QStringLiteral("The disk is full"), QStringLiteral("The disk holding it is full.")});
  EXPECT_EQ(full.title, QStringLiteral("The disk is full"));
  EXPECT_EQ(full.explanation, QStringLiteral("The disk holding it is full."));
  EXPECT_EQ(full.button, QStringLiteral("Library settings"));

  EXPECT_EQ(storageDetailsHeight(0), 16);
  EXPECT_EQ(storageDetailsHeight(15), 16);
  EXPECT_EQ(storageDetailsHeight(60), 60);
  EXPECT_EQ(storageDetailsHeight(100), 100);
  EXPECT_EQ(storageDetailsHeight(1500), 100);
}

class StorageBanner : public testing::ShellStoreFixture {
protected:
  void TearDown() override {
    banner.reset();
    recovery.reset();
    ShellStoreFixture::TearDown();
  }
  StorageRecoveryBanner& make() {
    recovery = std::make_unique<StorageRecoveryController>(*store);
    banner = std::make_unique<StorageRecoveryBanner>(*store, *recovery, Appearance::light,
                                                     [this](SettingsPage page) { opened.push_back(page); });
    banner->resize(700, 300);
    banner->show();
    return *banner;
  }
  LibraryOpening failedOpening(const QString& error, const QString& detail) {
    LibraryOpening opening;
    opening.file = QDir(libraryFolder()).filePath(QStringLiteral("collection.sqlite"));
    opening.error = error;
    opening.errorDetail = detail;
    return opening;
  }

  std::unique_ptr<StorageRecoveryController> recovery;
  std::unique_ptr<StorageRecoveryBanner> banner;
  std::vector<SettingsPage> opened;
};

TEST_F(StorageBanner, ALibraryThatCouldNotOpenLeadsToTheLibrarySettings) {
  makeStore(failedOpening(QStringLiteral("The library file is damaged."), QStringLiteral("file is not a database")));
  StorageRecoveryBanner& b = make();
  EXPECT_EQ(b.titleLabel()->text(), QStringLiteral("Library couldn’t open"));
  EXPECT_EQ(b.recoveryButton()->text(), QStringLiteral("Library settings"));
  EXPECT_EQ(b.recoveryButton()->accessibleName(), QStringLiteral("Open library recovery settings"));
  b.recoveryButton()->click();
  EXPECT_EQ(opened, std::vector<SettingsPage>{SettingsPage::library});
  recovery->retry();
  EXPECT_FALSE(recovery->retrying()) << "nothing to retry on a read-only library";

  EXPECT_FALSE(b.detailsBox()->isVisibleTo(&b));
  EXPECT_EQ(b.detailsButton()->text(), QStringLiteral("Show details"));
  b.detailsButton()->click();
  EXPECT_TRUE(b.detailsBox()->isVisibleTo(&b));
  EXPECT_EQ(b.detailsButton()->text(), QStringLiteral("Hide details"));
  EXPECT_EQ(b.detailsBox()->accessibleName(), QStringLiteral("Storage error details"));
  EXPECT_EQ(b.detailsText()->text(), QStringLiteral("The library file is damaged.\n\nfile is not a database"));
  EXPECT_TRUE(b.detailsText()->textInteractionFlags() & Qt::TextSelectableByMouse);
}

// The opening's headline and sentence lead; the details keep the storage
// layer's own words.
TEST_F(StorageBanner, AReadOnlyOpeningShowsWhatHappenedAboveItsSentence) {
  LibraryOpening opening =
      failedOpening(QStringLiteral("The library file is damaged."), QStringLiteral("file is not a database"));
  opening.errorHeadline = QStringLiteral("The library is damaged");
  makeStore(std::move(opening));
  StorageRecoveryBanner& b = make();
  EXPECT_EQ(b.titleLabel()->text(), QStringLiteral("The library is damaged"));
  EXPECT_EQ(b.explanationLabel()->text(), QStringLiteral("The library file is damaged."));
  EXPECT_EQ(b.recoveryButton()->text(), QStringLiteral("Library settings"));
  b.detailsButton()->click();
  EXPECT_EQ(b.detailsText()->text(), QStringLiteral("The library file is damaged.\n\nfile is not a database"));
}

// A library whose bytes 8192 to 48191 were overwritten opens what could be
// read; "Show details", clicked through the window, unfolds the error's
// words as the window draws them: the sentence and, in words, what
// couldn't be read, never the reader's own marks.
TEST_F(StorageBanner, TheDetailsOfADamagedLibraryAreWords) {
  {
    LibraryShape shape;
    shape.thoughts = 60;
    shape.blocks = 900;
    Archive archive;
    archive.collection = generateLibrary(shape);
    QDir().mkpath(libraryFolder());
    ASSERT_TRUE(disk.write(archive, QDir(libraryFolder()).filePath(QStringLiteral("collection.sqlite"))));
  }
  QFile file(QDir(libraryFolder()).filePath(QStringLiteral("collection.sqlite")));
  ASSERT_GT(file.size(), 48192);
  ASSERT_TRUE(file.open(QIODevice::ReadWrite));
  ASSERT_TRUE(file.seek(8192));
  ASSERT_EQ(file.write(QByteArray(40000, char(0x5A))), 40000);
  file.close();
  makeStore();
  ASSERT_TRUE(store->readOnly());
  ASSERT_EQ(store->openingHeadline(), QStringLiteral("Part of the library is damaged"));
  StorageRecoveryBanner& b = make();
  settle();
  const QPoint button = b.detailsButton()->mapTo(&b, b.detailsButton()->rect().center());
  QTest::mouseClick(b.windowHandle(), Qt::LeftButton, Qt::NoModifier, button);
  settle();
  ASSERT_TRUE(b.detailsBox()->isVisible());
  QString shown;
  for (const testing::DrawnText& run : testing::drawnTexts(*b.detailsText())) shown += run.text + u' ';
  // Lines wrap anywhere: compared without their spaces.
  const auto unspaced = [](QString text) { return text.remove(QRegularExpression(QStringLiteral("\\s"))); };
  EXPECT_TRUE(unspaced(shown).startsWith(unspaced(*store->saving().error()))) << shown.toStdString();
  EXPECT_TRUE(shown.contains(QStringLiteral("couldn\u2019t be read."))) << shown.toStdString();
  EXPECT_FALSE(shown.contains(QStringLiteral("\u2026"))) << shown.toStdString();
}

TEST_F(StorageBanner, AFailedSaveOffersARetryAndTheDetailsFoldWhenReadOnlyChanges) {
  makeStore(libraryOf({QStringLiteral("Kept")}));
  store->saving().setError(QStringLiteral("The library couldn’t be saved."), false,
                           QStringLiteral("database or disk is full"));
  StorageRecoveryBanner& b = make();
  EXPECT_EQ(b.titleLabel()->text(), QStringLiteral("Changes aren’t saved"));
  EXPECT_EQ(b.recoveryButton()->text(), QStringLiteral("Retry saving"));
  EXPECT_TRUE(b.recoveryButton()->isEnabled());
  b.detailsButton()->click();
  ASSERT_TRUE(b.showsDetails());

  // Pressed: "Saving…", disabled, until the save returns.
  b.recoveryButton()->click();
  EXPECT_TRUE(recovery->retrying());
  EXPECT_EQ(b.recoveryButton()->text(), QStringLiteral("Saving…"));
  EXPECT_FALSE(b.recoveryButton()->isEnabled());
  ASSERT_TRUE(testing::spinUntil([&] { return !recovery->retrying(); }));
  EXPECT_EQ(b.recoveryButton()->text(), QStringLiteral("Retry saving"));

  // Read-only now (a restore holds the saving): the details fold.
  store->saving().setError(QStringLiteral("The library couldn’t be saved."));
  store->saving().hold();
  Q_EMIT store->readOnlyChanged();
  EXPECT_FALSE(b.showsDetails());
  EXPECT_EQ(b.titleLabel()->text(), QStringLiteral("Library couldn’t open"));
  store->saving().release();
}

TEST_F(StorageBanner, TheDetailsGrowWithTheTextUpTo100AndThenScroll) {
  makeStore(failedOpening(QStringLiteral("One line."), QString()));
  StorageRecoveryBanner& b = make();
  b.setShowsDetails(true);
  QCoreApplication::processEvents();
  EXPECT_GE(b.detailsBox()->height(), 16);
  EXPECT_LT(b.detailsBox()->height(), 100);

  QStringList lines;
  for (int i = 0; i < 40; ++i) lines << QStringLiteral("line %1 of the storage layer's words").arg(i);
  banner.reset();
  makeStore(failedOpening(lines.join(QLatin1Char('\n')), QString()));
  StorageRecoveryBanner& tall = make();
  tall.setShowsDetails(true);
  QCoreApplication::processEvents();
  EXPECT_EQ(tall.detailsBox()->height(), 100);
  EXPECT_GT(tall.detailsBox()->verticalScrollBar()->maximum(), 0);
}

TEST_F(StorageBanner, TheRootViewShowsItOnlyWhileAnErrorStands) {
  makeStore(libraryOf({QStringLiteral("Kept")}));
  RootView view(*store, AppearanceSettings{});
  std::vector<SettingsPage> pages;
  StorageRecoveryController shared(*store);
  view.setStorageRecovery(&shared, [&](SettingsPage page) { pages.push_back(page); });
  EXPECT_EQ(view.storageBanner(), nullptr);
  store->saving().setError(QStringLiteral("The library couldn’t be saved."));
  settle();
  ASSERT_NE(view.storageBanner(), nullptr);
  view.storageBanner()->setShowsDetails(true);
  store->saving().setError(std::nullopt);
  settle();
  EXPECT_EQ(view.storageBanner(), nullptr);
  // Set anew: a new banner, folded.
  store->saving().setError(QStringLiteral("The library couldn’t be saved."));
  settle();
  ASSERT_NE(view.storageBanner(), nullptr);
  EXPECT_FALSE(view.storageBanner()->showsDetails());
}

} // namespace
} // namespace velmora
