// The module holding what the media blocks need of Qt's PDF and multimedia
// libraries, so that only a start that shows a PDF or media loads them.
#include "Velmora/blocks/MediaModule.h"

#include <QAudioOutput>
#include <QEventLoop>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QPdfDocument>
#include <QPdfView>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QTransform>
#include <QVideoFrame>
#include <QVideoSink>
#include <QVideoWidget>

namespace velmora {

namespace {

// The frame as it is meant to be seen: turned and mirrored as the stream
// says, then no larger than the bound.
QImage presentedFrame(const QVideoFrame& frame, QSize bound) {
  QImage image = frame.toImage();
  if (image.isNull()) return {};
  if (frame.rotationAngle() != QVideoFrame::Rotation0)
    image = image.transformed(QTransform().rotate(static_cast<int>(frame.rotationAngle())));
  if (frame.mirrored()) image = image.mirrored(true, false);
  if (image.width() > bound.width() || image.height() > bound.height())
    image = image.scaled(bound, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage firstVideoFrame(const QString& path, QSize bound, std::chrono::milliseconds limit,
                       const std::atomic<bool>* cancelled) {
  if (!QFileInfo(path).isFile() || (cancelled && cancelled->load())) return {};
  // A loop of its own, kept on purpose: thumbnails are made on a worker
  // thread, which has no other loop, and the player and its sink answer
  // only through events; nothing of the window runs in it.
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
    image = presentedFrame(frame, bound);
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

QWidget* pdfView(const QString& path, QWidget* parent) {
  // The document is the parent's and made first, so it goes before the
  // view: closing as it goes, it tells the view, which must still be whole.
  auto* document = new QPdfDocument(parent);
  document->load(path);
  auto* view = new QPdfView(parent);
  view->setDocument(document);
  view->setPageMode(QPdfView::PageMode::MultiPage);
  view->setZoomMode(QPdfView::ZoomMode::FitToWidth);
  return view;
}

QMediaPlayer* player(const QUrl& url, QWidget* parent, QWidget** screen, QPushButton* play, QSlider* position) {
  auto* player = new QMediaPlayer(parent);
  player->setAudioOutput(new QAudioOutput(player));
  if (screen) {
    auto* video = new QVideoWidget(parent);
    player->setVideoOutput(video);
    *screen = video;
  }
  QObject::connect(play, &QPushButton::clicked, player, [player] {
    if (player->playbackState() == QMediaPlayer::PlayingState)
      player->pause();
    else
      player->play();
  });
  QObject::connect(player, &QMediaPlayer::playbackStateChanged, play, [play](QMediaPlayer::PlaybackState state) {
    play->setText(state == QMediaPlayer::PlayingState ? QStringLiteral("Pause") : QStringLiteral("Play"));
  });
  QObject::connect(player, &QMediaPlayer::durationChanged, position,
                   [position](qint64 duration) { position->setRange(0, static_cast<int>(duration)); });
  QObject::connect(player, &QMediaPlayer::positionChanged, position, [position](qint64 at) {
    if (!position->isSliderDown()) position->setValue(static_cast<int>(at));
  });
  QObject::connect(position, &QSlider::sliderMoved, player, [player](int at) { player->setPosition(at); });
  player->setSource(url);
  return player;
}

void stop(QMediaPlayer* player) {
  player->stop();
  player->setSource(QUrl());
}

constexpr MediaModule kModule{firstVideoFrame, pdfView, player, stop};

} // namespace

} // namespace velmora

extern "C" Q_DECL_EXPORT const velmora::MediaModule* velmoraMediaModule() {
  return &velmora::kModule;
}
