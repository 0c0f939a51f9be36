// The preview cache: answers known at once, one job per key, at most three
// jobs in arrival order, failures remembered for a minute on the injected
// clock, and the request rules for files and web addresses.
#include "Velmora/blocks/WritingPreviewCache.h"

#include "core/foundation/Pending.h"
#include "tests/Velmora/editor/EditorTestSupport.h"
#include "tests/Velmora/store/StoreTestSupport.h"

#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <map>

namespace velmora {
namespace {

// Jobs the test finishes by hand.
struct HeldJobs {
  std::vector<PreviewRequest> started;
  std::map<QString, Promise<QImage>> promises;

  WritingPreviewCache::Job job() {
    return [this](const PreviewRequest& request) {
      started.push_back(request);
      Promise<QImage>& promise = promises[request.key];
      return promise.pending();
    };
  }
  void finish(const QString& key, const QImage& image) {
    Promise<QImage>& promise = promises.at(key);
    promise.fulfil(image);
    testing::drainEvents();
  }
};

QImage pixel() {
  QImage image(4, 3, QImage::Format_ARGB32);
  image.fill(Qt::red);
  return image;
}

PreviewRequest requestOf(const QString& key) {
  return {key, u"/tmp/"_qs + key, false, BlockKind::image};
}

struct PreviewCacheTest : ::testing::Test {
  PreviewCacheTest() { testing::guiApplication(); }
  ManualClock clock{Timestamp{1000}};
  HeldJobs jobs;
  WritingPreviewCache cache{clock, jobs.job()};
};

TEST_F(PreviewCacheTest, OneJobServesEveryRequestForItsKeyInOrder) {
  std::vector<int> answered;
  for (int i = 0; i < 3; ++i)
    cache.load(requestOf(u"a"_qs), [&answered, i](const QImage& image) {
      EXPECT_EQ(image.size(), QSize(4, 3));
      answered.push_back(i);
    });
  EXPECT_EQ(jobs.started.size(), 1u);
  EXPECT_TRUE(answered.empty());
  jobs.finish(u"a"_qs, pixel());
  EXPECT_EQ(answered, (std::vector<int>{0, 1, 2}));
  // Held now: answered before load returns, without a job.
  bool atOnce = false;
  cache.load(requestOf(u"a"_qs), [&](const QImage& image) { atOnce = !image.isNull(); });
  EXPECT_TRUE(atOnce);
  EXPECT_EQ(jobs.started.size(), 1u);
}

TEST_F(PreviewCacheTest, AtMostThreeJobsRunAndTheRestWaitInOrder) {
  for (const QString& key : {u"a"_qs, u"b"_qs, u"c"_qs, u"d"_qs, u"e"_qs})
    cache.load(requestOf(key), [](const QImage&) {});
  ASSERT_EQ(jobs.started.size(), 3u);
  EXPECT_EQ(cache.activeJobs(), 3);
  EXPECT_EQ(cache.queuedJobs(), 2);
  jobs.finish(u"b"_qs, pixel());
  ASSERT_EQ(jobs.started.size(), 4u);
  EXPECT_EQ(jobs.started[3].key, u"d"_qs);
  jobs.finish(u"a"_qs, {});
  ASSERT_EQ(jobs.started.size(), 5u);
  EXPECT_EQ(jobs.started[4].key, u"e"_qs);
}

TEST_F(PreviewCacheTest, AFailureIsRememberedForAMinute) {
  int failures = 0;
  const auto count = [&](const QImage& image) { failures += image.isNull() ? 1 : 0; };
  cache.load(requestOf(u"broken"_qs), count);
  jobs.finish(u"broken"_qs, {});
  EXPECT_EQ(failures, 1);

  clock.advance(59);
  cache.load(requestOf(u"broken"_qs), count);
  EXPECT_EQ(failures, 2);
  EXPECT_EQ(jobs.started.size(), 1u);

  clock.advance(1);
  jobs.promises.erase(u"broken"_qs);
  cache.load(requestOf(u"broken"_qs), count);
  EXPECT_EQ(jobs.started.size(), 2u);
}

TEST_F(PreviewCacheTest, AFullFailureTableIsEmptiedBeforeTheNextFailure) {
  for (int i = 0; i < 122; ++i) {
    const QString key = QString::number(i);
    cache.load(requestOf(key), [](const QImage&) {});
    jobs.finish(key, {});
    EXPECT_EQ(cache.failedKeys(), i < 121 ? i + 1 : 1) << i;
  }
}

TEST_F(PreviewCacheTest, MemoryDropsTheLeastRecentlyUsed) {
  for (int i = 0; i <= WritingPreviewCache::kMemoryCount; ++i) {
    const QString key = QString::number(i);
    cache.load(requestOf(key), [](const QImage&) {});
    jobs.finish(key, pixel());
    if (i == 0) continue;
    EXPECT_FALSE(cache.cached(u"0"_qs).isNull()); // kept in use
  }
  EXPECT_EQ(cache.heldImages(), WritingPreviewCache::kMemoryCount);
  EXPECT_TRUE(cache.cached(u"1"_qs).isNull());
}

TEST_F(PreviewCacheTest, RequestsForKindsAndAddresses) {
  QTemporaryDir folder;
  const WritingAssetStore assets(folder.path());
  WritingMedia web;
  web.assetID = QString(64, u'b'); // a stored file that has not arrived
  web.remoteURL = u"https://example.org/a.png"_qs;
  web.name = u"a.png"_qs;
  const std::optional<PreviewRequest> image = WritingPreviewCache::requestFor(web, BlockKind::image, assets);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->key, u"image:https://example.org/a.png"_qs);
  EXPECT_TRUE(image->remote);
  EXPECT_FALSE(WritingPreviewCache::requestFor(web, BlockKind::pdf, assets));
  EXPECT_FALSE(WritingPreviewCache::requestFor(web, BlockKind::audio, assets));
  WritingMedia withUser = web;
  withUser.remoteURL = u"https://me:pw@example.org/a.png"_qs;
  EXPECT_FALSE(WritingPreviewCache::requestFor(withUser, BlockKind::image, assets));

  QFile source(folder.filePath(u"Photo.png"_qs));
  ASSERT_TRUE(source.open(QIODevice::WriteOnly));
  pixel().save(&source, "PNG");
  source.close();
  const auto stored = assets.importFile(source.fileName(), u"image/png"_qs);
  ASSERT_TRUE(stored);
  const std::optional<PreviewRequest> video = WritingPreviewCache::requestFor(*stored, BlockKind::video, assets);
  ASSERT_TRUE(video);
  EXPECT_EQ(video->key, u"video:"_qs + folder.path() + *stored->assetID);
  EXPECT_FALSE(video->remote);

  bool answered = false;
  cache.load(*stored, BlockKind::file, assets, [&](const QImage& none) { answered = none.isNull(); });
  EXPECT_TRUE(answered);
  EXPECT_TRUE(jobs.started.empty());
}

TEST(WritingPreviewCacheDecoding, StoredImagesAreDecodedOnWorkers) {
  testing::guiApplication();
  QTemporaryDir folder;
  const WritingAssetStore assets(folder.filePath(u"Attachments"_qs));
  QImage big(3000, 1500, QImage::Format_RGB32);
  big.fill(Qt::blue);
  const QString path = folder.filePath(u"Big.png"_qs);
  ASSERT_TRUE(big.save(path));
  const auto stored = assets.importFile(path, u"image/png"_qs);
  ASSERT_TRUE(stored);
  QFile damaged(folder.filePath(u"Damaged.png"_qs));
  ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
  damaged.write(QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(100, 'x'));
  damaged.close();
  const auto broken = assets.importFile(damaged.fileName(), u"image/png"_qs);
  ASSERT_TRUE(broken);

  ManualClock clock;
  WritingPreviewCache cache(clock);
  std::optional<QImage> thumbnail;
  std::optional<QImage> failed;
  cache.load(*stored, BlockKind::image, assets, [&](const QImage& image) { thumbnail = image; });
  cache.load(*broken, BlockKind::image, assets, [&](const QImage& image) { failed = image; });
  for (int i = 0; i < 500 && (!thumbnail || !failed); ++i) {
    QThread::msleep(5);
    testing::drainEvents();
  }
  ASSERT_TRUE(thumbnail && failed);
  EXPECT_EQ(thumbnail->size(), QSize(1200, 600));
  EXPECT_TRUE(failed->isNull());
}

// Destroying the cache cancels its downloads, which finish at once on this
// thread; they must neither reach the cache's torn-down tables nor answer.
TEST(WritingPreviewCacheDownloads, ACacheDestroyedWhileDownloadingAnswersNobody) {
  testing::guiApplication();
  QTcpServer silent; // accepts and never answers
  ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
  ManualClock clock;
  bool answered = false;
  {
    WritingPreviewCache cache(clock, {}, nullptr, nullptr, FetchAddresses::any);
    const QString address = QStringLiteral("http://127.0.0.1:%1/a.png").arg(silent.serverPort());
    cache.load(PreviewRequest{u"image:"_qs + address, address, true, BlockKind::image},
               [&](const QImage&) { answered = true; });
    for (int i = 0; i < 200 && !silent.hasPendingConnections(); ++i) {
      QThread::msleep(5);
      testing::drainEvents();
    }
    EXPECT_EQ(cache.activeJobs(), 1);
  }
  testing::drainEvents();
  EXPECT_FALSE(answered);
}

} // namespace
} // namespace velmora
