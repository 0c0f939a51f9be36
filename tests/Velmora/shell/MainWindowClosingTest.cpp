// Closing the main window: the close handler decides, and an approval is for
// the one close it was given for.
#include "ShellTestSupport.h"

#include "Velmora/shell/MainWindow.h"
#include "Velmora/store/Preferences.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace velmora {
namespace {

class MainWindowClosing : public ::testing::Test {
protected:
  void SetUp() override {
    window.setCloseHandler([this] {
      ++asked;
      if (approveWhileAsked) window.approveClose();
      return false;
    });
    window.show();
  }

  // Before any widget of the fixture.
  QApplication& application = testing::widgetApplication();
  QTemporaryDir folder;
  Preferences settings{folder.filePath(QStringLiteral("preferences.ini"))};
  ManualDelayedCalls delays;
  MainWindow window{settings, Appearance::light, delays};
  int asked = 0;
  bool approveWhileAsked = false;
};

// A handler that approves before it returns (a save that was already done)
// hides the window with that very close, and the next close asks again.
TEST_F(MainWindowClosing, AnApprovalGivenWhileTheCloseIsUnderWayHidesTheWindowAtOnce) {
  approveWhileAsked = true;
  window.close();
  EXPECT_FALSE(window.isVisible());
  EXPECT_EQ(asked, 1);

  window.show();
  approveWhileAsked = false;
  window.close();
  EXPECT_TRUE(window.isVisible()) << "an earlier approval let this close through";
  EXPECT_EQ(asked, 2);
}

// A handler that answers later hides the window when it approves; that
// approval lets nothing else through.
TEST_F(MainWindowClosing, AnApprovalGivenLaterHidesTheWindowThenAsksAgain) {
  window.close();
  EXPECT_TRUE(window.isVisible());
  window.approveClose();
  EXPECT_FALSE(window.isVisible());
  EXPECT_EQ(asked, 1);

  window.show();
  window.close();
  EXPECT_TRUE(window.isVisible());
  EXPECT_EQ(asked, 2);
}

} // namespace
} // namespace velmora
