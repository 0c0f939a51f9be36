// The saved connection: its JSON, the in-memory store's contract, the
// engine's sentences, and what restoring makes of each kind of saved item.
#include "ScriptedTransport.h"
#include "SyncEngineFixture.h"

namespace velmora::testing {
namespace {

TEST(SyncCredentialCoding, EmailIsWrittenOnlyWhenKnownAndOtherKeysAreIgnored) {
  SyncCredential credential{QStringLiteral("https://sync.example"), QStringLiteral("A"), QStringLiteral("D"),
                            QStringLiteral("t"), std::nullopt};
  EXPECT_FALSE(credential.encoded().contains("email"));
  EXPECT_EQ(SyncCredential::decoded(credential.encoded()), credential);
  auto lenient = SyncCredential::decoded(
      R"({"server":"s","accountID":"a","deviceID":"d","token":"t","email":null,"extra":1})");
  ASSERT_TRUE(lenient);
  EXPECT_FALSE(lenient->email);
  EXPECT_FALSE(SyncCredential::decoded(R"({"server":"s","accountID":"a","deviceID":"d"})"));
}

TEST(SyncCredentialMemoryStore, LockedDamagedAndMissingItems) {
  MemorySyncCredentialStore store;
  EXPECT_EQ(store.load(false).value(), std::nullopt);
  EXPECT_TRUE(store.remove());

  const SyncCredential credential{QStringLiteral("s"), QStringLiteral("a"), QStringLiteral("d"), QStringLiteral("t"),
                                  QStringLiteral("me@example.com")};
  ASSERT_TRUE(store.save(credential));
  store.setLocked(true);
  auto refused = store.load(false);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().engine, SyncUIError::keychain);
  EXPECT_EQ(store.load(true).value(), credential) << "with prompts allowed it unlocks";

  store.setItem(QByteArray(R"({"server":"s"})"));
  auto damaged = store.load(false);
  ASSERT_FALSE(damaged);
  EXPECT_FALSE(damaged.error().engine.has_value()) << "the decoder's own words";
  EXPECT_TRUE(store.item().has_value()) << "a damaged item is kept";
}

TEST(SyncEngineSentences, EachCaseIsItsSentence) {
  EXPECT_EQ(describe(SyncUIError::save), QStringLiteral("Sync is waiting until your writing can be saved to disk."));
  EXPECT_EQ(describe(SyncUIError::invalidData),
            QStringLiteral("A sync update could not be read. Your local writing was kept."));
  EXPECT_EQ(describe(SyncUIError::keychain),
            QStringLiteral("Allow Keychain access to reconnect this computer. Your saved writing is safe."));
}

struct RestoreCase {
  const char* name;
  std::function<void(MemorySyncCredentialStore&)> prepare;
  const char* status;
  std::optional<QString> issue;
  bool connects;
};

TEST(SyncRestoring, WhatEachSavedItemLeadsTo) {
  const QUrl server(QStringLiteral("https://sync.example"));
  const SyncCredential good = syncEngineCredential(server);
  SyncCredential otherAccount = good;
  otherAccount.accountID = QStringLiteral("someone else");
  SyncCredential otherService = good;
  otherService.server = QStringLiteral("https://elsewhere.example");
  const std::vector<RestoreCase> cases = {
      {"connected", [&](auto& s) { (void)s.save(good); }, "Connecting…", std::nullopt, true},
      {"nothing saved", [](auto&) {}, "Sign in to reconnect", std::nullopt, false},
      {"locked", [&](auto& s) { (void)s.save(good); s.setLocked(true); }, "Reconnect this computer",
       describe(SyncUIError::keychain), false},
      {"other account", [&](auto& s) { (void)s.save(otherAccount); }, "Reconnect this computer",
       describe(SyncUIError::differentLibrary), false},
      {"other service", [&](auto& s) { (void)s.save(otherService); }, "Reconnect this computer",
       describe(SyncServiceEndpointError::differentService), false},
  };
  for (const RestoreCase& c : cases) {
    SCOPED_TRACE(c.name);
    SyncDevice device(syncedArchive(smallLibrary()));
    c.prepare(*device.credentials);
    bool made = false;
    SyncController& controller = device.makeController(
        [&](const QString&, const QUrl&, const QString&, const QString&) {
          made = true;
          return std::make_shared<ScriptedTransport>();
        },
        server);
    controller.restore();
    EXPECT_TRUE(controller.busy());
    ASSERT_TRUE(runUntil([&] { return !controller.busy(); }));
    EXPECT_EQ(controller.status(), QString::fromUtf8(c.status));
    EXPECT_EQ(controller.issue(), c.issue);
    EXPECT_EQ(made, c.connects);
    EXPECT_EQ(controller.polling(), c.connects);
  }
}

} // namespace
} // namespace velmora::testing
