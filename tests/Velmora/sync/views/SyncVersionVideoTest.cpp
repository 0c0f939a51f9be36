// A video version kept on this computer is previewed by its first frame,
// made by the program's own thumbnail cache (real decoding, on its workers).
// A machine whose media backend cannot decode the clip skips the test.
#include "SyncViewsFixture.h"
#include "Velmora/blocks/WritingPreviewCache.h"
#include "Velmora/sync/views/SyncVersionBody.h"

#include <QLabel>
#include <QMediaFormat>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace velmora::testing {
namespace {

TEST(SyncVersionBody, AStoredVideoIsPreviewedByItsFirstFrame) {
  if (!QMediaFormat().supportedVideoCodecs(QMediaFormat::Decode).contains(QMediaFormat::VideoCodec::VP8))
    GTEST_SKIP() << "no media backend on this machine decodes VP8 (scripts/setup.sh installs the GStreamer plugins)";
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const WritingAssetStore assets(folder.path());
  const auto media = assets.importFile(QStringLiteral(VELMORA_BLOCKS_MEDIA_DIR "/red-64x48.webm"),
                                       QStringLiteral("video/webm"), QStringLiteral("Red.webm"));
  ASSERT_TRUE(media.has_value());
  Block video = Block::make(QStringLiteral("B"), BlockKind::video, QString());
  video.media = *media;

  const ManualClock clock{Timestamp{1000}};
  WritingPreviewCache cache(clock);
  SyncVersionBody body(SyncReviewContent::writing(video), assets, cache, Appearance::light);
  ASSERT_TRUE(body.preview());
  ASSERT_TRUE(runUntil([&] { return !body.preview()->pixmap().isNull(); }));
  EXPECT_EQ(body.preview()->pixmap().size(), QSize(64, 48));
  EXPECT_EQ(body.preview()->accessibleName(), QStringLiteral("Preview of Red.webm"));
  EXPECT_GT(body.preview()->pixmap().toImage().pixelColor(32, 24).red(), 200);
}

} // namespace
} // namespace velmora::testing
