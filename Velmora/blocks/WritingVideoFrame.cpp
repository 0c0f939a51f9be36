#include "Velmora/blocks/WritingVideoFrame.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QTimer>
#include <QTransform>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>

namespace velmora::WritingVideoFrame {

namespace {

// The frame as it is meant to be seen: turned and mirrored as the stream
// says, then no larger than the bound.
QImage presentedFrame(const QVideoFrame& frame) {
  QImage image = frame.toImage();
  if (image.isNull()) return {};
  if (frame.rotationAngle() != QVideoFrame::Rotation0)
    image = image.transformed(QTransform().rotate(static_cast<int>(frame.rotationAngle())));
  if (frame.mirrored()) image = image.mirrored(true, false);
  if (image.width() > kFrameBound.width() || image.height() > kFrameBound.height())
    image = image.scaled(kFrameBound, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace

QImage firstFrame(const QString& path, std::chrono::milliseconds limit, const std::atomic<bool>* cancelled) {
  if (!QFileInfo(path).isFile() || (cancelled && cancelled->load())) return {};
  QEventLoop loop;
  QMediaPlayer player;
  QVideoSink sink;
  player.setVideoSink(&sink);

  QImage image;
  bool finished = false;
  const auto finish = [&] {
    finished = true;
    loop.quit();
  };
  QObject::connect(&sink, &QVideoSink::videoFrameChanged, &loop, [&](const QVideoFrame& frame) {
    if (finished || !frame.isValid()) return;
    image = presentedFrame(frame);
    finish();
  });
  QObject::connect(&player, &QMediaPlayer::errorOccurred, &loop, [&] { finish(); });
  QObject::connect(&player, &QMediaPlayer::mediaStatusChanged, &loop, [&](QMediaPlayer::MediaStatus status) {
    // A stream that ends or cannot be read before showing a frame has none.
    if (status == QMediaPlayer::InvalidMedia || status == QMediaPlayer::EndOfMedia) finish();
  });
  QTimer limitTimer;
  limitTimer.setSingleShot(true);
  QObject::connect(&limitTimer, &QTimer::timeout, &loop, [&] { finish(); });
  limitTimer.start(limit);
  QTimer cancelTimer;
  if (cancelled) {
    QObject::connect(&cancelTimer, &QTimer::timeout, &loop, [&] {
      if (!cancelled->load()) return;
      image = QImage();
      finish();
    });
    cancelTimer.start(std::chrono::milliseconds(50));
  }

  // No audio output is given, so nothing is heard while the first frame is
  // decoded.
  player.setSource(QUrl::fromLocalFile(path));
  if (!finished) player.play();
  if (!finished) loop.exec();
  player.stop();
  return image;
}

} // namespace velmora::WritingVideoFrame
