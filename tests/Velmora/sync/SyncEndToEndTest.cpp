// Two headless stores bound to one account, syncing through the real
// transport: with the project's own service, edits travel, concurrent edits
// end as one review key on both, and an attached file reaches the other
// store and tells its views; with the test service misbehaving, every fault
// is said as it stands (offline when the service can't be reached, needing
// attention when it answered busy or full) and ends with nothing lost and
// "Up to date", and a row written just before
// the service died is delivered after a restart.
#include "SyncEngineFixture.h"

#include "tests/support/SyncServiceInProcess.h"
#include "tests/support/SyncTestServer.h"

#include "Velmora/store/WritingAssetNotifier.h"
#include "Velmora/sync/WritingAssetSync.h"

#include "Velmora/sync/transport/SyncTransport.h"

namespace velmora::testing {
namespace {

SyncController::TransportFactory quickTransports() {
  return [](const QString& path, const QUrl& server, const QString& token, const QString& accountID) {
    SyncTransportOptions options;
    options.pollIntervalMs = 20;
    options.backoffUnitMs = 10;
    options.backoffCapMs = 80;
    options.timeoutMs = 400;
    return std::make_shared<SyncTransport>(path, server, token, accountID, options);
  };
}

class SyncEndToEnd : public ::testing::Test {
protected:
  QCoreApplication& app = syncTestApplication();
  SyncTestServer server;
  SyncServiceInProcess service{testBinding().accountID, QStringLiteral("device"), QStringLiteral("token")};
  SyncDevice a{syncedArchive(smallLibrary()), QStringLiteral("peerA")};
  SyncDevice b{syncedArchive(smallLibrary()), QStringLiteral("peerB")};

  bool connect(SyncDevice& device, const QUrl& to) {
    SyncController& controller = device.makeController(quickTransports(), to);
    // Passes run when the test asks.
    const bool started = awaitResult(controller.start(syncEngineCredential(to))).has_value();
    controller.suspendForTermination();
    return started;
  }
  // Ticks the devices until `done` holds; the clock passes the edit quiet time.
  static bool syncUntil(std::initializer_list<SyncDevice*> devices, const std::function<bool()>& done) {
    return runUntil([&] {
      for (SyncDevice* device : devices) {
        device->clock.advance(1);
        device->tick();
      }
      return done();
    });
  }
  static bool upToDate(SyncDevice& device) { return device.controller->status() == QStringLiteral("Up to date"); }

  // A picture attached to the first thought, saved; its media.
  static std::optional<WritingMedia> attachPicture(SyncDevice& a) {
    const QByteArray bytes = QByteArray("picture bytes ").repeated(200);
    const QString source = a.dir.filePath(QStringLiteral("photo.png"));
    QFile file(source);
    if (!file.open(QIODevice::WriteOnly)) return std::nullopt;
    file.write(bytes);
    file.close();
    auto media = WritingAssetStore(a.dir.filePath(QStringLiteral("Attachments")))
                     .importFile(source, QStringLiteral("image/png"), QStringLiteral("photo.png"));
    if (!media) return std::nullopt;
    Archive next = a.store->archive();
    Block image = Block::make(QStringLiteral("IMG1"), BlockKind::image, QString());
    image.media = *media;
    next.collection.blocks.set(QStringLiteral("IMG1"), image);
    Thought notes = *next.collection.thoughts.find(QStringLiteral("T1"));
    notes.blocks.push_back(QStringLiteral("IMG1"));
    next.collection.thoughts.set(notes.id, notes);
    next.collection.blockLocations->set(QStringLiteral("IMG1"), BlockLocation{QStringLiteral("T1"), 2});
    a.store->setArchive(std::move(next));
    if (!a.save()) return std::nullopt;
    return *media;
  }
};

TEST_F(SyncEndToEnd, AnEditOnOneDeviceAppearsOnTheOther) {
  ASSERT_TRUE(connect(a, service.url()));
  ASSERT_TRUE(connect(b, service.url()));
  ASSERT_TRUE(syncUntil({&a, &b}, [&] { return upToDate(a) && upToDate(b); }));

  a.edit(QStringLiteral("B1"), QStringLiteral("Written on A"));
  ASSERT_TRUE(a.save());
  ASSERT_TRUE(syncUntil({&a, &b}, [&] { return b.text(QStringLiteral("B1")) == QStringLiteral("Written on A"); }));
  ASSERT_TRUE(syncUntil({&a, &b}, [&] { return upToDate(a) && upToDate(b); }));
  EXPECT_TRUE(a.controller->reviewKeys().empty());
  EXPECT_TRUE(b.controller->reviewKeys().empty());
  EXPECT_EQ(b.onDisk()->collection.blocks.find(QStringLiteral("B1"))->text, QStringLiteral("Written on A"));
}

TEST_F(SyncEndToEnd, ConcurrentEditsOfOneBlockEndAsOneReviewKeyOnBoth) {
  ASSERT_TRUE(connect(a, service.url()));
  ASSERT_TRUE(connect(b, service.url()));
  ASSERT_TRUE(syncUntil({&a, &b}, [&] { return upToDate(a) && upToDate(b); }));

  b.controller->stop();
  a.edit(QStringLiteral("B1"), QStringLiteral("A's words"));
  b.edit(QStringLiteral("B1"), QStringLiteral("B's words"));
  ASSERT_TRUE(a.save());
  ASSERT_TRUE(b.save());
  ASSERT_TRUE(syncUntil({&a}, [&] { return upToDate(a); }));

  ASSERT_TRUE(connect(b, service.url()));
  const std::vector<QString> review{QStringLiteral("block:B1")};
  ASSERT_TRUE(syncUntil({&a, &b},
                        [&] { return a.controller->reviewKeys() == review && b.controller->reviewKeys() == review; }));
  EXPECT_EQ(a.controller->status(), QStringLiteral("1 edit to review"));
  EXPECT_EQ(a.store->archive().sync->records.find(review[0])->versions.size(), 2u);
  EXPECT_EQ(b.store->archive().sync->records.find(review[0])->versions.size(), 2u);
}

// A file attached on one device: uploaded, fetched by the other, and the
// other's views are told it arrived (a cell waiting for it asks again).
TEST_F(SyncEndToEnd, AnAttachedFileReachesTheOtherDeviceAndItsViewsAreTold) {
  const std::optional<WritingMedia> media = attachPicture(a);
  ASSERT_TRUE(media.has_value());

  ASSERT_TRUE(connect(a, service.url()));
  ASSERT_TRUE(syncUntil({&a}, [&] { return upToDate(a) && service.holdsFile(*media->assetID); }));

  int announced = 0;
  QObject::connect(&WritingAssetNotifier::of(*b.store), &WritingAssetNotifier::assetAvailable,
                   &WritingAssetNotifier::of(*b.store), [&] { ++announced; });
  ASSERT_TRUE(connect(b, service.url()));
  const WritingAssetStore there(b.dir.filePath(QStringLiteral("Attachments")));
  ASSERT_TRUE(syncUntil({&a, &b}, [&] { return there.contains(*media) && announced > 0; }));
  EXPECT_EQ(announced, 1);
}

// A service with no room left for a file: the status stops saying files
// are syncing and asks for attention beside the sentence; once there is
// room the file goes and sync is up to date again.
TEST_F(SyncEndToEnd, AFileTheServiceHasNoRoomForNeedsAttentionUntilThereIsRoom) {
  const std::optional<WritingMedia> media = attachPicture(a);
  ASSERT_TRUE(media.has_value());
  server.inject("v1/assets/", {SyncTestServer::Fault::status, 507}, 1000);
  ASSERT_TRUE(connect(a, server.url()));
  const QString noRoom = QStringLiteral("The sync server needs more storage for your files.");
  ASSERT_TRUE(syncUntil({&a}, [&] { return a.controller->issue() == noRoom; }));
  EXPECT_EQ(a.controller->status(), QStringLiteral("Sync needs attention"));
  ASSERT_TRUE(a.controller->sidebarNotice().has_value());
  EXPECT_EQ(a.controller->sidebarNotice()->kind, SyncSidebarNotice::Kind::attention);
  a.tick();
  EXPECT_EQ(a.controller->status(), QStringLiteral("Sync needs attention")) << "while the file waits for room";

  server.clearFaults();
  a.delays.advance(WritingAssetSync::kRetryDelay);
  ASSERT_TRUE(syncUntil({&a}, [&] { return upToDate(a) && server.asset(*media->assetID).has_value(); }));
  EXPECT_FALSE(a.controller->issue().has_value());
}

TEST_F(SyncEndToEnd, EveryServiceFaultEndsWithNothingLostAndUpToDate) {
  using Fault = SyncTestServer::Fault;
  ASSERT_TRUE(connect(a, server.url()));
  ASSERT_TRUE(connect(b, server.url()));
  ASSERT_TRUE(syncUntil({&a, &b}, [&] { return upToDate(a) && upToDate(b); }));

  // What the status line says meanwhile: a service that answered, busy or
  // full, is no service out of reach.
  const QString offline = QStringLiteral("Offline · saved on this computer");
  const QString attention = QStringLiteral("Sync needs attention");
  struct Case {
    const char* name;
    SyncTestServer::Injected fault;
    QString status;
    QString issue;
  };
  const std::vector<Case> faults = {
      {"dropped", {Fault::drop}, offline, SyncServiceError::network({}).description()},
      {"500", {Fault::status, 500}, attention, SyncServiceError::http(500).description()},
      {"503",
       {Fault::status, 503},
       attention,
       QStringLiteral("The sync service is busy. Sync will try again shortly.")},
      {"429",
       {Fault::status, 429},
       attention,
       QStringLiteral("The sync service is busy. Sync will try again shortly.")},
      {"507", {Fault::status, 507}, attention, QStringLiteral("The sync server needs more storage for your writing.")},
      {"slow", {Fault::slow, 200, 150}, {}, {}},
      {"hung", {Fault::hang}, offline, SyncServiceError::network({}).description()},
      {"malformed", {Fault::malformed}, offline, SyncServiceError::invalidResponse().description()},
      {"replayed", {Fault::replayOld}, {}, {}},
  };
  int n = 0;
  for (const auto& [name, fault, status, issue] : faults) {
    SCOPED_TRACE(name);
    const QString text = QStringLiteral("edit %1").arg(++n);
    const bool failing = !status.isEmpty();
    // A failing service keeps failing until the test has seen the status.
    server.inject("v1/rows/exchange", fault, failing ? 1000 : 3);
    a.edit(QStringLiteral("B1"), text);
    ASSERT_TRUE(a.save());
    if (failing) {
      ASSERT_TRUE(
          syncUntil({&a, &b}, [&] { return a.controller->issue() == issue && a.controller->status() == status; }))
          << a.controller->status().toStdString() << " beside "
          << a.controller->issue().value_or(QString()).toStdString();
      EXPECT_EQ(a.text(QStringLiteral("B1")), text);
      server.clearFaults();
    }
    ASSERT_TRUE(
        syncUntil({&a, &b}, [&] { return b.text(QStringLiteral("B1")) == text && upToDate(a) && upToDate(b); }));
    EXPECT_EQ(a.text(QStringLiteral("B1")), text);
    EXPECT_FALSE(a.controller->issue().has_value());
    EXPECT_TRUE(a.controller->reviewKeys().empty()) << "a replayed state joins to nothing new";
    server.clearFaults();
  }
}

TEST_F(SyncEndToEnd, ARowWrittenJustBeforeTheServiceDiedIsDeliveredAfterARestart) {
  auto dying = std::make_unique<SyncTestServer>();
  ASSERT_TRUE(connect(a, dying->url()));
  ASSERT_TRUE(syncUntil({&a}, [&] { return upToDate(a); }));
  dying->inject("v1/rows/exchange", {SyncTestServer::Fault::hang}, 1000);

  a.edit(QStringLiteral("B2"), QStringLiteral("last words"));
  ASSERT_TRUE(a.save());
  // Handed to the transport: the library no longer holds it pending.
  ASSERT_TRUE(syncUntil({&a}, [&] { return a.store->archive().sync->pending.empty(); }));
  dying.reset();
  a.controller.reset();

  ASSERT_TRUE(connect(a, server.url()));
  ASSERT_TRUE(syncUntil({&a}, [&] { return upToDate(a); }));
  const auto held = server.rows();
  const auto found = held.find(QStringLiteral("block:B2"));
  ASSERT_NE(found, held.end());
  EXPECT_TRUE(found->second.value.versions.back().value->contains(QStringLiteral("last words")));
}

} // namespace
} // namespace velmora::testing
