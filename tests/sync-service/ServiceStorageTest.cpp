// What the service keeps when the disk is full or failing, when a stored
// file was damaged, and when an account reaches its quota: an answered file
// is whole on the disk, a refused one is answered 507 and never replaces a
// good copy, a file whose bytes don't match its name is never served, and
// the 507 sentences are the ones the program shows.
#include "ServiceFixture.h"

#include "sync-service/service/AccountUsage.h"

#include "tests/support/TmpfsDisk.h"

#include "Velmora/sync/WritingAssetTransfer.h"
#include "Velmora/sync/transport/SyncServiceError.h"
#include "core/storage/WritingMedia.h"
#include "core/sync/SyncFullProjection.h"
#include "core/sync/SyncKeys.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <cerrno>

#include <unistd.h>

namespace velmora::service::testing {
namespace {

using velmora::testing::TmpfsDisk;

QString nameOf(const QByteArray& bytes) {
  return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

QByteArray filled(qsizetype size, int seed) {
  QByteArray bytes(size, Qt::Uninitialized);
  for (qsizetype i = 0; i < size; ++i) bytes[i] = char((i * 31 + seed * 7) & 0xff);
  return bytes;
}

// Rows enough to take about `bytes` of an account's quota.
std::vector<SyncRow> rowsOfAbout(qsizetype bytes, const QString& prefix) {
  std::vector<SyncRow> rows;
  for (qsizetype taken = 0; taken < bytes;) {
    rows.push_back(
        row(QStringLiteral("trash:%1-%2").arg(prefix).arg(rows.size()), QStringLiteral("P"), 1, QStringLiteral("10")));
    taken += rows.back().key.size() + rows.back().state.size();
  }
  return rows;
}

// A disk the test can fill or break: writes that find no room fail as a
// full disk's do, and flushes can fail as a failing disk's do.
struct BreakableDisk {
  qint64 room = std::numeric_limits<qint64>::max();
  bool flushFails = false;

  DiskCalls calls() {
    return {[this](int fd, const void* bytes, size_t count) -> ssize_t {
              if (room <= 0) {
                errno = ENOSPC;
                return -1;
              }
              const ssize_t written = ::write(fd, bytes, std::min<size_t>(count, size_t(room)));
              if (written > 0) room -= written;
              return written;
            },
            [this](int fd) {
              if (!flushFails) return ::fsync(fd);
              errno = EIO;
              return -1;
            }};
  }
};

using ServiceStorage = ServiceFixture;

TEST_F(ServiceStorage, AFileThatDoesNotReachTheDiskWholeIsRefusedAndAGoodCopyStays) {
  BreakableDisk disk;
  server.reset();
  tuned.disk = disk.calls();
  start(0);
  const SignedIn desk = signIn(QStringLiteral("writer@example.com"), secret('d'));
  const QByteArray good = filled(64 * 1024, 1);
  ASSERT_EQ(request("PUT", QStringLiteral("v1/assets/") + nameOf(good), good, desk.token).status, 201);

  struct Case {
    const char* name;
    qint64 room;
    bool flushFails;
  };
  const Case cases[] = {
      {"no room at all", 0, false}, {"room for a part", 16 * 1024, false}, {"the flush fails", 1 << 30, true}};
  int seed = 10;
  for (const Case& c : cases) {
    disk.room = c.room;
    disk.flushFails = c.flushFails;
    const QByteArray fresh = filled(64 * 1024, ++seed);
    const Reply refused = request("PUT", QStringLiteral("v1/assets/") + nameOf(fresh), fresh, desk.token);
    EXPECT_EQ(refused.status, 507) << c.name;
    EXPECT_EQ(refused.error(), AccountUsage::filesFullSentence()) << c.name;
    // The good copy sent again: held already when there is no room for
    // another (a failing disk still can't promise it).
    disk.room = c.room;
    EXPECT_EQ(request("PUT", QStringLiteral("v1/assets/") + nameOf(good), good, desk.token).status,
              c.flushFails ? 507 : 201)
        << c.name;

    disk.room = std::numeric_limits<qint64>::max();
    disk.flushFails = false;
    EXPECT_EQ(request("GET", QStringLiteral("v1/assets/") + nameOf(fresh), {}, desk.token).status, 404) << c.name;
    const Reply kept = request("GET", QStringLiteral("v1/assets/") + nameOf(good), {}, desk.token);
    EXPECT_EQ(kept.status, 200) << c.name;
    EXPECT_TRUE(kept.body == good) << c.name << ": the good copy was replaced";
  }
  const QStringList left =
      QDir(folder.path() + QStringLiteral("/assets/") + desk.accountID).entryList(QDir::Files | QDir::Hidden);
  EXPECT_EQ(left, QStringList{nameOf(good)}) << "no part of a refused file stays behind";
}

TEST_F(ServiceStorage, OnAFullFileSystemNothingAnsweredIsLost) {
  if (!TmpfsDisk::inside()) return TmpfsDisk::runInside();
  TmpfsDisk small(4 * 1024 * 1024);
  if (!small.available()) GTEST_SKIP() << "no tmpfs could be mounted here";
  server.reset();
  tuned.dataFolder = small.path() + QStringLiteral("/data");
  start(0);
  const SignedIn desk = signIn(QStringLiteral("writer@example.com"), secret('d'));
  const QByteArray good = filled(16 * 1024, 1);
  ASSERT_EQ(request("PUT", QStringLiteral("v1/assets/") + nameOf(good), good, desk.token).status, 201);
  ASSERT_EQ(exchange(desk, rowsOfAbout(2000, QStringLiteral("before")), QStringLiteral("0")).status, 200);

  small.fill(0);
  std::vector<QByteArray> answered;
  int refused = 0;
  for (int i = 0; i < 10; ++i) {
    const QByteArray file = filled(16 * 1024 - i, 100 + i);
    const Reply reply = request("PUT", QStringLiteral("v1/assets/") + nameOf(file), file, desk.token);
    if (reply.status == 201)
      answered.push_back(file);
    else
      EXPECT_EQ(reply.status, 507) << reply.body.toStdString();
    refused += reply.status == 507;
  }
  EXPECT_GT(refused, 0) << "the disk was full";
  EXPECT_EQ(request("PUT", QStringLiteral("v1/assets/") + nameOf(good), good, desk.token).status, 201)
      << "a file the service holds already, sent again";
  std::vector<SyncRow> late = rowsOfAbout(200'000, QStringLiteral("late"));
  const Exchanged full = exchange(desk, late, QStringLiteral("0"));
  EXPECT_TRUE(full.status == 200 || full.status == 507) << full.status;

  small.freeUp();
  for (const QByteArray& file : answered)
    EXPECT_TRUE(request("GET", QStringLiteral("v1/assets/") + nameOf(file), {}, desk.token).body == file)
        << "an answered file isn't whole";
  EXPECT_TRUE(request("GET", QStringLiteral("v1/assets/") + nameOf(good), {}, desk.token).body == good);
  const Exchanged all = exchange(desk, {}, QStringLiteral("0"));
  EXPECT_TRUE(all.rows.contains(QStringLiteral("trash:before-0")));
  if (full.status == 200) {
    EXPECT_TRUE(all.rows.contains(late.front().key));
  }
}

TEST_F(ServiceStorage, AFileWhoseBytesDontMatchItsNameIsNeverServed) {
  const SignedIn desk = signIn(QStringLiteral("writer@example.com"), secret('d'));
  const QByteArray large = filled(3 * 1024 * 1024 + 5, 2); // checked in several pieces
  const QByteArray small = filled(4096, 3);
  for (const QByteArray& file : {large, small})
    ASSERT_EQ(request("PUT", QStringLiteral("v1/assets/") + nameOf(file), file, desk.token).status, 201);
  const QString account = folder.path() + QStringLiteral("/assets/") + desk.accountID;
  const QString emptied = QString(64, QLatin1Char('a'));

  // Damaged on disk while it runs: the same length, other bytes.
  QFile damaged(account + u'/' + nameOf(small));
  ASSERT_TRUE(damaged.open(QIODevice::ReadWrite));
  damaged.write(filled(4096, 4));
  damaged.close();
  EXPECT_EQ(request("GET", QStringLiteral("v1/assets/") + nameOf(small), {}, desk.token).status, 404);
  EXPECT_EQ(request("HEAD", QStringLiteral("v1/assets/") + nameOf(small), {}, desk.token).status, 404);
  EXPECT_FALSE(QFile::exists(damaged.fileName())) << "its computer is asked for it again";

  // Left empty by an earlier service, and checked after a restart.
  QFile empty(account + u'/' + emptied);
  ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
  empty.close();
  restart();
  EXPECT_EQ(request("HEAD", QStringLiteral("v1/assets/") + emptied, {}, desk.token).status, 404);
  const Reply whole = request("GET", QStringLiteral("v1/assets/") + nameOf(large), {}, desk.token);
  EXPECT_EQ(whole.status, 200);
  EXPECT_TRUE(whole.body == large);
  const Reply head = request("HEAD", QStringLiteral("v1/assets/") + nameOf(large), {}, desk.token);
  EXPECT_EQ(head.status, 200);
  EXPECT_EQ(head.fields.value("content-length").toLongLong(), large.size());
}

TEST_F(ServiceStorage, AnAccountPastItsQuotaHearsTheSentenceItsProgramShows) {
  server.reset();
  tuned.accountQuota = 64 * 1024;
  start(0);
  const SignedIn desk = signIn(QStringLiteral("writer@example.com"), secret('d'));
  const SignedIn other = signIn(QStringLiteral("other@example.com"), secret('o'));
  const QByteArray first = filled(40 * 1024, 1);
  const QByteArray second = filled(40 * 1024, 2);
  ASSERT_EQ(request("PUT", QStringLiteral("v1/assets/") + nameOf(first), first, desk.token).status, 201);
  EXPECT_EQ(request("PUT", QStringLiteral("v1/assets/") + nameOf(first), first, desk.token).status, 201)
      << "the same file again takes no more room";

  const Reply files = request("PUT", QStringLiteral("v1/assets/") + nameOf(second), second, desk.token);
  EXPECT_EQ(files.status, 507);
  EXPECT_EQ(files.error(), AccountUsage::filesFullSentence());
  EXPECT_EQ(files.error(), writingTransferDescription(507)) << "the program shows the same sentence";

  const std::vector<SyncRow> rows = rowsOfAbout(30 * 1024, QStringLiteral("r"));
  SyncExchangeEnvelope envelope{rows, QStringLiteral("0"), std::nullopt};
  const Reply writing = request("POST", QStringLiteral("v1/rows/exchange"), envelope.encoded(), desk.token);
  EXPECT_EQ(writing.status, 507);
  EXPECT_EQ(writing.error(), AccountUsage::writingFullSentence());
  EXPECT_EQ(writing.error(), SyncServiceError::http(507).description()) << "the program shows the same sentence";
  EXPECT_TRUE(exchange(desk, {}, QStringLiteral("0")).rows.empty()) << "nothing of the refused exchange was kept";

  EXPECT_EQ(request("PUT", QStringLiteral("v1/assets/") + nameOf(second), second, other.token).status, 201)
      << "another account has its own quota";
  restart();
  EXPECT_EQ(request("PUT", QStringLiteral("v1/assets/") + nameOf(second), second, desk.token).status, 507)
      << "what an account keeps is counted again at start";
}

TEST_F(ServiceStorage, TheQuotaCountsWhatFilesAndRowsTakeOnTheDisk) {
  server.reset();
  tuned.accountQuota = 64 * 1024;
  start(0);
  const SignedIn desk = signIn(QStringLiteral("writer@example.com"), secret('d'));
  const SignedIn other = signIn(QStringLiteral("other@example.com"), secret('o'));

  // Two bytes each, a block each: sixteen fit.
  std::vector<int> statuses;
  for (int i = 0; i < 17; ++i) {
    const QByteArray tiny = QByteArray::number(10 + i);
    statuses.push_back(request("PUT", QStringLiteral("v1/assets/") + nameOf(tiny), tiny, desk.token).status);
  }
  EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 201), 16);
  EXPECT_EQ(statuses.back(), 507);

  // Rows of some 80 bytes each take about 200 on the disk.
  const auto rows = [](int count, const QString& prefix) {
    std::vector<SyncRow> out;
    for (int i = 0; i < count; ++i)
      out.push_back(
          row(QStringLiteral("trash:%1-%2").arg(prefix).arg(i), QStringLiteral("P"), 1, QStringLiteral("10")));
    return out;
  };
  EXPECT_EQ(exchange(other, rows(400, QStringLiteral("many")), QStringLiteral("0")).status, 507);
  EXPECT_EQ(exchange(other, rows(250, QStringLiteral("some")), QStringLiteral("0")).status, 200);

  const std::int64_t files = server->usage().used(desk.accountID);
  const std::int64_t written = server->usage().used(other.accountID);
  EXPECT_EQ(files, 16 * AccountUsage::kBlock);
  restart();
  EXPECT_EQ(server->usage().used(desk.accountID), files) << "counted again the same at start";
  EXPECT_EQ(server->usage().used(other.accountID), written);
}

// The row of a block showing `picture` in thought T1, as the program projects it.
SyncRow pictureBlock(const QByteArray& picture, std::int64_t counter) {
  Collection library;
  Block image = Block::make(QStringLiteral("IMG1"), BlockKind::image, QString());
  WritingMedia media;
  media.assetID = nameOf(picture);
  media.name = QStringLiteral("photo.png");
  media.mimeType = QStringLiteral("image/png");
  media.byteCount = picture.size();
  image.media = media;
  library.blocks.set(image.id, image);
  Thought notes;
  notes.id = QStringLiteral("T1");
  notes.title = QStringLiteral("Notes");
  notes.blocks = {image.id};
  library.thoughts.set(notes.id, notes);
  library.blockLocations = Collection::Locations();
  library.blockLocations->set(image.id, BlockLocation{notes.id, 0});
  const auto texts = SyncProjection::entities(library, {});
  const QString key = SyncProjection::blockKey(image.id);
  return row(key, QStringLiteral("P"), counter, *texts->find(key));
}

TEST_F(ServiceStorage, AFullAccountGetsRoomBackOnceItsWritingNoLongerNamesAFile) {
  server.reset();
  tuned.accountQuota = 64 * 1024;
  tuned.unnamedFileGraceMs = 0;
  tuned.collectEveryMs = 50;
  start(0);
  const SignedIn desk = signIn(QStringLiteral("writer@example.com"), secret('d'));
  const QByteArray picture = filled(40 * 1024, 1);
  const QByteArray stray = filled(8 * 1024, 2);
  const QByteArray second = filled(40 * 1024, 3);
  const QString files = folder.path() + QStringLiteral("/assets/") + desk.accountID + u'/';
  ASSERT_EQ(exchange(desk, {pictureBlock(picture, 1)}, QStringLiteral("0")).status, 200);
  ASSERT_EQ(request("PUT", QStringLiteral("v1/assets/") + nameOf(picture), picture, desk.token).status, 201);
  ASSERT_EQ(request("PUT", QStringLiteral("v1/assets/") + nameOf(stray), stray, desk.token).status, 201);

  EXPECT_TRUE(runUntil([&] { return !QFile::exists(files + nameOf(stray)); }, 20000))
      << "a file no row names is collected";
  EXPECT_TRUE(QFile::exists(files + nameOf(picture))) << "a file a row names stays";
  EXPECT_EQ(request("PUT", QStringLiteral("v1/assets/") + nameOf(second), second, desk.token).status, 507);

  // The block deleted for good: its row no longer names the picture.
  SyncRow deleted = row(pictureBlock(picture, 1).key, QStringLiteral("P"), 2, std::nullopt);
  ASSERT_EQ(exchange(desk, {deleted}, QStringLiteral("0")).status, 200);
  EXPECT_TRUE(runUntil([&] { return !QFile::exists(files + nameOf(picture)); }, 20000));
  ASSERT_EQ(exchange(desk, {pictureBlock(second, 3)}, QStringLiteral("0")).status, 200);
  EXPECT_EQ(request("PUT", QStringLiteral("v1/assets/") + nameOf(second), second, desk.token).status, 201)
      << "room again";
  const std::int64_t used = server->usage().used(desk.accountID);
  restart();
  EXPECT_EQ(server->usage().used(desk.accountID), used);
}

} // namespace
} // namespace velmora::service::testing
