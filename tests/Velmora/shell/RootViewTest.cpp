#include "ShellTestSupport.h"

#include "Velmora/shell/ControlButton.h"
#include "Velmora/shell/MainWindow.h"
#include "Velmora/shell/NoticeBanner.h"
#include "Velmora/shell/OpeningPlaceholder.h"
#include "Velmora/shell/RootView.h"
#include "Velmora/shell/WindowToolbar.h"
#include "Velmora/store/AppStore.h"
#include "Velmora/store/DelayedCalls.h"
#include "Velmora/store/LibraryOpening.h"
#include "Velmora/store/StoreNeighbours.h"

#include "core/storage/LibraryDisk.h"

#include <QLabel>
#include <QSettings>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace velmora {
namespace {

// A store over a library in a temporary folder, with its own preferences.
class RootViewTest : public ::testing::Test {
protected:
  void SetUp() override {
    testing::widgetApplication();
    ASSERT_TRUE(folder.isValid());
    preferences = std::make_unique<QSettings>(folder.filePath(QStringLiteral("preferences.ini")), QSettings::IniFormat);
  }

  AppStore& makeStore(std::optional<LibraryOpening> opening = std::nullopt) {
    if (!opening) opening = LibraryOpening::read(folder.filePath(QStringLiteral("library")), disk, clock);
    store = std::make_unique<AppStore>(StoreEnvironment{disk, *preferences, clock, delays, neighbours}, std::nullopt,
                                       std::move(opening));
    view = std::make_unique<RootView>(*store, AppearanceSettings{});
    view->resize(1120, 800);
    return *store;
  }

  // An opened library with nothing focused: the empty state.
  static LibraryOpening emptyLibrary(std::optional<QString> error = std::nullopt) {
    LibraryOpening opening;
    opening.file = QStringLiteral("/nonexistent/collection.sqlite");
    opening.existed = true;
    opening.error = std::move(error);
    return opening;
  }

  void settle() { testing::spinUntil([] { return false; }, 30); }

  QTemporaryDir folder;
  std::unique_ptr<QSettings> preferences;
  LibraryDisk disk;
  SystemClock clock;
  ManualDelayedCalls delays;
  StoreNeighbours neighbours;
  std::unique_ptr<AppStore> store;
  std::unique_ptr<RootView> view;
};

TEST_F(RootViewTest, FollowsTheStoreFlagsAtEveryChange) {
  AppStore& s = makeStore();
  // A new library focuses its first thought.
  EXPECT_EQ(view->currentPage(), RootPage::focusedThought);
  EXPECT_EQ(view->toolbar()->pageTitle()->text(), QString());

  s.setShowTrash(true);
  settle();
  EXPECT_EQ(view->currentPage(), RootPage::trash);
  s.setBrowsingTasks(true);
  settle();
  EXPECT_EQ(view->currentPage(), RootPage::tasks);
  EXPECT_EQ(view->toolbar()->pageTitle()->text(), QStringLiteral("Trash")) << "the toolbar's own order";
  s.setShowSettings(true);
  settle();
  EXPECT_EQ(view->currentPage(), RootPage::settings);
  EXPECT_EQ(view->toolbar()->pageTitle()->text(), QStringLiteral("Settings"));
  EXPECT_EQ(view->toolbar()->pageTitle()->objectName(), QStringLiteral("window-page-title"));

  s.setShowSettings(false);
  s.setShowTrash(false);
  settle();
  EXPECT_EQ(view->toolbar()->pageTitle()->text(), QStringLiteral("Tasks"));
  EXPECT_TRUE(view->toolbar()->newTaskButton()->isVisibleTo(view.get()));
}

TEST_F(RootViewTest, SidebarButtonTogglesTheSidebarAndSaysSo) {
  AppStore& s = makeStore();
  ASSERT_TRUE(s.showLibrary());
  QToolButton* button = view->toolbar()->sidebarButton();
  EXPECT_EQ(button->toolTip(), QStringLiteral("Hide sidebar · Ctrl+Alt+B"));
  EXPECT_EQ(view->sidebarSlot()->width(), RootView::kSidebarWidth);
  button->click();
  settle();
  EXPECT_FALSE(s.showLibrary());
  EXPECT_EQ(view->sidebarSlot()->maximumWidth(), 0);
  EXPECT_EQ(button->toolTip(), QStringLiteral("Show sidebar · Ctrl+Alt+B"));
  EXPECT_EQ(button->accessibleName(), QStringLiteral("Show sidebar"));
  // A change made elsewhere (the menu, the keyboard) is followed too.
  s.setShowLibrary(true);
  settle();
  EXPECT_EQ(button->toolTip(), QStringLiteral("Hide sidebar · Ctrl+Alt+B"));
}

TEST_F(RootViewTest, EmptyStateInvitesWritingUnlessReadOnly) {
  makeStore(emptyLibrary());
  EXPECT_EQ(view->currentPage(), RootPage::empty);
  EXPECT_TRUE(view->startWritingButton()->isEnabled());
  EXPECT_EQ(view->startWritingButton()->style().emphasis, ControlEmphasis::primary);
  EXPECT_EQ(view->startWritingButton()->height(), 32);
  int started = 0;
  view->setStartWriting([&] { ++started; });
  view->startWritingButton()->click();
  EXPECT_EQ(started, 1);

  makeStore(emptyLibrary(QStringLiteral("The library could not be read.")));
  ASSERT_TRUE(store->readOnly());
  EXPECT_FALSE(view->startWritingButton()->isEnabled());
}

TEST_F(RootViewTest, NoticeShowsUntilDismissedAndWaitsBehindSearch) {
  AppStore& s = makeStore();
  view->show();
  EXPECT_FALSE(view->noticeBanner()->isVisible());
  s.setNotice(QStringLiteral("Changes saved."));
  settle();
  EXPECT_TRUE(view->noticeBanner()->isVisible());
  EXPECT_TRUE(view->noticeBanner()->findChild<QLabel*>()->text() == QStringLiteral("Changes saved."));
  // Nothing remembered for this sentence: only the dismiss button.
  for (ControlButton* button : view->noticeBanner()->findChildren<ControlButton*>())
    EXPECT_EQ(button->isVisible(), button == view->noticeBanner()->dismissButton());
  const QRect banner = view->noticeBanner()->geometry();
  EXPECT_EQ(banner.bottom() + 1, view->height() - 22);
  EXPECT_NEAR(banner.center().x(), view->width() / 2, 1);

  s.setShowSearch(true);
  settle();
  EXPECT_FALSE(view->noticeBanner()->isVisible());
  s.setShowSearch(false);
  settle();
  ASSERT_TRUE(view->noticeBanner()->isVisible());
  view->noticeBanner()->dismissButton()->click();
  settle();
  EXPECT_FALSE(s.notice().has_value());
  EXPECT_FALSE(view->noticeBanner()->isVisible());
}

// Renders the window to a file when VELMORA_SHELL_SCREENSHOT names one (for
// looking at the look by hand); otherwise only checks that it renders.
TEST_F(RootViewTest, RendersInTheMainWindow) {
  makeStore(emptyLibrary());
  store->setNotice(QStringLiteral("Workspace restored."));
  MainWindow window(*preferences, Appearance::light);
  EXPECT_EQ(window.minimumSize(), QSize(760, 560));
  window.resize(1120, 800);
  window.showContent(view.release());
  window.show();
  settle();
  const QPixmap shot = window.grab();
  EXPECT_EQ(shot.size(), QSize(1120, 800));
  const QString file = qEnvironmentVariable("VELMORA_SHELL_SCREENSHOT");
  if (!file.isEmpty()) shot.save(file);
}

} // namespace
} // namespace velmora

namespace velmora {
namespace {

TEST(OpeningPlaceholder, AnnouncesOnlyAfterAQuarterSecond) {
  testing::widgetApplication();
  OpeningPlaceholder placeholder(Appearance::light);
  EXPECT_FALSE(placeholder.showsProgress());
  testing::spinUntil([] { return false; }, 100);
  EXPECT_FALSE(placeholder.showsProgress());
  EXPECT_TRUE(testing::spinUntil([&] { return placeholder.showsProgress(); }, 2000));
}

TEST(MainWindowGeometry, KeptUnderItsSettingAcrossRuns) {
  testing::widgetApplication();
  QTemporaryDir folder;
  QSettings settings(folder.filePath(QStringLiteral("preferences.ini")), QSettings::IniFormat);
  {
    MainWindow first(settings, Appearance::light);
    first.show();
    first.resize(900, 640);
    first.hide();
  }
  EXPECT_TRUE(settings.contains(QString::fromLatin1(MainWindow::kGeometryKey)));
  MainWindow second(settings, Appearance::light);
  EXPECT_EQ(second.size(), QSize(900, 640));
}

} // namespace
} // namespace velmora
