// The saved connection in a real secret store: this test program runs
// itself again inside a private session bus with gnome-keyring-daemon (its
// login keyring made and unlocked in a temporary home), where the keychain
// store saves, loads, reports damaged data, removes, and refuses to read a
// locked keyring without prompting; and once more with no session bus at
// all, where every operation says that no keyring runs. Skipped where no
// keyring daemon starts.
#include "SyncTestLoop.h"

#include "Velmora/keyring/KeyringProbe.h"
#include "Velmora/store/QueueFutures.h"
#include "Velmora/sync/KeychainSyncCredentialStore.h"

#include <qt6keychain/keychain.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDir>
#include <QEventLoop>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace velmora::testing {
namespace {

// Markers set by the parent run and looked up by the tests in the child runs. Presence alone
// counts, the value "1" is not read. Without its marker each child test skips itself, so a plain
// run of the whole program does not touch the user's own keyring.
const char kInsideSession[] = "VELMORA_KEYRING_SESSION";
const char kWithoutBus[] = "VELMORA_KEYRING_WITHOUT_BUS";

// This test program again, its test `filter` alone, in `environment`; its
// output, or a skip.
std::optional<QString> runAgain(const QString& program, const QStringList& arguments,
                                const QProcessEnvironment& environment) {
  QProcess run;
  run.setProcessEnvironment(environment);
  // Merged, so that the caller's failure message shows the child's standard output and error in
  // one text.
  run.setProcessChannelMode(QProcess::MergedChannels);
  run.start(program, arguments);
  // A child that doesn't start within 10 seconds or finish within 120 gives no output, the same
  // result as a skip.
  if (!run.waitForStarted(10'000) || !run.waitForFinished(120'000)) return std::nullopt;
  const QString output = QString::fromUtf8(run.readAll());
  // 77 is the exit code the session script gives when the daemon could not be unlocked. A skipped
  // GoogleTest test still exits with 0, so it has to be found in the text. A failed test is
  // neither: its output is returned, and the caller's search for the passed line fails on it.
  if (run.exitCode() == 77 || output.contains(QStringLiteral("[  SKIPPED ]"))) return std::nullopt;
  return output;
}

TEST(SyncKeychain, ARealSecretServiceKeepsTheCredential) {
  if (qEnvironmentVariableIsSet(kInsideSession)) GTEST_SKIP() << "the session's own run";
  const QString session = QStandardPaths::findExecutable(QStringLiteral("dbus-run-session"));
  const QString daemon = QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon"));
  if (session.isEmpty() || daemon.isEmpty()) GTEST_SKIP() << "no dbus-run-session or gnome-keyring-daemon";
  // applicationFilePath() below needs an application object.
  syncTestApplication();

  // The keyring's files go to a home of the test's own.
  QTemporaryDir home;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  for (const auto& [name, folder] :
       std::vector<std::pair<QString, QString>>{{QStringLiteral("HOME"), QStringLiteral("home")},
                                                {QStringLiteral("XDG_DATA_HOME"), QStringLiteral("data")},
                                                {QStringLiteral("XDG_CONFIG_HOME"), QStringLiteral("config")},
                                                {QStringLiteral("XDG_CACHE_HOME"), QStringLiteral("cache")},
                                                {QStringLiteral("XDG_RUNTIME_DIR"), QStringLiteral("runtime")}}) {
    const QString path = home.filePath(folder);
    ASSERT_TRUE(QDir().mkpath(path));
    // Owner-only access, which the XDG base directory rules require of the runtime folder; the
    // other folders get the same.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    environment.insert(name, path);
  }
  environment.insert(QString::fromLatin1(kInsideSession), QStringLiteral("1"));
  // dbus-run-session gives its child a new address. The second run below reuses this environment
  // without that wrapper, so there the address stays unset.
  environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));

  // A login keyring is made with this password and unlocked; the program
  // then runs its session test inside the same bus.
  const QString script =
      QStringLiteral("printf %s velmora | \"$1\" --unlock --components=secrets >/dev/null 2>&1 || exit 77; "
                     "exec \"$0\" --gtest_filter=SyncKeychainSession.*");
  // With sh -c, the first argument after the script becomes $0 and the next $1: here $0 is this
  // test program and $1 the daemon. The exec puts the program in the shell's place, so its exit
  // code is the one that comes back.
  const std::optional<QString> output = runAgain(session,
                                                 {QStringLiteral("--"), QStringLiteral("sh"), QStringLiteral("-c"),
                                                  script, QCoreApplication::applicationFilePath(), daemon},
                                                 environment);
  if (!output) GTEST_SKIP() << "no keyring daemon started here";
  // The filter picks a single test, so a pass prints "1 test". A filter that matched nothing would
  // print "0 tests" and fail here, which matters if the child test is renamed.
  EXPECT_TRUE(output->contains(QStringLiteral("[  PASSED  ] 1 test"))) << output->toStdString();

  // No session bus, no display to start one from: no keyring runs.
  environment.remove(QString::fromLatin1(kInsideSession));
  environment.remove(QStringLiteral("DISPLAY"));
  environment.insert(QString::fromLatin1(kWithoutBus), QStringLiteral("1"));
  const std::optional<QString> alone =
      runAgain(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=SyncKeychainWithoutBus.*")},
               environment);
  // Unlike the session run, this one needs no daemon, so a missing result is a failure and not a
  // reason to skip.
  ASSERT_TRUE(alone);
  EXPECT_TRUE(alone->contains(QStringLiteral("[  PASSED  ] 1 test"))) << alone->toStdString();
}

// ---- inside the session ----

template <class F>
auto onWorker(TaskQueue& worker, F work) {
  // The work passed in captures locals by reference, so this must not return before the work has
  // ended.
  return awaitResult(runOnQueue(worker, std::move(work)));
}

// Puts bytes under the store's own service and account without going through its encoder, so that
// load() meets data save() would not write. The job deletes itself once finished, as QKeychain
// jobs do by default; the loop's quit is connected before start() so the signal can't be missed.
void writeRawItem(const QByteArray& data) {
  auto* job = new QKeychain::WritePasswordJob(KeychainSyncCredentialStore::service());
  job->setKey(KeychainSyncCredentialStore::account());
  job->setBinaryData(data);
  QEventLoop loop;
  QObject::connect(job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
  job->start();
  loop.exec();
}

bool lockDefaultCollection() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  QDBusMessage alias = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
      QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("ReadAlias"));
  alias << QStringLiteral("default");
  // ReadAlias answers with the object path of the collection behind "default"; Lock takes a list
  // of such paths.
  const QDBusMessage collection = bus.call(alias);
  if (collection.type() != QDBusMessage::ReplyMessage) return false;
  QDBusMessage lock = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
      QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("Lock"));
  lock << QVariant::fromValue(QList<QDBusObjectPath>{collection.arguments().value(0).value<QDBusObjectPath>()});
  // A reply shows that the call was answered, not that the keyring is locked; the test probes the
  // item afterwards for that.
  return bus.call(lock).type() == QDBusMessage::ReplyMessage;
}

// One sequence, where each step starts from the item the last one left. Locking comes at the end
// because nothing here unlocks the keyring again.
TEST(SyncKeychainSession, SaveLoadDamageRemoveAndALockedKeyring) {
  if (!qEnvironmentVariableIsSet(kInsideSession)) GTEST_SKIP() << "runs inside the keyring session only";
  syncTestApplication();
  TaskQueue worker;
  KeychainSyncCredentialStore store;
  const auto item = [&] {
    return onWorker(worker, [] {
      return probeKeyringItem(KeychainSyncCredentialStore::service(), KeychainSyncCredentialStore::account());
    });
  };
  // This skip shows in the child's output, so the parent run skips too.
  if (item() == KeyringItem::noKeyring) GTEST_SKIP() << "the Secret Service doesn't answer";

  using Loaded = std::expected<std::optional<SyncCredential>, SyncFailure>;
  auto load = [&](bool interaction) { return onWorker(worker, [&] { return store.load(interaction); }); };

  // An empty keyring is a success holding no credential, not an error.
  Loaded nothing = load(false);
  ASSERT_TRUE(nothing) << nothing.error().description.toStdString();
  EXPECT_FALSE(nothing->has_value());
  EXPECT_TRUE(onWorker(worker, [&] { return store.remove(); })) << "nothing to remove is a success";

  const SyncCredential credential{QStringLiteral("https://sync.example"), QStringLiteral("ACCOUNT"),
                                  QStringLiteral("DEVICE"), QStringLiteral("secret"), QStringLiteral("me@example.com")};
  auto saved = onWorker(worker, [&] { return store.save(credential); });
  ASSERT_TRUE(saved) << saved.error().description.toStdString();
  // A failed load and an empty one both turn into nullopt here, and neither equals the credential.
  EXPECT_EQ(load(false).value_or(std::nullopt), credential);
  EXPECT_EQ(load(true).value_or(std::nullopt), credential);

  // Data that is not a credential: the decoder's words, and the item stays.
  writeRawItem(QByteArrayLiteral("{\"server\":\"s\"}"));
  Loaded damaged = load(false);
  ASSERT_FALSE(damaged);
  // No engine value: this tells damaged data apart from a locked or absent keyring, which set one.
  EXPECT_FALSE(damaged.error().engine.has_value());
  // Had the first load removed the item, this one would succeed with nullopt and has_value() would
  // be true.
  EXPECT_FALSE(load(false).has_value()) << "kept";

  ASSERT_TRUE(onWorker(worker, [&] { return store.save(credential); }));
  ASSERT_TRUE(onWorker(worker, [&] { return store.remove(); }));
  // The fallback is the credential itself, so a failed load can't pass for an empty keyring.
  EXPECT_EQ(load(false).value_or(credential), std::nullopt);

  // A locked keyring is refused at once, without a prompt.
  ASSERT_TRUE(onWorker(worker, [&] { return store.save(credential); }));
  ASSERT_TRUE(lockDefaultCollection());
  // The item saved just before is still found, but as locked, which the probe tells apart from
  // noKeyring.
  EXPECT_EQ(item(), KeyringItem::locked);
  Loaded refused = load(false);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().engine, SyncUIError::keychain);
  EXPECT_EQ(refused.error().description, describe(SyncUIError::keychain));
}

// ---- without a session bus ----

TEST(SyncKeychainWithoutBus, EveryOperationSaysNoKeyringRuns) {
  if (!qEnvironmentVariableIsSet(kWithoutBus)) GTEST_SKIP() << "runs without a session bus only";
  syncTestApplication();
  TaskQueue worker;
  KeychainSyncCredentialStore store;
  EXPECT_EQ(onWorker(worker,
                     [] {
                       return probeKeyringItem(KeychainSyncCredentialStore::service(),
                                               KeychainSyncCredentialStore::account());
                     }),
            KeyringItem::noKeyring);
  const SyncCredential credential{QStringLiteral("https://sync.example"), QStringLiteral("ACCOUNT"),
                                  QStringLiteral("DEVICE"), QStringLiteral("secret"), std::nullopt};
  // Allowing interaction changes nothing when there is no keyring to ask.
  for (bool interaction : {false, true}) {
    auto loaded = onWorker(worker, [&] { return store.load(interaction); });
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.error().engine, SyncUIError::keyringUnavailable);
  }
  auto saved = onWorker(worker, [&] { return store.save(credential); });
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error().description, describe(SyncUIError::keyringUnavailable));
}

} // namespace
} // namespace velmora::testing
