// What the running shell gives its store for the model features: the
// intelligence object, at OpenAI's address unless the program's entry was
// told otherwise, whose connection is what the AI settings page shows; and
// library changes reach it through the store.
#include "tests/Velmora/intelligence/ScriptedCredentials.h"
#include "tests/Velmora/shell/ShellTestSupport.h"

#include "Velmora/controls/ControlButton.h"
#include "Velmora/controls/SettingsRows.h"
#include "Velmora/intelligence/Intelligence.h"
#include "Velmora/intelligence/ModelConnection.h"
#include "Velmora/intelligence/views/AiSettingsPage.h"
#include "Velmora/shell/RootView.h"
#include "Velmora/shell/SettingsView.h"
#include "Velmora/shell/ShellApplication.h"
#include "Velmora/store/AppStore.h"

#include <QLabel>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace velmora {
namespace {

class ShellIntelligence : public ::testing::Test {
protected:
  void SetUp() override {
    testing::widgetApplication();
    ASSERT_TRUE(home.isValid());
    QCoreApplication::setOrganizationName(QStringLiteral("VelmoraShellIntelligenceTest"));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home.filePath(QStringLiteral("config")));
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, home.filePath(QStringLiteral("config")));
  }

  QString library() const { return home.filePath(QStringLiteral("library")); }

  QTemporaryDir home;
  testing::ManualTime time;
  testing::ScriptedCredentials credentials;
};

TEST_F(ShellIntelligence, TheStoreGetsTheIntelligenceObjectAndThePageItsConnection) {
  credentials.stored = CredentialLoad::saved(QStringLiteral("sk-saved"));
  ShellEnvironment environment = time.environment();
  environment.model.credentials = &credentials;
  ShellApplication shell(environment, library());
  shell.start();
  ASSERT_TRUE(testing::spinUntil([&] { return shell.store() != nullptr; }));
  auto* intelligence = dynamic_cast<Intelligence*>(shell.store()->intelligence());
  ASSERT_NE(intelligence, nullptr);
  EXPECT_EQ(intelligence->client().endpoint().base, ModelEndpoint::openAI().base);
  // The saved key is read from the store the shell was given.
  ASSERT_TRUE(testing::spinUntil([&] { return intelligence->configured(); }));
  EXPECT_EQ(credentials.loads, 1);
  EXPECT_EQ(intelligence->requireKey(), QStringLiteral("sk-saved"));

  shell.openSettings(SettingsPage::intelligence);
  ASSERT_TRUE(testing::spinUntil([&] {
    SettingsView* settings = shell.rootView()->settingsView();
    return settings && settings->aiPage();
  }));
  EXPECT_EQ(shell.rootView()->settingsView()->aiPage()->statusRow()->detailLabel()->text(), QStringLiteral("Ready"));
  EXPECT_EQ(&intelligence->connection(), &shell.store()->intelligence()->connection());

  // A change to the library schedules preparation through the store.
  const std::int64_t before = intelligence->indexRevision();
  shell.rootView()->startWritingButton()->click();
  EXPECT_GT(intelligence->indexRevision(), before);
}

} // namespace
} // namespace velmora
