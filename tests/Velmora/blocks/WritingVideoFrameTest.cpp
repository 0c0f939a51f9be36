// Video thumbnails: the first frame of a real clip decoded on a worker
// thread, and the files that give none. The clip, media/red-64x48.webm
// (579 bytes: three solid red 64 × 48 frames, VP8 in WebM), was made with
//   gst-launch-1.0 videotestsrc pattern=red num-buffers=3 !
//     video/x-raw,width=64,height=48,framerate=10/1 ! vp8enc ! webmmux !
//     filesink location=red-64x48.webm
// A machine whose media backend cannot decode it skips these tests.
#include "Velmora/blocks/WritingVideoFrame.h"
#include "Velmora/blocks/WritingMediaCells.h"
#include "Velmora/blocks/WritingMediaLayout.h"
#include "Velmora/blocks/WritingPreviewCache.h"
#include "Velmora/blocks/WritingThumbnails.h"

#include "core/storage/TaskQueue.h"

#include "BlockControlsFixture.h"
#include "Velmora/store/WritingAssetNotifier.h"
#include "tests/Velmora/editor/EditorTestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QMediaFormat>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <future>

namespace velmora {
namespace {

const QString kRedClip = QStringLiteral(VELMORA_BLOCKS_MEDIA_DIR "/red-64x48.webm");

// The backend's list of containers is not to be trusted (GStreamer's names
// only two), but its decoders are what the registry holds.
bool decodesVP8() {
  QMediaFormat any;
  return any.supportedVideoCodecs(QMediaFormat::Decode).contains(QMediaFormat::VideoCodec::VP8);
}

#define SKIP_WITHOUT_VIDEO_BACKEND()                                                                                   \
  if (!decodesVP8())                                                                                                   \
  GTEST_SKIP() << "no media backend on this machine decodes VP8 (scripts/setup.sh installs the GStreamer "             \
                  "plugins)"

// Runs the way the preview cache runs it: on a worker thread of its own.
QImage onWorker(const std::function<QImage()>& work) {
  TaskQueue worker;
  return worker.run(work);
}

TEST(WritingVideoFrameTest, TheFirstFrameOfAClipIsDecodedOnAWorker) {
  SKIP_WITHOUT_VIDEO_BACKEND();
  const QImage frame = onWorker([] { return WritingVideoFrame::firstFrame(kRedClip); });
  ASSERT_FALSE(frame.isNull());
  EXPECT_EQ(frame.size(), QSize(64, 48));
  const QColor middle = frame.pixelColor(32, 24);
  EXPECT_GT(middle.red(), 200);
  EXPECT_LT(middle.green(), 60);
  EXPECT_LT(middle.blue(), 60);
}

TEST(WritingVideoFrameTest, AVideoBlockPreviewIsItsFirstFrameAndTwoWorkersDecodeAtOnce) {
  SKIP_WITHOUT_VIDEO_BACKEND();
  TaskQueue workers(2);
  std::future<QImage> first = std::async(std::launch::async, [&] {
    return workers.run([] { return WritingThumbnails::preview(kRedClip, BlockKind::video); });
  });
  const QImage second = onWorker([] { return WritingThumbnails::preview(kRedClip, BlockKind::video); });
  EXPECT_EQ(first.get().size(), QSize(64, 48));
  EXPECT_EQ(second.size(), QSize(64, 48));
}

TEST(WritingVideoFrameTest, FilesWithoutAFrameGiveNoImage) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const auto write = [&](const QString& name, const QByteArray& bytes) {
    QFile file(folder.filePath(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return file.fileName();
  };
  QFile clip(kRedClip);
  ASSERT_TRUE(clip.open(QIODevice::ReadOnly));
  const QByteArray whole = clip.readAll();
  const struct {
    const char* name;
    QString path;
  } cases[] = {
      {"missing", folder.filePath(u"absent.webm"_qs)},
      {"empty", write(u"empty.webm"_qs, {})},
      {"text", write(u"text.mp4"_qs, QByteArray("not a movie at all\n").repeated(40))},
      {"header only", write(u"cut.webm"_qs, whole.left(48))},
      {"a folder", folder.path()},
  };
  // Half the usual limit: a backend that hangs on a broken file must still
  // answer, and the answer is no frame whether it refused or ran out of time.
  const std::chrono::milliseconds limit = WritingVideoFrame::kTimeLimit / 2;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QImage frame = onWorker([&] { return WritingVideoFrame::firstFrame(c.path, limit); });
    EXPECT_TRUE(frame.isNull());
  }
}

TEST(WritingVideoFrameTest, ACancelledDecodeGivesNoFrame) {
  SKIP_WITHOUT_VIDEO_BACKEND();
  std::atomic<bool> cancelled = true;
  EXPECT_TRUE(onWorker([&] { return WritingThumbnails::preview(kRedClip, BlockKind::video, &cancelled); }).isNull());
  cancelled = false;
  EXPECT_FALSE(onWorker([&] { return WritingThumbnails::preview(kRedClip, BlockKind::video, &cancelled); }).isNull());
}

// In a live editor: a stored video block's cell shows the clip's first frame
// from the program's preview cache, decoded on the cache's workers.
TEST(WritingVideoFrameTest, AVideoCellShowsItsFirstFrame) {
  SKIP_WITHOUT_VIDEO_BACKEND();
  QTemporaryDir folder;
  const WritingAssetStore elsewhere(folder.filePath(u"Elsewhere"_qs));
  const auto media = elsewhere.importFile(kRedClip, u"video/webm"_qs);
  ASSERT_TRUE(media.has_value());
  Block video = Block::make(u"V"_qs, BlockKind::video, QString());
  video.media = *media;
  testing::BlockControlsPage page({video, testing::paragraph(u"P"_qs, u"end"_qs)});
  const WritingAssetStore assets(QFileInfo(page.live().store->file()).absoluteDir().filePath(u"Attachments"_qs));
  ASSERT_TRUE(assets.installDownloadedFile(*elsewhere.path(*media), *media));
  WritingAssetNotifier::of(*page.live().store).announceAvailable();
  WritingMediaCells* cells = page.blocks->mediaCells();
  ASSERT_NE(cells, nullptr);
  WritingPreviewCache& previews = WritingPreviewCache::of(*page.live().store);
  const auto frameHeld = [&] {
    const WritingMediaCells::Cell* cell = cells->cell(u"V"_qs);
    return cell && !previews.cached(cell->previewKey).isNull();
  };
  for (int i = 0; i < 2000 && !frameHeld(); ++i) {
    page.page.grab();
    QThread::msleep(5);
    testing::drainEvents();
  }
  ASSERT_TRUE(frameHeld());
  EXPECT_EQ(cells->status(u"V"_qs), std::nullopt);
  const QImage frame = previews.cached(cells->cell(u"V"_qs)->previewKey);
  EXPECT_EQ(frame.size(), QSize(64, 48));
  EXPECT_GT(frame.pixelColor(10, 10).red(), 200);
}

} // namespace
} // namespace velmora
