#include "ShellTestSupport.h"

#include "Velmora/shell/MainWindow.h"
#include "Velmora/shell/OpeningPlaceholder.h"
#include "Velmora/shell/RootView.h"
#include "Velmora/shell/ShellApplication.h"
#include "Velmora/store/AppStore.h"

#include "core/storage/LibraryDisk.h"

#include "tests/support/QueuedCallCounter.h"

#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace velmora {
namespace {

class ShellApplicationTest : public ::testing::Test {
protected:
  void SetUp() override {
    testing::widgetApplication();
    ASSERT_TRUE(home.isValid());
    QCoreApplication::setOrganizationName(QStringLiteral("VelmoraShellTest"));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home.filePath(QStringLiteral("config")));
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, home.filePath(QStringLiteral("config")));
  }

  QString library() const { return home.filePath(QStringLiteral("library")); }
  QString databaseFile() const { return library() + QStringLiteral("/collection.sqlite"); }

  QTemporaryDir home;
};

TEST_F(ShellApplicationTest, OpensBehindThePlaceholderThenShowsTheRootView) {
  ShellApplication shell(library());
  shell.start();
  ASSERT_NE(shell.window(), nullptr);
  EXPECT_EQ(shell.window()->windowTitle(), QStringLiteral("Velmora"));
  EXPECT_EQ(shell.window()->minimumSize(), QSize(760, 560));
  EXPECT_NE(qobject_cast<OpeningPlaceholder*>(shell.window()->centralWidget()), nullptr);
  ASSERT_TRUE(testing::spinUntil([&] { return shell.store() != nullptr; }));
  EXPECT_EQ(shell.window()->centralWidget(), shell.rootView());
  EXPECT_FALSE(shell.store()->readOnly());
}

TEST_F(ShellApplicationTest, QuitFinishesThePendingSaveOnceAndKeepsTheLibrary) {
  std::optional<ShellApplication> running(std::in_place, library());
  ShellApplication& shell = *running;
  shell.start();
  ASSERT_TRUE(testing::spinUntil([&] { return shell.store() != nullptr; }));
  // A new library lives in memory until its first save.
  ASSERT_TRUE(shell.store()->archiveNeedsSave());
  ASSERT_FALSE(QFileInfo::exists(databaseFile()));

  shell.requestQuit();
  EXPECT_TRUE(shell.quitting());
  shell.requestQuit();  // a second request joins the first
  ASSERT_TRUE(testing::spinUntil([&] { return !shell.quitting(); }));
  EXPECT_FALSE(shell.store()->archiveNeedsSave());
  const Archive inMemory = shell.store()->archive();
  running.reset();  // the library folder stays locked while the program runs

  LibraryDisk reader;
  auto stored = reader.read(databaseFile());
  ASSERT_TRUE(stored.has_value()) << stored.error().message.toStdString();
  EXPECT_EQ(stored->collection.thoughts.size(), 1);
  EXPECT_EQ(stored->collection.thoughts.size(), inMemory.collection.thoughts.size());
}

TEST_F(ShellApplicationTest, ClosingSavesThenHidesAndNeverQuits) {
  ShellApplication shell(library());
  shell.start();
  ASSERT_TRUE(testing::spinUntil([&] { return shell.store() != nullptr; }));
  MainWindow* window = shell.window();
  ASSERT_TRUE(window->isVisible());
  window->close();
  // The close waits for the save; a second close meanwhile is refused.
  EXPECT_TRUE(window->isVisible());
  EXPECT_FALSE(shell.requestClose());
  ASSERT_TRUE(testing::spinUntil([&] { return !window->isVisible(); }));
  EXPECT_TRUE(QFileInfo::exists(databaseFile()));
  EXPECT_FALSE(shell.quitting());

  // Brought forward again (a second launch), it shows the same root view.
  shell.bringForward();
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->centralWidget(), shell.rootView());
}

TEST_F(ShellApplicationTest, BringingTheWindowForwardAbandonsAPendingClose) {
  ShellApplication shell(library());
  shell.start();
  ASSERT_TRUE(testing::spinUntil([&] { return shell.store() != nullptr; }));
  shell.window()->close();
  shell.bringForward();
  // The close waited for the save; once it is written, the close's answer
  // has been given.
  ASSERT_TRUE(testing::spinUntil([&] { return !shell.store()->isSaving() && !shell.store()->archiveNeedsSave(); }));
  testing::deliverQueued();
  EXPECT_TRUE(shell.window()->isVisible());
}

} // namespace
} // namespace velmora

namespace velmora {
namespace {

TEST_F(ShellApplicationTest, QuittingWhileTheLibraryIsReadCreatesNoStore) {
  ShellApplication shell(library());
  testing::QueuedCallCounter arrivals(shell);
  shell.start();
  shell.requestQuit();
  EXPECT_FALSE(shell.quitting()) << "nothing to save yet: it ends at once";
  // What was read arrives as a queued call on the shell.
  ASSERT_TRUE(testing::spinUntil([&] { return arrivals.count() >= 1; }));
  testing::deliverQueued();
  EXPECT_EQ(shell.store(), nullptr);
}

} // namespace
} // namespace velmora
