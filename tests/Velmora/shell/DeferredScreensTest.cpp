// The screens the first view does not show are made when first shown, and
// are reached from the menu as before; the symbols and the menu bar's
// overflow arrow are drawn when first asked for.
#include "ShellTestSupport.h"

#include "Velmora/activity/HistoryBrowser.h"
#include "Velmora/controls/DeferredIcon.h"
#include "Velmora/controls/PaletteInput.h"
#include "Velmora/library/views/SearchLayer.h"
#include "Velmora/library/views/SearchPalette.h"
#include "Velmora/library/views/page/LibraryPage.h"
#include "Velmora/shell/MainMenu.h"
#include "Velmora/shell/ProgramStyle.h"
#include "Velmora/shell/RootView.h"
#include "Velmora/shell/ShellApplication.h"

#include <QAction>
#include <QSettings>
#include <QStyleFactory>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace velmora {
namespace {

// Gives each test a temporary home for library and settings, and a clock it controls. The shell is
// a local of the test body, so it is gone before the fixture removes the folder.
class DeferredScreensTest : public ::testing::Test {
protected:
  void SetUp() override {
    testing::widgetApplication();
    ASSERT_TRUE(home.isValid());
    QCoreApplication::setOrganizationName(QStringLiteral("VelmoraDeferredScreensTest"));
    // QSettings::setPath does not affect QSettings objects that already exist, so the redirect has
    // to come before the shell is built. Both formats are redirected, which keeps the user's own
    // settings out of the test.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home.filePath(QStringLiteral("config")));
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, home.filePath(QStringLiteral("config")));
  }

  QTemporaryDir home;
  testing::ManualTime time;
};

TEST_F(DeferredScreensTest, LibraryHistoryAndSearchAreMadeWhenFirstShownFromTheMenu) {
  ShellApplication shell(time.environment(), home.filePath(QStringLiteral("library")));
  shell.start();
  // The store appears only as the event loop runs after start(), so the checks that nothing was
  // made yet are taken on a shell that has its library open.
  ASSERT_TRUE(testing::spinUntil([&] { return shell.store() != nullptr; }));
  RootView* view = shell.rootView();
  EXPECT_EQ(view->historyBrowser(), nullptr);
  EXPECT_EQ(view->findChild<LibraryPage*>(), nullptr);
  EXPECT_EQ(view->findChild<SearchPalette*>(), nullptr);

  // Goes through the menu's action, as a user would, then handles pending events once. That one
  // pass need not be enough for a screen to become visible, so visibility is waited for
  // separately.
  const auto trigger = [&](MenuCommand command) {
    QAction* action = shell.menu()->action(command);
    ASSERT_NE(action, nullptr);
    action->trigger();
    QCoreApplication::processEvents();
  };
  trigger(MenuCommand::showLibrary);
  EXPECT_EQ(view->currentPage(), RootPage::library);
  auto* library = view->findChild<LibraryPage*>();
  ASSERT_NE(library, nullptr);
  EXPECT_TRUE(testing::spinUntil([&] { return library->isVisible(); }));

  trigger(MenuCommand::showHistory);
  EXPECT_EQ(view->currentPage(), RootPage::history);
  ASSERT_NE(view->historyBrowser(), nullptr);
  EXPECT_TRUE(testing::spinUntil([&] { return view->historyBrowser()->isVisible(); }));

  trigger(MenuCommand::searchOrLink);
  auto* palette = view->findChild<SearchPalette*>();
  ASSERT_NE(palette, nullptr);
  EXPECT_TRUE(view->searchLayer()->presented());
  // With the field as focus proxy, keyboard focus given to the layer lands in the field made just
  // now.
  EXPECT_EQ(view->searchLayer()->focusProxy(), static_cast<QWidget*>(palette->field()));

  // Each is made once: showing them again keeps the same screens.
  trigger(MenuCommand::showLibrary);
  // A screen built again on the second visit would leave two children here.
  EXPECT_EQ(view->findChildren<LibraryPage*>().size(), 1);
  EXPECT_EQ(view->findChildren<SearchPalette*>().size(), 1);
}

// Renders to an image so that icons can be compared by their pixels.
QImage pictureOf(const QIcon& icon, int side, QIcon::Mode mode = QIcon::Normal) {
  return icon.pixmap(QSize(side, side), mode).toImage();
}

TEST(DeferredIconTest, MakesItsIconOnceWhenFirstAskedForAPictureAndThenAnswersAsThatIcon) {
  testing::widgetApplication();
  int made = 0;
  QPixmap red(16, 16);
  red.fill(Qt::red);
  const QIcon icon = deferredIcon([&] {
    ++made;
    return QIcon(red);
  });
  // Copied before the first picture is drawn, so the copy must share the icon made later instead
  // of making another.
  const QIcon copy = icon;
  // isNull has to answer without making the icon: the count is still 0 right after it.
  EXPECT_FALSE(icon.isNull());
  EXPECT_EQ(made, 0);
  // QImage equality also compares the format, so the expected image is converted to that of the
  // drawn one first.
  EXPECT_EQ(pictureOf(icon, 16), red.toImage().convertToFormat(pictureOf(icon, 16).format()));
  EXPECT_EQ(made, 1);
  EXPECT_EQ(icon.availableSizes(), QList<QSize>{QSize(16, 16)});
  EXPECT_EQ(pictureOf(copy, 16), pictureOf(icon, 16));
  // The disabled look must match what a plain QIcon derives from the same pixmap.
  EXPECT_EQ(pictureOf(icon, 16, QIcon::Disabled), pictureOf(QIcon(red), 16, QIcon::Disabled));
  EXPECT_EQ(made, 1);
}

TEST(ProgramStyleTest, TheOverflowArrowsAreTheBaseStylesOwn) {
  testing::widgetApplication();
  const QString base = QApplication::style()->name();
  ProgramStyle style(base);
  // A separate instance of the same base style gives the expected pictures without passing through
  // ProgramStyle.
  std::unique_ptr<QStyle> plain(QStyleFactory::create(base));
  ASSERT_NE(plain, nullptr);
  // The last entry is no overflow arrow: it checks that an ordinary standard icon comes through
  // unchanged as well.
  for (QStyle::StandardPixmap arrow : {QStyle::SP_ToolBarHorizontalExtensionButton,
                                       QStyle::SP_ToolBarVerticalExtensionButton, QStyle::SP_DialogOkButton}) {
    const QIcon icon = style.standardIcon(arrow);
    EXPECT_FALSE(icon.isNull()) << arrow;
    EXPECT_EQ(pictureOf(icon, 16), pictureOf(plain->standardIcon(arrow), 16)) << arrow;
  }
}

} // namespace
} // namespace velmora
