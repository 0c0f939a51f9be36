// Attachment files between the attachment folder and the test service:
// confirming, uploading with the exact headers, downloading, installing and
// announcing once, refusing a file whose digest differs, the statuses'
// sentences, 24 files a run, the 30 s back-off and a stop mid-transfer.
#include "SyncEngineFixture.h"

#include "tests/support/SyncTestServer.h"

#include "Velmora/sync/WritingAssetSync.h"

#include <QCryptographicHash>
#include <QDirIterator>

namespace velmora::testing {
namespace {

// The name a file goes by: the SHA-256 of its bytes as 64 lowercase hex digits. Changing the bytes
// changes the asset ID, and with it the path the service is asked for.
QString digestOf(const QByteArray& bytes) {
  return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// Describes a file without writing one to the attachment folder, so tests can name a file that is
// to be found on the service or nowhere. The type stays image/png whatever the name says.
WritingMedia mediaFor(const QByteArray& bytes, const QString& name) {
  WritingMedia media;
  media.assetID = digestOf(bytes);
  media.name = name;
  media.mimeType = QStringLiteral("image/png");
  media.byteCount = bytes.size();
  return media;
}

// A test adds blocks through show() or keep(), calls reconcile(), then runs the event loop until a
// transfer ends or an issue appears, and reads the outcome from the server's request list, the
// store and `announced`. The order of the members matters: the application comes before the Qt
// objects, the server before the credential that takes its address, and the device before
// `assets`, whose clock reads it.
class WritingAssetSyncFixture : public ::testing::Test {
protected:
  QCoreApplication& app = syncTestApplication();
  SyncTestServer server;
  SyncDevice device{syncedArchive(smallLibrary())};
  // The clock is the device's own delay counter, so a test ends a back-off with
  // device.delays.advance() instead of waiting.
  WritingAssetSync assets{[this] { return device.delays.elapsed(); }};
  SyncCredential credential = syncEngineCredential(server.url(), QStringLiteral("asset-token"));
  std::vector<QString> announced;

  WritingAssetSyncFixture() {
    QObject::connect(&assets, &WritingAssetSync::writingAssetAvailable, &assets,
                     [this](const QString& id) { announced.push_back(id); });
  }

  WritingAssetStore store() const { return WritingAssetStore(device.dir.filePath(QStringLiteral("Attachments"))); }

  // A block showing `media`, added to the library.
  void show(const WritingMedia& media, const QString& blockID) {
    // The archive is changed as a copy and set back whole, so the store sees one finished change
    // and the next reconcile() works from it.
    Archive next = device.store->archive();
    Block block = Block::make(blockID, BlockKind::image, QString());
    block.media = media;
    next.collection.blocks.set(blockID, block);
    device.store->setArchive(std::move(next));
  }
  // A file in the attachment folder, shown by a block.
  WritingMedia keep(const QByteArray& bytes, const QString& name, const QString& blockID) {
    // Named after the block, so that two calls with different blocks don't write over each other's
    // source file.
    const QString source = device.dir.filePath(QStringLiteral("source-") + blockID);
    QFile file(source);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    // Closing flushes QFile's buffer; without it importFile could read a file that is still short.
    file.close();
    auto media = store().importFile(source, QStringLiteral("image/png"), name);
    // An ASSERT_ macro returns without a value and so can't stand in a function that returns the
    // media.
    EXPECT_TRUE(media.has_value());
    show(*media, blockID);
    return *media;
  }
  // Takes the collection revision at the moment of the call, so blocks shown just before are part
  // of this run.
  void reconcile() { assets.reconcile(*device.store, credential, device.store->revisions().collection); }
  int count(const QByteArray& method) const {
    int n = 0;
    // Each comparison adds 0 or 1. The list covers the whole test, so callers that repeat a run
    // compare with an earlier count.
    for (const auto& request : server.requests()) n += request.method == method;
    return n;
  }
  // Waits for the end of the transfers, whether they went well or not; callers check issue() for
  // that.
  bool settle() {
    return runUntil([&] { return !assets.transferring(); });
  }
};

TEST_F(WritingAssetSyncFixture, AFileTheServiceLacksIsUploadedWithItsExactHeadersOnce) {
  // 14 bytes a hundred times: the content-length expected below is 1400.
  const QByteArray bytes = QByteArray("picture bytes ").repeated(100);
  const WritingMedia media = keep(bytes, QStringLiteral("photo.png"), QStringLiteral("IMG1"));
  show(media, QStringLiteral("IMG2")); // the same file under the same name: one transfer
  reconcile();
  ASSERT_TRUE(settle());
  EXPECT_FALSE(assets.issue());

  const auto requests = server.requests();
  // One HEAD and one PUT for both blocks. The order counts: the service is asked for the file
  // before any bytes are sent.
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].method, "HEAD");
  EXPECT_EQ(requests[0].path, "v1/assets/" + media.assetID->toUtf8());
  EXPECT_EQ(requests[1].method, "PUT");
  // The body goes out as plain bytes; the media's own type, image/png, is not what the header
  // carries.
  EXPECT_EQ(requests[1].headers.at("content-type"), "application/octet-stream");
  EXPECT_EQ(requests[1].headers.at("content-length"), QByteArray::number(bytes.size()));
  for (const auto& request : requests) EXPECT_EQ(request.authorization, "Bearer asset-token");
  EXPECT_EQ(server.asset(*media.assetID), bytes);
  EXPECT_TRUE(announced.empty()) << "an upload announces nothing";

  // Verified: a later revision asks nothing about it again.
  show(media, QStringLiteral("IMG3"));
  reconcile();
  ASSERT_TRUE(settle());
  EXPECT_EQ(server.requests().size(), 2u);
}

TEST_F(WritingAssetSyncFixture, HeadAnswersDecideWhetherToUpload) {
  const QByteArray bytes("twelve bytes");
  // The rows share one server and one digest, so their order matters: the first needs a service
  // that has not yet been given the file, and the others put their own bytes there before the run.
  // The bytes are 12 long and the third row's 16, so that HEAD reports a length that can't match.
  const struct {
    std::optional<QByteArray> onService;
    bool omitLength;
    int puts;
  } cases[] = {
      {std::nullopt, false, 1},   // 404 (the upload puts it there)
      {bytes, false, 0},          // the same length: confirmed
      {bytes + "more", false, 1}, // another length
      {bytes, true, 1},           // no length announced
  };
  for (const auto& [onService, omitLength, puts] : cases) {
    SCOPED_TRACE(puts);
    // Each row shows the same file under the same name. Stopping first makes the sync forget that
    // the row before verified it; otherwise no HEAD would follow.
    assets.stop();
    const WritingMedia media = keep(bytes, QStringLiteral("a.txt"), QStringLiteral("A"));
    if (onService) server.putAsset(*media.assetID, *onService);
    server.omitLengthOnHead(omitLength);
    const int before = count("PUT");
    reconcile();
    ASSERT_TRUE(settle());
    EXPECT_EQ(count("PUT") - before, puts);
    EXPECT_FALSE(assets.issue());
  }
}

TEST_F(WritingAssetSyncFixture, ADownloadIsInstalledAndAnnouncedOnceAndABadOneIsNot) {
  const QByteArray bytes = QByteArray("from the other computer ").repeated(50);
  const WritingMedia media = mediaFor(bytes, QStringLiteral("scan.png"));
  server.putAsset(*media.assetID, bytes);
  // Shown by a block but absent from the attachment folder, which is what turns the run into a
  // download.
  show(media, QStringLiteral("IMG1"));
  reconcile();
  ASSERT_TRUE(settle());
  EXPECT_FALSE(assets.issue());
  EXPECT_TRUE(store().contains(media));
  QFile installed(*store().path(media));
  ASSERT_TRUE(installed.open(QIODevice::ReadOnly));
  EXPECT_EQ(installed.readAll(), bytes);
  EXPECT_EQ(announced, std::vector<QString>{*media.assetID});

  // Bytes that are not the file the digest names: nothing installed,
  // nothing announced, no temporary file left, and the next run waits 30 s.
  const WritingMedia other = mediaFor(QByteArray("the real bytes"), QStringLiteral("other.png"));
  // Both texts are 14 bytes long, so a check of the length would pass and the digest alone gives
  // the bad file away.
  server.putAsset(*other.assetID, QByteArray("other bytes!!!"));
  show(other, QStringLiteral("IMG2"));
  reconcile();
  ASSERT_TRUE(runUntil([&] { return assets.issue().has_value(); }));
  EXPECT_EQ(assets.issue(), failureMessage(WritingAssetFailure::invalidDigest));
  EXPECT_FALSE(store().contains(other));
  EXPECT_EQ(announced.size(), 1u);
  // The names start with a dot, so without QDir::Hidden the search would find nothing even if a
  // file were left.
  QDirIterator leftovers(device.dir.path(), {QStringLiteral(".attachment-download-*")}, QDir::Files | QDir::Hidden);
  EXPECT_FALSE(leftovers.hasNext()) << "the temporary download is gone";

  const int gets = count("GET");
  reconcile();
  QCoreApplication::processEvents();
  EXPECT_EQ(count("GET"), gets) << "backing off";
  device.delays.advance(WritingAssetSync::kRetryDelay);
  reconcile();
  // The service still holds the wrong bytes, so this waits for the second request, not for a good
  // result.
  ASSERT_TRUE(runUntil([&] { return count("GET") == gets + 1; }));
}

TEST_F(WritingAssetSyncFixture, StatusesBecomeTheirSentences) {
  const struct {
    std::optional<int> status; // none: the file isn't on the service (404)
    QString issue;
    bool signIn;
    bool attention = false; // waits on the person, not on time
  } cases[] = {
      {std::nullopt,
       QStringLiteral("A file is waiting for its other computer to finish uploading. Writing is already saved."),
       false},
      {429, QStringLiteral("Files are queued. Sync will try again shortly."), false},
      {507, QStringLiteral("The sync server needs more storage for your files."), false, true},
      {302, QStringLiteral("A file couldn't sync yet. Velmora will try again automatically."), false},
      {500, QStringLiteral("A file couldn't sync yet. Velmora will try again automatically."), false},
      {401, SyncServiceError::http(401).description(), true},
      {403, SyncServiceError::http(403).description(), true},
  };
  // Never put on the service, so the row without an injected status meets a 404, and no row can
  // install it and spoil the next.
  const WritingMedia media = mediaFor(QByteArray("elsewhere"), QStringLiteral("x.png"));
  show(media, QStringLiteral("IMG1"));
  for (const auto& [status, issue, signIn, attention] : cases) {
    SCOPED_TRACE(status.value_or(404));
    // Also clears the last row's issue; the wait below would otherwise be met at once by the old
    // sentence.
    assets.stop();
    device.delays.advance(WritingAssetSync::kRetryDelay); // the last failure's back-off
    if (status) server.inject("v1/assets/", {SyncTestServer::Fault::status, *status});
    reconcile();
    ASSERT_TRUE(runUntil([&] { return assets.issue().has_value(); }));
    EXPECT_EQ(assets.issue(), issue);
    EXPECT_EQ(assets.requiresSignIn(), signIn);
    EXPECT_EQ(assets.needsAttention(), attention);
    EXPECT_FALSE(store().contains(media));
  }
  // A server address that isn't one fails every transfer the same way.
  assets.stop();
  device.delays.advance(WritingAssetSync::kRetryDelay);
  // Done last, because the fixture's credential stays changed and reconcile() hands it over from
  // here on.
  credential.server = QStringLiteral("not a server");
  reconcile();
  ASSERT_TRUE(runUntil([&] { return assets.issue().has_value(); }));
  EXPECT_EQ(assets.issue(), failureMessage(WritingAssetFailure::invalidFile));
}

TEST_F(WritingAssetSyncFixture, ARunTransfersAtMost24FilesTheNextTheRest) {
  // Thirty different contents give thirty digests, so none fall together as one transfer: 24 for
  // the first run and 6 for the second.
  for (int i = 0; i < 30; ++i)
    keep(QByteArray("file number ") + QByteArray::number(i), QStringLiteral("f%1.txt").arg(i),
         QStringLiteral("F%1").arg(i));
  reconcile();
  ASSERT_TRUE(runUntil([&] { return count("PUT") == 24 && assets.queued() == 6; }));
  // The run ends after its 24th file; the next reconcile starts the rest.
  for (int i = 0; i < 50; ++i) QCoreApplication::processEvents();
  // Had the run gone on by itself, the HEAD for a 25th file would show here.
  EXPECT_EQ(count("HEAD"), 24);
  reconcile();
  ASSERT_TRUE(settle());
  // Totals over both runs, 24 + 6: the second run asked about no file of the first again.
  EXPECT_EQ(count("HEAD"), 30);
  EXPECT_EQ(count("PUT"), 30);
}

TEST_F(WritingAssetSyncFixture, StopMidTransferDropsTheLateResult) {
  const QByteArray bytes("arriving late");
  const WritingMedia media = mediaFor(bytes, QStringLiteral("late.png"));
  server.putAsset(*media.assetID, bytes);
  server.inject("v1/assets/", {SyncTestServer::Fault::slow, 200, 1500});
  show(media, QStringLiteral("IMG1"));
  reconcile();
  // Stops once the request has reached the server, so that a transfer is really under way.
  ASSERT_TRUE(runUntil([&] { return count("GET") == 1; }));
  assets.stop();
  EXPECT_FALSE(assets.transferring());
  QElapsedTimer waited;
  waited.start();
  // Keeps the event loop going for two seconds, past the 1500 of the injected delay, so a late
  // answer has its chance to do harm.
  runUntil([&] { return waited.elapsed() > 2000; });
  EXPECT_TRUE(announced.empty());
  EXPECT_FALSE(assets.issue());
  EXPECT_EQ(assets.queued(), 0u);
}

TEST(WritingAssetWalk, OnlyValidStoredMediaOnceEachKey) {
  const WritingMedia stored = mediaFor(QByteArray("a"), QStringLiteral("a.png"));
  WritingMedia renamed = stored;
  renamed.name = QStringLiteral("b.png");
  WritingMedia web;
  web.remoteURL = QStringLiteral("https://example.com/a.png");
  web.name = QStringLiteral("a.png");
  WritingMedia invalid = stored;
  // Three characters, where a SHA-256 in hex has 64.
  invalid.assetID = QStringLiteral("ABC");
  Collection library;
  int n = 0;
  for (const WritingMedia& media : {stored, stored, renamed, web, invalid}) {
    // Each media gets a block of its own, B0 to B4, so the repeated one is dropped for its key and
    // not for its block.
    Block block = Block::make(QStringLiteral("B%1").arg(n++), BlockKind::image, QString());
    block.media = media;
    library.blocks.set(block.id, block);
  }
  std::deque<WritingMedia> queue;
  WritingMediaKeys queued;
  // Nothing is verified yet. Of the five blocks, the repeat, the web picture without an asset ID
  // and the malformed ID fall out, which leaves two.
  WritingAssetSync::extendQueue(library, {}, queued, queue);
  EXPECT_EQ(queue.size(), 2u) << "the same file under another name is another key";
  // A fresh set: with `queued` from the first call the queue would stay empty for the wrong
  // reason.
  WritingMediaKeys none;
  std::deque<WritingMedia> again;
  WritingAssetSync::extendQueue(library, {WritingAssetSync::key(stored), WritingAssetSync::key(renamed)}, none, again);
  EXPECT_TRUE(again.empty()) << "verified files are not queued";
}

} // namespace
} // namespace velmora::testing
