// The history page in the whole shell: reached from the main menu, loading
// then showing the rail, and left again with Back.
#include "ShellTestSupport.h"

#include "Velmora/activity/HistoryBrowser.h"
#include "Velmora/activity/HistoryRail.h"
#include "Velmora/shell/MainMenu.h"
#include "Velmora/shell/RootView.h"
#include "Velmora/shell/ShellApplication.h"
#include "Velmora/store/AppStore.h"

#include <QAction>
#include <QSettings>
#include <QStackedWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace velmora {
namespace {

// Keeps one run's settings and library inside a temporary folder, so a test can build a whole
// shell without touching the user's own. SetUp must redirect the settings before the test body
// constructs the shell, which is handed its environment by the manual time.
class HistoryPageTest : public ::testing::Test {
protected:
  void SetUp() override {
    testing::widgetApplication();
    ASSERT_TRUE(home.isValid());
    QCoreApplication::setOrganizationName(QStringLiteral("VelmoraHistoryPageTest"));
    // These paths are static to the process, so they stay set after this test ends. Both formats
    // are redirected, whichever one a QSettings uses.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home.filePath(QStringLiteral("config")));
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, home.filePath(QStringLiteral("config")));
  }

  // Both members outlive the shell, a local of the test body.
  QTemporaryDir home;
  testing::ManualTime time;
};

TEST_F(HistoryPageTest, ShowHistoryFromTheMainMenuShowsLoadingThenTheRailAndBackLeavesIt) {
  ShellApplication shell(time.environment(), home.filePath(QStringLiteral("library")));
  shell.start();
  ASSERT_TRUE(testing::spinUntil([&] { return shell.store() != nullptr; }));
  const RootPage before = shell.rootView()->currentPage();
  // Without this, the last check could pass with Back doing nothing.
  ASSERT_NE(before, RootPage::history);

  QAction* show = shell.menu()->action(MenuCommand::showHistory);
  ASSERT_NE(show, nullptr);
  EXPECT_EQ(show->text(), QStringLiteral("Show History"));
  show->trigger();
  QCoreApplication::processEvents();
  EXPECT_EQ(shell.rootView()->currentPage(), RootPage::history);
  HistoryBrowser* page = shell.rootView()->historyBrowser();
  ASSERT_NE(page, nullptr);
  // Checked after a single round of events, since spinning first could let the load finish and
  // miss this page.
  EXPECT_EQ(page->body()->currentWidget(), page->loadingPage());
  ASSERT_TRUE(testing::spinUntil([&] { return page->body()->currentWidget() == page->rail(); }));
  // The fixture records no activity, yet the rail must still have slots.
  EXPECT_FALSE(page->rail()->shownSlots().empty());

  QAction* back = shell.menu()->action(MenuCommand::back);
  ASSERT_NE(back, nullptr);
  back->trigger();
  QCoreApplication::processEvents();
  EXPECT_EQ(shell.rootView()->currentPage(), before);
}

} // namespace
} // namespace velmora
