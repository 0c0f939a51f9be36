// The account against the test service: e-mail and devices, removing a
// device, giving up refused access, the sidebar notice, connecting a
// library at sign-in, and signing out.
#include "ScriptedTransport.h"
#include "SyncEngineFixture.h"

#include "tests/support/SyncTestServer.h"

#include <QDir>

namespace velmora::testing {
namespace {

using DeviceListKind = SyncController::DeviceListState::Kind;

const QString kAccount = QStringLiteral("6B0F1E52-3C65-4E4B-9C52-8A1F7F3B2D11");
const QString kThisDevice = QStringLiteral("0C7E2F5A-9D1B-4C3E-8F6A-2B4D6E8F0A12");

// True means only that the future ended in time, not that the call succeeded; tests read the
// outcome from the controller's state afterwards.
template <class T>
bool finished(Pending<T> future) {
  return runUntil([&] { return future.isFinished(); });
}

// A device bound to the test service's account and connected through a
// scripted transport (passes run only when the test asks).
class SyncAccountFixture : public ::testing::Test {
protected:
  // The first device has the ID the credential below carries, so the controller can tell its own
  // entry from the other one. Tests rely on this order: index 0 is this computer, index 1 the
  // laptop.
  SyncAccountFixture() {
    server.setAccount(QStringLiteral("writer@example.com"), {{kThisDevice, QStringLiteral("This computer")},
                                                             {QStringLiteral("OTHER"), QStringLiteral("Laptop")}});
  }
  // Brings a controller up the way a restart does: the credential has to be saved first, because
  // restore() is what picks it up. The factory ignores its arguments and hands out the fixture's
  // one transport, so a test can script it before or after connecting.
  SyncController& connect(SyncDevice& on) {
    SyncController& controller = on.makeController(
        [this](const QString&, const QUrl&, const QString&, const QString&) { return transport; }, server.url());
    EXPECT_TRUE(on.credentials->save(credential()));
    EXPECT_TRUE(finished(controller.restore()));
    EXPECT_TRUE(controller.polling());
    return controller;
  }
  SyncCredential credential() const {
    return {server.url().toString(), QStringLiteral("account"), kThisDevice, QStringLiteral("token"),
            QStringLiteral("writer@example.com")};
  }

  QCoreApplication& app = syncTestApplication();
  SyncTestServer server;
  std::shared_ptr<ScriptedTransport> transport = std::make_shared<ScriptedTransport>();
  // Its initialiser asks the server for its address, so the server must stay declared above it.
  SyncDevice device{boundTo(syncedArchive(smallLibrary()), server.url())};
};

TEST_F(SyncAccountFixture, TheAccountLoadsOnceAtATimeAndItsEmailFollowsIntoTheSavedCredential) {
  SyncController& controller = connect(device);
  EXPECT_EQ(controller.deviceListState().kind, DeviceListKind::loaded);
  ASSERT_EQ(controller.devices().size(), 2u);
  EXPECT_EQ(controller.devices()[1].name, QStringLiteral("Laptop"));
  // Connecting has already asked for the account, so the checks count from here instead of from
  // zero.
  const int before = server.count("v1/account");

  // Two quick refreshes send one request.
  server.setAccount(std::nullopt, {{kThisDevice, QStringLiteral("This computer")}});
  // Both calls are made before the event loop runs again, so the second finds the first still
  // under way and shares its outcome: when one is finished, so is the other.
  Pending<void> first = controller.refreshAccount();
  Pending<void> second = controller.refreshAccount();
  EXPECT_EQ(controller.deviceListState().kind, DeviceListKind::loading);
  ASSERT_TRUE(finished(first));
  EXPECT_TRUE(second.isFinished());
  EXPECT_EQ(server.count("v1/account"), before + 1);
  EXPECT_EQ(controller.accountEmail(), std::nullopt) << "an absent e-mail clears it";
  EXPECT_EQ(controller.devices().size(), 1u);
  EXPECT_EQ(device.credentials->load(false).value()->email, std::nullopt) << "and the saved credential's";
  EXPECT_EQ(controller.credential()->email, std::nullopt);

  // Failures are told by status; a refused access puts sync in the reconnect state.
  for (const auto& [status, detail] : std::vector<std::pair<int, QString>>{
           {500, QStringLiteral("The server couldn’t complete the request. Try again.")},
           {429, QStringLiteral("Wait a moment before trying again.")},
           // What a busy or full service said.
           {503, QStringLiteral("The sync service is busy. Try again in a moment.")},
           {507, QStringLiteral("The sync service has no room left on its disk. Try again later.")}}) {
    server.inject("v1/account", {SyncTestServer::Fault::status, status});
    // The future finishes for a failed refresh as well; what went wrong is told by the device
    // list's state alone.
    ASSERT_TRUE(finished(controller.refreshAccount()));
    EXPECT_EQ(controller.deviceListState(), SyncController::DeviceListState::failed(detail));
  }
  // Here a reply does arrive but can't be parsed, which has its own wording, apart from the
  // failures by status.
  server.inject("v1/account", {SyncTestServer::Fault::malformed});
  ASSERT_TRUE(finished(controller.refreshAccount()));
  EXPECT_EQ(controller.deviceListState(),
            SyncController::DeviceListState::failed(QStringLiteral("The response couldn’t be read. Try again.")));
  // Unlike the failures above, a 401 does not leave the list failed: it goes back to idle, and the
  // refusal is told through requiresSignIn() and the issue.
  server.inject("v1/account", {SyncTestServer::Fault::status, 401});
  ASSERT_TRUE(finished(controller.refreshAccount()));
  EXPECT_EQ(controller.deviceListState().kind, DeviceListKind::idle);
  EXPECT_TRUE(controller.requiresSignIn());
  EXPECT_EQ(controller.issue(), SyncServiceError::http(401).description());
  // The refresh below must finish at once without raising this number.
  const int refused = server.count("v1/account");
  ASSERT_TRUE(finished(controller.refreshAccount()));
  EXPECT_EQ(server.count("v1/account"), refused) << "nothing is asked while sign-in is required";
}

TEST_F(SyncAccountFixture, AReplyAfterSignOutIsDropped) {
  SyncController& controller = connect(device);
  server.setAccount(QStringLiteral("changed@example.com"), {{kThisDevice, QStringLiteral("This computer")}});
  // Slow enough that the sign-out ends first also on a busy machine.
  server.inject("v1/account", {SyncTestServer::Fault::slow, 200, 1500});
  // Started before the sign-out and answered after it, with an e-mail that differs from the saved
  // one so that a reply wrongly applied would show.
  Pending<void> late = controller.refreshAccount();
  ASSERT_TRUE(finished(controller.signOut()));
  // A dropped reply must still finish its future, or whoever waits on it would wait forever.
  ASSERT_TRUE(finished(late));
  EXPECT_EQ(controller.accountEmail(), QStringLiteral("writer@example.com")) << "sign-out keeps the last e-mail";
  EXPECT_EQ(controller.deviceListState().kind, DeviceListKind::idle);
  EXPECT_TRUE(controller.devices().empty());
}

TEST_F(SyncAccountFixture, DevicesThatCouldNotBeReachedLoadAgainWhenTheConnectionReturns) {
  SyncController& controller = connect(device);
  // A pass while all is reachable, so that the offline state below is a real change.
  ASSERT_TRUE(device.tick());
  // The service goes away: the list can't be refreshed and the passes find it offline.
  server.inject("v1/account", {SyncTestServer::Fault::drop}, 10);
  ASSERT_TRUE(finished(controller.refreshAccount()));
  ASSERT_EQ(controller.deviceListState().kind, DeviceListKind::failed);
  // The account could be loaded again from here on, but the transport still says it is
  // disconnected. The list stays failed until a pass finds the connection back.
  server.clearFaults();
  transport->reported.connected = false;
  ASSERT_TRUE(device.tick());
  ASSERT_EQ(controller.status(), QStringLiteral("Offline · saved on this computer"));
  const int asked = server.count("v1/account");

  // It is reachable again: the pass that finds it asks for the devices once more.
  server.setAccount(QStringLiteral("writer@example.com"), {{kThisDevice, QStringLiteral("This computer")}});
  transport->reported.connected = true;
  ASSERT_TRUE(device.tick());
  EXPECT_EQ(controller.status(), QStringLiteral("Up to date"));
  // The pass only starts the reload, so its result is waited for on its own.
  ASSERT_TRUE(runUntil([&] { return controller.deviceListState().kind == DeviceListKind::loaded; }));
  EXPECT_EQ(server.count("v1/account"), asked + 1);
  EXPECT_EQ(controller.devices().size(), 1u);

  // A list the service answered with a failure is left for the person to retry.
  server.inject("v1/account", {SyncTestServer::Fault::status, 500});
  ASSERT_TRUE(finished(controller.refreshAccount()));
  ASSERT_EQ(controller.deviceListState().kind, DeviceListKind::failed);
  ASSERT_TRUE(device.tick());
  ASSERT_TRUE(device.tick());
  // Traced from asked: + 1 was the reload after the outage, + 2 the refresh that got the 500. The
  // two passes since then added nothing, because the connection was never lost.
  EXPECT_EQ(server.count("v1/account"), asked + 2);
  EXPECT_EQ(controller.deviceListState().kind, DeviceListKind::failed);
}

TEST_F(SyncAccountFixture, RemovingADeviceAndItsFailures) {
  SyncController& controller = connect(device);
  // Copies, because the controller's list shrinks once the laptop is removed, while the laptop's
  // details are still needed for the calls and checks below.
  const AccountDevice self = controller.devices()[0];
  const AccountDevice laptop = controller.devices()[1];

  // This computer, or a device no longer listed: nothing is sent.
  const int before = server.count("v1/devices/");
  ASSERT_TRUE(finished(controller.revokeDevice(self)));
  ASSERT_TRUE(finished(controller.revokeDevice(AccountDevice{QStringLiteral("GONE"), QStringLiteral("Old"), {}})));
  EXPECT_EQ(server.count("v1/devices/"), before);

  // The fault is used up by one request, so the second attempt at the end of the test gets through
  // without clearing it.
  server.inject("v1/devices/", {SyncTestServer::Fault::status, 500});
  // Not waited for yet: no events run before the next checks, so the reply can't have arrived and
  // the busy state can be seen.
  Pending<void> failing = controller.revokeDevice(laptop);
  EXPECT_TRUE(controller.busy());
  EXPECT_EQ(controller.revokingDeviceID(), laptop.id);
  EXPECT_TRUE(controller.signOut().isFinished()) << "a sign-out while a removal runs does nothing";
  ASSERT_TRUE(finished(failing));
  EXPECT_FALSE(controller.busy());
  EXPECT_EQ(controller.revokingDeviceID(), std::nullopt);
  // The failure names the device it belongs to, which lets it go away together with that device
  // once a later removal succeeds.
  EXPECT_EQ(controller.deviceActionFailure(),
            (SyncController::DeviceActionFailure{
                laptop.id,
                QStringLiteral("Couldn’t sign out Laptop. The server couldn’t complete the request. Try again.")}));
  EXPECT_EQ(controller.devices().size(), 2u) << "the list is left as it was";

  // The same removal again, now answered normally: the device leaves the controller's list and the
  // service's own, and the old failure is cleared with it.
  ASSERT_TRUE(finished(controller.revokeDevice(laptop)));
  EXPECT_EQ(controller.devices().size(), 1u);
  EXPECT_EQ(controller.deviceActionFailure(), std::nullopt) << "its device is no longer listed";
  EXPECT_EQ(server.devices().size(), 1u);
}

TEST_F(SyncAccountFixture, GivingUpRefusedAccessAndTheSidebarNotice) {
  SyncController& controller = connect(device);
  EXPECT_EQ(controller.sidebarNotice(), std::nullopt);
  EXPECT_FALSE(controller.reconnectExpiredAccess()) << "nothing was refused";

  // This time the refusal comes from the transport's status and is noticed by a pass, not by an
  // account request as in the first test.
  transport->reported.requiresSignIn = true;
  transport->reported.connected = false;
  ASSERT_TRUE(device.tick());
  EXPECT_EQ(controller.status(), QStringLiteral("Sign in to reconnect"));
  EXPECT_EQ(controller.sidebarNotice(), (SyncSidebarNotice{SyncSidebarNotice::Kind::attention, 0}));
  EXPECT_FALSE(controller.canRetryConnection()) << "a refusal is not retried";

  // Giving up is local and immediate: the checks below follow without any waiting. It drops the
  // credential in memory and the connection, but leaves the saved credential and the library's
  // sync data in place.
  ASSERT_TRUE(controller.reconnectExpiredAccess());
  EXPECT_FALSE(controller.credential());
  EXPECT_FALSE(controller.polling());
  EXPECT_TRUE(transport->disconnected);
  EXPECT_FALSE(controller.requiresSignIn());
  EXPECT_FALSE(controller.canUnlockSavedConnection());
  EXPECT_EQ(controller.status(), QStringLiteral("Reconnect this computer"));
  EXPECT_TRUE(controller.devices().empty());
  EXPECT_TRUE(device.credentials->load(false).value().has_value()) << "the saved item stays";
  EXPECT_TRUE(device.store->archive().sync.has_value());
  EXPECT_EQ(controller.accountEmail(), QStringLiteral("writer@example.com"));

  // With an issue and no credential the notice asks to reconnect; review keys come first.
  device.credentials->setLocked(true);
  ASSERT_TRUE(finished(controller.restore()));
  EXPECT_EQ(controller.sidebarNotice(), (SyncSidebarNotice{SyncSidebarNotice::Kind::reconnect, 0}));
  Archive next = device.store->archive();
  // A block outside every thought is what needs review here; it gives the one key that the notice
  // counts below.
  Block loose = Block::make(QStringLiteral("LOOSE"), BlockKind::paragraph, QStringLiteral("no thought holds me"));
  next.collection.blocks.set(loose.id, loose);
  // Captured on the copy before it is set, so the store receives a collection and a replica that
  // agree.
  ASSERT_TRUE(next.sync->capture(next.collection, nullptr));
  device.store->setArchive(next);
  controller.refreshReview();
  EXPECT_EQ(controller.sidebarNotice(), (SyncSidebarNotice{SyncSidebarNotice::Kind::review, 1}));
}

// ---- connecting a library at sign-in ----

AccountSession signedIn(const QString& account = kAccount) {
  // The device ID is one the test service already lists, as if the sign-in had just registered it
  // there.
  return {account, kThisDevice, QStringLiteral("writer@example.com")};
}

// The library a new installation starts with.
Archive starterArchive() {
  Archive archive;
  Block block = Block::make(QStringLiteral("FIRST-BLOCK"), BlockKind::paragraph, QString());
  archive.collection.blocks.set(block.id, block);
  Thought thought;
  thought.id = QStringLiteral("FIRST-THOUGHT");
  thought.blocks = {block.id};
  archive.collection.thoughts.set(thought.id, thought);
  // The focus points at the starter thought, so a connection that drops the thought has to clear
  // the focus too.
  archive.session.focused = ContentRef::thought(thought.id);
  return archive;
}

// The copies lie beside the library, so their number tells how many connections made one.
QStringList recoveryCopies(const SyncDevice& device) {
  return QDir(device.dir.path()).entryList({QStringLiteral("before-sync-*.json")}, QDir::Files);
}

// For controllers that begin signed out: unlike connect(), nothing is saved or restored
// beforehand, and finishSignIn() is what makes the connection.
class SyncSignInFixture : public SyncAccountFixture {
protected:
  SyncController& controllerFor(SyncDevice& of) {
    return of.makeController([this](const QString&, const QUrl&, const QString&, const QString&) { return transport; },
                             server.url());
  }
  // Waits for the sign-in and hands back its error. The token is the same each time, so tests can
  // look for it in the credential store or have the server demand it.
  std::expected<void, SyncFailure> finish(SyncController& controller, const AccountSession& session) {
    return awaitResult(controller.finishSignIn(session, QStringLiteral("secret")));
  }
};

TEST_F(SyncSignInFixture, TheFirstConnectionOfANewLibraryStartsEmptyAfterARecoveryCopy) {
  SyncDevice fresh(starterArchive());
  SyncController& controller = controllerFor(fresh);
  ASSERT_TRUE(finish(controller, signedIn()));
  const Archive& archive = fresh.store->archive();
  ASSERT_TRUE(archive.sync);
  // The binding pairs the service's address with the account. Later sign-ins are held against both
  // parts.
  EXPECT_EQ(archive.sync->binding, (SyncBinding{server.url().toString(), kAccount}));
  EXPECT_EQ(archive.collection.version, 2);
  EXPECT_TRUE(archive.collection.thoughts.empty()) << "the untouched starter thought is dropped";
  EXPECT_FALSE(archive.session.focused);
  // No save was asked for here: a finished sign-in has already put the binding on disk.
  EXPECT_EQ(fresh.onDisk()->sync->binding.accountID, kAccount) << "written";

  const QStringList copies = recoveryCopies(fresh);
  ASSERT_EQ(copies.size(), 1);
  // Reading the copy back as a library shows that it is complete and was taken before the starter
  // was dropped.
  auto copy = LibraryDisk::readJSON(QDir(fresh.dir.path()).filePath(copies[0]));
  ASSERT_TRUE(copy);
  EXPECT_TRUE(copy->collection.thoughts.contains(QStringLiteral("FIRST-THOUGHT"))) << "the copy holds the starter";

  EXPECT_EQ(fresh.credentials->load(false).value()->token, QStringLiteral("secret"));
  EXPECT_EQ(controller.credential()->accountID, kAccount);
  EXPECT_TRUE(controller.polling());
  EXPECT_FALSE(controller.busy());
  EXPECT_TRUE(controller.canUnlockSavedConnection());
  EXPECT_EQ(controller.accountEmail(), QStringLiteral("writer@example.com"));
}

TEST_F(SyncSignInFixture, AConnectedLibraryKeepsItsWritingWithEveryKeyPending) {
  Archive writing = syncedArchive(smallLibrary());
  // Without its sync data this is a library with real writing that was never connected, in
  // contrast to the untouched starter above.
  writing.sync.reset();
  SyncDevice local(writing);
  SyncController& controller = controllerFor(local);
  ASSERT_TRUE(finish(controller, signedIn()));
  const Archive& archive = local.store->archive();
  EXPECT_EQ(archive.collection.thoughts.size(), 1);
  // Every record pending means the whole library is due for upload. The check after it is needed
  // because two empty sets would be equal as well.
  EXPECT_EQ(archive.sync->pending.size(), archive.sync->records.size());
  EXPECT_FALSE(archive.sync->records.empty());
  EXPECT_EQ(recoveryCopies(local).size(), 1);

  // Signing in again to the same account reconnects: no new copy, the replica kept.
  const SyncReplica replica = *archive.sync;
  ASSERT_TRUE(awaitResult(controller.finishSignIn(signedIn(), QStringLiteral("secret"))));
  EXPECT_EQ(recoveryCopies(local).size(), 1);
  EXPECT_EQ(local.store->archive().sync->records, replica.records);
}

TEST_F(SyncSignInFixture, ASignInWhoseCredentialCannotBeKeptSignsTheDeviceOutAgain) {
  // The server now insists on the token, so the removal below works only if the controller sends
  // the one from this sign-in, although it could not be saved.
  server.requireToken("secret");
  SyncDevice fresh(starterArchive());
  fresh.credentials->setUnavailable(true);
  SyncController& controller = controllerFor(fresh);

  auto kept = finish(controller, signedIn());
  ASSERT_FALSE(kept);
  EXPECT_EQ(kept.error().engine, SyncUIError::keyringUnavailable);
  // Nobody holds a token for the device the sign-in registered: the service forgets it.
  ASSERT_TRUE(runUntil([&] { return server.count("v1/devices/") == 1; }));
  ASSERT_TRUE(runUntil([&] { return server.devices().size() == 1u; }));
  EXPECT_EQ(server.devices()[0].id, QStringLiteral("OTHER"));
  EXPECT_FALSE(controller.credential());
  EXPECT_FALSE(fresh.store->archive().sync) << "the library stays unbound";
}

TEST_F(SyncSignInFixture, ALibraryOfAnotherAccountOrServiceIsRefusedBeforeAnythingIsSaved) {
  SyncDevice bound(boundTo(syncedArchive(smallLibrary()), server.url()));
  SyncController& controller = controllerFor(bound);
  // The whole archive is kept for comparison, so any change to content, binding or session would
  // show.
  const Archive before = bound.store->archive();

  // A well-formed ID, so the refusal comes from comparing it with the binding. The malformed one
  // below is refused as invalid data instead.
  auto other = finish(controller, signedIn(QStringLiteral("1F1E52D0-0000-4000-8000-000000000001")));
  ASSERT_FALSE(other);
  EXPECT_EQ(other.error().engine, SyncUIError::differentLibrary);
  EXPECT_EQ(bound.credentials->load(false).value(), std::nullopt) << "nothing saved";
  EXPECT_EQ(bound.store->archive(), before);
  EXPECT_FALSE(controller.credential());

  auto invalid = finish(controller, {QStringLiteral("not-a-uuid"), kThisDevice, QStringLiteral("e")});
  ASSERT_FALSE(invalid);
  EXPECT_EQ(invalid.error().engine, SyncUIError::invalidData);

  // Here the library is bound to another address. The mismatch is told by the description and not
  // by an engine error, unlike the two cases above.
  SyncDevice elsewhere(boundTo(syncedArchive(smallLibrary()), QUrl(QStringLiteral("https://elsewhere.example"))));
  auto service = finish(controllerFor(elsewhere), signedIn());
  ASSERT_FALSE(service);
  EXPECT_EQ(service.error().description, describe(SyncServiceEndpointError::differentService));
}

TEST_F(SyncSignInFixture, CompletingASignInWhileADeviceIsRemovedFails) {
  SyncController& controller = connect(device);
  // The 300 ms delay keeps the removal running while the sign-in is tried.
  server.inject("v1/devices/", {SyncTestServer::Fault::slow, 200, 300});
  Pending<void> removing = controller.revokeDevice(controller.devices()[1]);
  auto refused = finish(controller, signedIn());
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().engine, SyncUIError::save);
  // The refused sign-in must not disturb the removal, which still runs to its end.
  ASSERT_TRUE(finished(removing));
}

// ---- signing out ----

TEST_F(SyncAccountFixture, SigningOutWithNothingPendingRemovesTheDeviceAndForgetsTheCredential) {
  SyncController& controller = connect(device);
  // A pass first, so that nothing is left to upload and the sign-out can go straight to removing
  // the device.
  ASSERT_TRUE(device.tick());
  const SyncReplica replica = *device.store->archive().sync;
  ASSERT_TRUE(finished(controller.signOut()));
  EXPECT_EQ(server.devices().size(), 1u) << "this computer left the account";
  // Removing the device is the last thing asked of the service; the token is of no use afterwards.
  EXPECT_EQ(server.requests().back().path, QByteArray("v1/devices/") + kThisDevice.toUtf8());
  EXPECT_EQ(device.credentials->load(false).value(), std::nullopt);
  EXPECT_FALSE(controller.credential());
  EXPECT_FALSE(controller.polling());
  EXPECT_FALSE(controller.busy());
  EXPECT_FALSE(controller.signingOut());
  EXPECT_FALSE(controller.canUnlockSavedConnection());
  EXPECT_EQ(controller.status(), QStringLiteral("Sign in to reconnect"));
  EXPECT_EQ(controller.accountEmail(), QStringLiteral("writer@example.com"));
  EXPECT_TRUE(controller.configured()) << "the library still counts as connected";
  EXPECT_EQ(device.store->archive().sync->records, replica.records);
}

TEST_F(SyncAccountFixture, SigningOutWhenTheServiceIsGoneDrainsThenKeepsEverything) {
  SyncController& controller = connect(device);
  ASSERT_TRUE(device.tick());
  // Set before the edit, so B1 can't be uploaded by any round and stays pending throughout.
  transport->failWrites = SyncServiceError::network(QStringLiteral("down"));
  device.edit(QStringLiteral("B1"), QStringLiteral("not yet uploaded"));
  ASSERT_TRUE(device.save());
  // The removal that follows the drain fails too, so the sign-out can't complete on either count.
  server.inject("v1/devices/", {SyncTestServer::Fault::drop}, 10);

  Pending<void> signingOut = controller.signOut();
  EXPECT_TRUE(controller.signingOut());
  // The drain's rounds, 100 ms apart, until its 5 s are up.
  ASSERT_TRUE(runUntil([&] {
    // Time moves only here: 50 rounds of 100 ms make up the 5 s, and runUntil lets replies in
    // between them.
    device.delays.advance(std::chrono::milliseconds(100));
    return signingOut.isFinished();
  }));
  // The device's manual clock, moved only by the rounds above.
  EXPECT_GE(device.delays.elapsed(), std::chrono::milliseconds(5000));
  EXPECT_EQ(controller.signOutIssue(),
            QStringLiteral("Couldn’t sign out on this computer. ") + SyncServiceError::network({}).description());
  // The credential is kept both in memory and in the store, since the service still lists the
  // device and the edit has yet to be uploaded.
  EXPECT_TRUE(controller.credential());
  EXPECT_TRUE(device.credentials->load(false).value().has_value());
  EXPECT_TRUE(controller.polling()) << "sync carries on";
  EXPECT_FALSE(controller.busy());
  EXPECT_EQ(device.store->archive().sync->pending, SyncKeySet{QStringLiteral("block:B1")}) << "still pending";
}

TEST_F(SyncAccountFixture, SigningOutOfADeviceTheAccountAlreadyRemovedCompletes) {
  SyncController& controller = connect(device);
  // A 401 on the device's own removal means it has no access any more, which is what signing out
  // is after. So it counts as success, while the dropped connection in the test above keeps the
  // credential.
  server.inject("v1/devices/", {SyncTestServer::Fault::status, 401});
  ASSERT_TRUE(finished(controller.signOut()));
  EXPECT_FALSE(controller.credential());
  EXPECT_EQ(controller.signOutIssue(), std::nullopt);
  EXPECT_EQ(controller.status(), QStringLiteral("Sign in to reconnect"));
}

} // namespace
} // namespace velmora::testing
