// The saved connection: its JSON, the in-memory store's contract, the
// engine's sentences, and what restoring makes of each kind of saved item.
#include "ScriptedTransport.h"
#include "SyncEngineFixture.h"

#include "tests/support/SyncTestServer.h"

#include <condition_variable>
#include <mutex>

namespace velmora::testing {
namespace {

TEST(SyncCredentialCoding, EmailIsWrittenOnlyWhenKnownAndOtherKeysAreIgnored) {
  SyncCredential credential{QStringLiteral("https://sync.example"), QStringLiteral("A"), QStringLiteral("D"),
                            QStringLiteral("t"), std::nullopt};
  // Looks for the word in the raw JSON: an unknown address must leave the key out, not write it as
  // null.
  EXPECT_FALSE(credential.encoded().contains("email"));
  EXPECT_EQ(SyncCredential::decoded(credential.encoded()), credential);
  // On reading, a null email counts as unknown and the additional key is skipped, so neither makes
  // a saved connection unusable.
  auto lenient =
      SyncCredential::decoded(R"({"server":"s","accountID":"a","deviceID":"d","token":"t","email":null,"extra":1})");
  ASSERT_TRUE(lenient);
  EXPECT_FALSE(lenient->email);
  // The token is missing here. Unlike the email it is required, so decoding fails instead of
  // giving a credential with an empty token.
  EXPECT_FALSE(SyncCredential::decoded(R"({"server":"s","accountID":"a","deviceID":"d"})"));
}

TEST(SyncCredentialMemoryStore, LockedDamagedAndMissingItems) {
  MemorySyncCredentialStore store;
  // Two levels of result: the load itself succeeds, and the nullopt inside it says that nothing is
  // saved. A refusal would be an error on the outer level.
  EXPECT_EQ(store.load(false).value(), std::nullopt);
  // Removing from an empty store succeeds, so a caller need not look first.
  EXPECT_TRUE(store.remove());

  const SyncCredential credential{QStringLiteral("s"), QStringLiteral("a"), QStringLiteral("d"), QStringLiteral("t"),
                                  QStringLiteral("me@example.com")};
  ASSERT_TRUE(store.save(credential));
  store.setLocked(true);
  auto refused = store.load(false);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().engine, SyncUIError::keychain);
  // This load also leaves the store unlocked. The damaged item below depends on that, since a
  // locked store would refuse before any decoding.
  EXPECT_EQ(store.load(true).value(), credential) << "with prompts allowed it unlocks";

  // Valid JSON that lacks the other required fields, so the failure comes from the decoder and not
  // from the store.
  store.setItem(QByteArray(R"({"server":"s"})"));
  auto damaged = store.load(false);
  ASSERT_FALSE(damaged);
  // An engine error would mean that the store refused. Its absence tells a caller that the item
  // was read but made no sense.
  EXPECT_FALSE(damaged.error().engine.has_value()) << "the decoder's own words";
  EXPECT_TRUE(store.item().has_value()) << "a damaged item is kept";
}

// The sentences are shown to users and compared word for word, typographic apostrophes included,
// so a change of wording has to be made here too.
TEST(SyncEngineSentences, EachCaseIsItsSentence) {
  EXPECT_EQ(describe(SyncUIError::save), QStringLiteral("Sync is waiting until your writing can be saved to disk."));
  EXPECT_EQ(describe(SyncUIError::invalidData),
            QStringLiteral("A sync update could not be read. Your local writing was kept."));
  EXPECT_EQ(describe(SyncUIError::keychain),
            QStringLiteral("Allow keyring access to reconnect this computer. Your saved writing is safe."));
  EXPECT_EQ(describe(SyncUIError::keyringUnavailable),
            QStringLiteral("No keyring is running on this computer, so its sync connection can’t be kept. Start your "
                           "desktop’s keyring, such as GNOME Keyring or KWallet, and sign in again. Your writing is "
                           "saved on this computer."));
}

// One kind of saved item and what the controller should show and offer after restoring from it.
struct RestoreCase {
  const char* name;
  // Sets up the credential store and the transport before the controller is made.
  std::function<void(MemorySyncCredentialStore&, ScriptedTransport&)> prepare;
  const char* status;
  std::optional<QString> issue;
  bool connects;
  // Differs from connects in one case: when starting fails, the credential was accepted and is
  // kept for a retry.
  bool credentialHeld;
  // Checked after restoring. Beforehand the answer is true in every case, because the library has
  // a replica.
  bool canUnlock;
};

TEST(SyncRestoring, WhatEachSavedItemLeadsTo) {
  syncTestApplication();
  SyncTestServer server;
  const SyncCredential good = syncEngineCredential(server.url());
  // The two copies differ from the good credential in a single field, so each refusal can be
  // traced to the account or to the server.
  SyncCredential otherAccount = good;
  otherAccount.accountID = QStringLiteral("someone else");
  SyncCredential otherService = good;
  otherService.server = QStringLiteral("https://elsewhere.example");
  const std::vector<RestoreCase> cases = {
      {"connected", [&](auto& s, auto&) { (void)s.save(good); }, "Connecting…", std::nullopt, true, true, true},
      {"nothing saved", [](auto&, auto&) {}, "Sign in to reconnect", std::nullopt, false, false, false},
      {"keychain refused",
       [&](auto& s, auto&) {
         (void)s.save(good);
         // The item exists but access is refused. Asking again with prompts may succeed, so
         // unlocking stays on offer.
         s.setLocked(true);
       },
       "Reconnect this computer", describe(SyncUIError::keychain), false, false, true},
      {"no keyring running",
       [&](auto& s, auto&) {
         (void)s.save(good);
         // There is no keyring to unlock, so the offer is withdrawn although an item was saved.
         s.setUnavailable(true);
       },
       "Reconnect this computer", describe(SyncUIError::keyringUnavailable), false, false, false},
      {"damaged item", [&](auto& s, auto&) { s.setItem(QByteArray("{}")); }, "Reconnect this computer",
       SyncCredential::decoded("{}").error().description(), false, false, false},
      {"other account", [&](auto& s, auto&) { (void)s.save(otherAccount); }, "Reconnect this computer",
       describe(SyncUIError::differentLibrary), false, false, true},
      {"other service", [&](auto& s, auto&) { (void)s.save(otherService); }, "Reconnect this computer",
       describe(SyncServiceEndpointError::differentService), false, false, true},
      {"start failed",
       [&](auto& s, auto& t) {
         (void)s.save(good);
         // The credential passes the checks and the failure comes later, on connecting. That is
         // why it is still held and why the sentence is the transport's.
         t.failConnect = SyncServiceError::storage(QStringLiteral("disk"));
       },
       "Sync needs attention", SyncServiceError::storage(QStringLiteral("disk")).description(), false, true, true},
  };
  for (const RestoreCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The library is bound to the test server's address, so the good credential matches it and the
    // altered ones do not.
    SyncDevice device(boundTo(syncedArchive(smallLibrary()), server.url()));
    auto transport = std::make_shared<ScriptedTransport>();
    c.prepare(*device.credentials, *transport);
    // Records whether a transport was asked for. A credential that is refused must not get that
    // far.
    bool made = false;
    SyncController& controller = device.makeController(
        [&](const QString&, const QUrl&, const QString&, const QString&) {
          made = true;
          return transport;
        },
        server.url());
    EXPECT_TRUE(controller.canUnlockSavedConnection()) << "a library with a replica may be unlocked";
    Pending<void> restoring = controller.restore();
    // Checked before any waiting: the controller has to be busy as soon as restore() returns, not
    // when the keyring answers.
    EXPECT_TRUE(controller.busy());
    EXPECT_EQ(controller.status(), QStringLiteral("Restoring connection…"));
    ASSERT_TRUE(runUntil([&] { return restoring.isFinished(); }));
    EXPECT_FALSE(controller.busy());
    EXPECT_FALSE(controller.restoringSavedConnection());
    EXPECT_EQ(controller.status(), QString::fromUtf8(c.status));
    EXPECT_EQ(controller.issue(), c.issue);
    EXPECT_EQ(controller.polling(), c.connects);
    // In the failed start a transport was made even though nothing is connected, hence the second
    // condition.
    EXPECT_EQ(made, c.connects || c.credentialHeld);
    EXPECT_EQ(controller.credential().has_value(), c.credentialHeld);
    EXPECT_EQ(controller.canUnlockSavedConnection(), c.canUnlock);
    // Retrying needs a held credential and no running connection. Of these cases that holds for
    // the failed start alone.
    EXPECT_EQ(controller.canRetryConnection(), c.credentialHeld && !c.connects);
    if (c.connects) {
      EXPECT_EQ(controller.deviceListState().kind, SyncController::DeviceListState::Kind::loaded) << "the account too";
      EXPECT_EQ(controller.accountEmail(), QStringLiteral("writer@example.com"));
    }
    if (QString::fromUtf8(c.name) == u"start failed") {
      // Retrying starts the held credential again.
      transport->failConnect.reset();
      // The capture starts the retry once, when the lambda is made, and keeps its result alive
      // while waiting. Calling it in the body would start another retry at every check.
      ASSERT_TRUE(runUntil([&, retry = controller.retryConnection()] { return retry.isFinished(); }));
      EXPECT_TRUE(controller.polling());
      EXPECT_EQ(controller.status(), QStringLiteral("Connecting…"));
    }
  }
}

TEST(SyncRestoring, NothingHappensForALibraryNeverConnected) {
  syncTestApplication();
  Archive unbound = syncedArchive(smallLibrary());
  // Without a replica the library has no binding, which is what being never connected means to the
  // controller.
  unbound.sync.reset();
  SyncDevice device(unbound);
  SyncController& controller = device.makeController({});
  EXPECT_FALSE(controller.configured());
  EXPECT_FALSE(controller.canUnlockSavedConnection());
  EXPECT_EQ(controller.sidebarNotice(), std::nullopt);
  Pending<void> restoring = controller.restore();
  // Finished on return, with no waiting: there is no connection to look for, so the controller
  // does not become busy either.
  EXPECT_TRUE(restoring.isFinished());
  EXPECT_FALSE(controller.busy());
  EXPECT_EQ(controller.status(), QStringLiteral("Not connected"));
}

// A credential store whose load waits until the test lets it answer.
class SlowCredentialStore final : public SyncCredentialStore {
public:
  explicit SlowCredentialStore(std::optional<SyncCredential> saved) : saved_(std::move(saved)) {}
  // Blocks the thread that calls it and ignores whether prompts are allowed. The test calls
  // release() after restore() on its own thread, so loading has to happen on another one or
  // neither would go on.
  std::expected<std::optional<SyncCredential>, SyncFailure> load(bool) override {
    std::unique_lock lock(mutex_);
    // Waiting on the flag covers a release() that comes before the load, as well as wakeups
    // without a cause.
    answered_.wait(lock, [&] { return released_; });
    return saved_;
  }
  std::expected<void, SyncFailure> save(const SyncCredential& credential) override {
    std::lock_guard lock(mutex_);
    saved_ = credential;
    return {};
  }
  std::expected<void, SyncFailure> remove() override { return {}; }
  void release() {
    std::lock_guard lock(mutex_);
    // Stays set once released, so later loads answer at once.
    released_ = true;
    answered_.notify_all();
  }
  std::optional<SyncCredential> saved() {
    std::lock_guard lock(mutex_);
    return saved_;
  }

private:
  std::mutex mutex_;
  std::condition_variable answered_;
  bool released_ = false;
  std::optional<SyncCredential> saved_;
};

TEST(SyncRestoring, TheKeychainHintShowsOnlyAfterThreeSecondsOfWaiting) {
  syncTestApplication();
  SyncTestServer server;
  // Both sides of the limit: 2999 ms must not show the hint and 3000 ms must.
  for (const bool slow : {false, true}) {
    SCOPED_TRACE(slow ? "slow keychain" : "quick keychain");
    SyncDevice device(boundTo(syncedArchive(smallLibrary()), server.url()));
    auto store = std::make_shared<SlowCredentialStore>(syncEngineCredential(server.url()));
    device.credentials.reset();
    // The environment is put together by hand so that the slow store takes the place of the
    // device's own.
    SyncController controller(SyncController::Environment{
        *device.store, device.disk, device.delays, store, SyncServiceEndpoint(server.url(), {}),
        [](const QString&, const QUrl&, const QString&, const QString&) {
          return std::make_shared<ScriptedTransport>();
        },
        [] { return false; }, [&] { return device.delays.elapsed(); }});
    // Collected at every change signal, so a hint that appeared briefly between two checks would
    // be noticed too.
    bool everWaited = false;
    QObject::connect(&controller, &SyncController::changed, &controller,
                     [&] { everWaited = everWaited || controller.waitingForKeychain(); });
    Pending<void> restoring = controller.restore();
    // Advances the manual delays while the load is still blocked, so no real time passes and the
    // limit is hit exactly.
    device.delays.advance(std::chrono::milliseconds(slow ? 3000 : 2999));
    EXPECT_EQ(controller.waitingForKeychain(), slow);
    EXPECT_TRUE(controller.restoringSavedConnection());
    // The load can return only from here on, so the state checked above was that of a restore
    // still waiting.
    store->release();
    ASSERT_TRUE(runUntil([&] { return restoring.isFinished(); }));
    EXPECT_FALSE(controller.waitingForKeychain());
    EXPECT_FALSE(controller.restoringSavedConnection());
    // In the quick case the hint must not have shown at any change, including those that came with
    // the answer.
    EXPECT_EQ(everWaited, slow);
    EXPECT_TRUE(controller.polling());
    // A late hint never comes back.
    device.delays.advance(std::chrono::milliseconds(5000));
    EXPECT_FALSE(controller.waitingForKeychain());
  }
}

TEST(SyncRestoring, AConnectionSavedUnderAnOlderAddressMovesToTheCurrentOne) {
  syncTestApplication();
  SyncTestServer server;
  const QUrl older(QStringLiteral("https://old-sync.example"));
  SyncDevice device(boundTo(syncedArchive(smallLibrary()), older));
  // The binding and the credential both carry the older address. It is accepted because it is
  // listed as a former one below; an unlisted address is refused as a different service.
  ASSERT_TRUE(device.credentials->save(syncEngineCredential(older)));
  // Taken at the moment the transport is made. Looking at the binding after restoring would not
  // show whether it moved before or after that.
  std::optional<QString> boundWhenStarted;
  SyncController& controller = device.makeController(
      [&](const QString&, const QUrl&, const QString&, const QString&) {
        boundWhenStarted = device.store->archive().sync->binding.server;
        return std::make_shared<ScriptedTransport>();
      },
      server.url(), {older});
  ASSERT_TRUE(runUntil([&, restoring = controller.restore()] { return restoring.isFinished(); }));
  EXPECT_TRUE(controller.polling());
  const QString current = server.url().toString();
  // The move has to reach three places: the saved credential, the binding in memory and the
  // binding on disk. If one kept the older address, the next start would find them at odds.
  EXPECT_EQ(device.credentials->load(false).value()->server, current) << "the saved credential moved";
  EXPECT_EQ(boundWhenStarted, current) << "and the binding, before the transport started";
  EXPECT_EQ(device.onDisk()->sync->binding.server, current) << "saved";
}

} // namespace
} // namespace velmora::testing
