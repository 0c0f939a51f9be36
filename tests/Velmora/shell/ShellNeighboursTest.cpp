// What the running shell plugs into its store: the daily backups write the
// day's copy into the folder chosen in the preferences once the library is
// saved, the store's companions exist as soon as the store does, and its
// activity goes into the real ledger.
#include "ShellTestSupport.h"

#include "Velmora/activity/ActivityExpiryCapture.h"
#include "Velmora/activity/LedgerActivity.h"
#include "Velmora/shell/ShellApplication.h"
#include "Velmora/store/ActivityRecording.h"
#include "Velmora/store/AppStore.h"
#include "Velmora/store/BackupRestore.h"
#include "Velmora/store/DailyBackups.h"
#include "Velmora/store/PreferenceKeys.h"
#include "Velmora/store/StoreNeighbours.h"

#include "core/storage/LibraryDisk.h"

#include <QDir>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace velmora {
namespace {

class ShellNeighboursTest : public ::testing::Test {
protected:
  void SetUp() override {
    testing::widgetApplication();
    ASSERT_TRUE(home.isValid());
    ASSERT_TRUE(backupDir.isValid());
    QCoreApplication::setOrganizationName(QStringLiteral("VelmoraShellTest"));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home.filePath(QStringLiteral("config")));
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, home.filePath(QStringLiteral("config")));
  }

  QString library() const { return home.filePath(QStringLiteral("library")); }
  QStringList backupFiles() const {
    return QDir(backupDir.path()).entryList({QStringLiteral("Velmora-*.json")}, QDir::Files);
  }

  QTemporaryDir home;
  QTemporaryDir backupDir;
};

TEST_F(ShellNeighboursTest, SavingANewLibraryWritesTheDaysBackupIntoTheChosenFolder) {
  QSettings().setValue(preferenceKeys::backupFolder, backupDir.path());
  testing::ManualTime time;
  ShellApplication shell(time.environment(), library());
  shell.start();
  ASSERT_TRUE(testing::spinUntil([&] { return shell.store() != nullptr; }));
  auto* backups = dynamic_cast<DailyBackups*>(&shell.neighbours().backups());
  ASSERT_NE(backups, nullptr);
  EXPECT_NE(shell.navigation(), nullptr);
  EXPECT_NE(shell.editorFocus(), nullptr);
  ASSERT_NE(shell.backupRestore(), nullptr);
  EXPECT_EQ(shell.backupRestore()->phase(), BackupRestoreController::Phase::idle);

  // A new library is saved after the debounce; that save asks for the backup,
  // named for the UTC day of the shell's clock.
  time.delays.advance(SavePipeline::kSaveDelay);
  ASSERT_TRUE(testing::spinUntil([&] { return !backupFiles().isEmpty() && !backups->writing(); }));
  ASSERT_EQ(backupFiles(), QStringList{DailyBackups::fileName(time.clock.now())});
  auto backup = LibraryDisk::readJSON(QDir(backupDir.path()).filePath(backupFiles().front()));
  ASSERT_TRUE(backup.has_value()) << backup.error().message.toStdString();
  EXPECT_EQ(backup->collection.thoughts.size(), shell.store()->archive().collection.thoughts.size());
  EXPECT_FALSE(shell.store()->interface().notice.has_value());
}

TEST_F(ShellNeighboursTest, TheStoreRecordsActivityInTheRealLedgerAndSavesExpireIt) {
  testing::ManualTime time;
  ShellApplication shell(time.environment(), library());
  shell.start();
  ASSERT_TRUE(testing::spinUntil([&] { return shell.store() != nullptr; }));
  EXPECT_NE(dynamic_cast<LedgerActivity*>(&shell.neighbours().activity()), nullptr);
  EXPECT_NE(dynamic_cast<ActivityExpiryCapture*>(shell.store()->saving().captureCache().get()), nullptr);

  AppStore& store = *shell.store();
  ASSERT_TRUE(store.archive().activity.has_value());
  const QString thought = store.archive().collection.thoughts.begin()->first;
  recordActivityOpen(store, ContentRef::thought(thought));
  ASSERT_EQ(store.archive().activity->events.size(), 1);
  EXPECT_EQ(store.archive().activity->events.begin()->second.kind, ActivityKind::opened);
}

} // namespace
} // namespace velmora
