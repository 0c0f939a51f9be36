#pragma once
// A device whose library is bound to the test service's account, for the
// sync screens' tests: its store, a controller over a scripted transport
// (passes run only when a test asks) and a sign-in model on the store's
// manual clock. Conflicts are made the way two computers make them: each
// writes its own version of B1 from the same synced start.

#include "tests/Velmora/sync/ScriptedTransport.h"
#include "tests/Velmora/sync/SyncEngineFixture.h"
#include "tests/support/SyncTestServer.h"

#include "Velmora/sync/AccountSignIn.h"

#include "core/sync/SyncRegisterJoin.h"
#include "core/sync/SyncValueText.h"

#include <QApplication>

namespace velmora::testing {

inline const QString kViewsThisDevice = QStringLiteral("0C7E2F5A-9D1B-4C3E-8F6A-2B4D6E8F0A12");
// Account and device ids are UUID texts: a sign-in completing into anything
// else is refused as unreadable.
inline const QString kViewsAccount = QStringLiteral("6B0F1E52-3C65-4E4B-9C52-8A1F7F3B2D11");

inline std::optional<QString> paragraphValue(const QString& text) {
  return SyncProjection::encode(Block::make(QStringLiteral("B1"), BlockKind::paragraph, text)).value();
}

// smallLibrary() with B1's register holding one version per value (none: a
// deletion), none superseding another.
inline Archive conflictedArchive(const std::vector<std::optional<QString>>& values, const QUrl& server) {
  Archive archive = boundTo(syncedArchive(smallLibrary()), server);
  archive.sync->binding.accountID = kViewsAccount;
  const QString key = QStringLiteral("block:B1");
  SyncRegister held;
  for (std::size_t i = 0; i < values.size(); ++i) {
    SyncReplica theirs = *archive.sync;
    theirs.peerID = QStringLiteral("D%1").arg(i);
    theirs.counter = 0;
    EXPECT_TRUE(theirs.write(key, values[i], true));
    held = joined(held, *theirs.records.find(key)).value();
  }
  if (!values.empty()) {
    archive.sync->records.set(key, held);
    archive.collection = archive.sync->project(archive.collection).value();
  }
  return archive;
}

class SyncViewsFixture : public ::testing::Test {
public:
  SyncViewsFixture() {
    server.setAccount(QStringLiteral("writer@example.com"), {{kViewsThisDevice, QStringLiteral("Desk")},
                                                             {QStringLiteral("OTHER"), QStringLiteral("Laptop")}});
  }

  // The device, its controller and, when `signedIn`, a restored connection.
  SyncController& open(bool signedIn, const std::vector<std::optional<QString>>& versions = {}) {
    device = std::make_unique<SyncDevice>(conflictedArchive(versions, server.url()));
    SyncController& controller = device->makeController(
        [this](const QString&, const QUrl&, const QString&, const QString&) { return transport; }, server.url());
    if (signedIn) {
      EXPECT_TRUE(device->credentials->save(credential()));
      Pending<void> restored = controller.restore();
      EXPECT_TRUE(runUntil([&] { return restored.isFinished(); }));
    }
    signIn = std::make_unique<AccountSignIn>(controller, device->clock, AccountBrowser{},
                                             [] { return finishedDeviceName(); });
    return controller;
  }
  SyncCredential credential(std::optional<QString> email = QStringLiteral("writer@example.com")) const {
    return {server.url().toString(), kViewsAccount, kViewsThisDevice, QStringLiteral("token"), std::move(email)};
  }
  static Pending<QString> finishedDeviceName() {
    Promise<QString> promise;
    promise.fulfil(QStringLiteral("Desk"));
    return promise.pending();
  }

  SyncTestServer server;
  std::shared_ptr<ScriptedTransport> transport = std::make_shared<ScriptedTransport>();
  std::unique_ptr<SyncDevice> device;
  std::unique_ptr<AccountSignIn> signIn;
};

} // namespace velmora::testing
