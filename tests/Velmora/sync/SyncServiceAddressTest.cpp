// The service the program talks to is chosen at start from
// "VELMORA_SYNC_SERVICE_URL": taken when it is a safe service address,
// otherwise refused in the log for the build's own.
#include "Velmora/sync/SyncServiceAddress.h"

#include <QStringList>
#include <QtGlobal>

#include <gtest/gtest.h>

namespace velmora {
namespace {

// Runs startupSyncEndpoint with a lookup function in place of the real environment and compares
// the server it picks, while a Qt message handler gathers what it logs. A message handler is a
// plain function that can capture nothing, so it reaches the test's list through this pointer,
// which is null while no test is collecting. Absent and accepted values go first and must log
// nothing; refused ones follow and must leave one warning each.
QStringList* warnings = nullptr;

void keepWarning(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (warnings && type == QtWarningMsg && QByteArray(context.category) == "velmora.sync") warnings->append(message);
}

TEST(SyncServiceAddress, TheEnvironmentNamesTheServiceOrIsRefusedInTheLog) {
  QStringList said;
  warnings = &said;
  const QtMessageHandler previous = qInstallMessageHandler(keepWarning);
  const auto with = [](std::optional<QString> value) {
    return startupSyncEndpoint([value](const char* name) {
      EXPECT_STREQ(name, "VELMORA_SYNC_SERVICE_URL");
      return value;
    });
  };

  EXPECT_EQ(with(std::nullopt).server(), SyncServiceEndpoint::velmora().server());
  EXPECT_EQ(with(QStringLiteral("http://127.0.0.1:8787")).server(), QStringLiteral("http://127.0.0.1:8787"));
  EXPECT_EQ(with(QStringLiteral("https://sync.example.org")).server(), QStringLiteral("https://sync.example.org"));
  EXPECT_TRUE(said.isEmpty()) << said.join(u'\n').toStdString();

  EXPECT_EQ(with(QStringLiteral("http://sync.example.org")).server(), SyncServiceEndpoint::velmora().server());
  // A present but empty value counts as refused and is logged, unlike the absent variable above,
  // which falls back silently.
  EXPECT_EQ(with(QString()).server(), SyncServiceEndpoint::velmora().server()) << "set but empty";
  // Restored before the ASSERT below, which can leave the test early; a handler still installed
  // would then append to a list that no longer exists.
  qInstallMessageHandler(previous);
  warnings = nullptr;
  ASSERT_EQ(said.size(), 2);
  EXPECT_TRUE(said[0].startsWith(QStringLiteral("VELMORA_SYNC_SERVICE_URL was not used. “http://sync.example.org”")))
      << said[0].toStdString();
  EXPECT_TRUE(said[0].endsWith(QStringLiteral("Syncing with ") + SyncServiceEndpoint::velmora().server() +
                               QStringLiteral(" instead.")));
}

} // namespace
} // namespace velmora
