#include "Velmora/blocks/WritingMediaViewer.h"

#include "core/storage/TaskQueue.h"

#include "Velmora/blocks/WritingThumbnails.h"

#include <QApplication>
#include <QAudioOutput>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLibrary>
#include <QMediaPlayer>
#include <QPdfDocument>
#include <QPdfView>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QVBoxLayout>
#include <QVideoWidget>

namespace velmora {

namespace {

// Whether the desktop's media framework can play at all: Qt's GStreamer
// player needs the "playbin" element and fails badly without it, so the
// viewer asks the framework before making a player.
bool mediaPlaybackAvailable() {
  QLibrary gstreamer(QStringLiteral("gstreamer-1.0"), 0);
  if (!gstreamer.load()) return false;
  using InitCheck = int (*)(int*, char***, void**);
  using FactoryFind = void* (*)(const char*);
  using Unref = void (*)(void*);
  const auto initCheck = reinterpret_cast<InitCheck>(gstreamer.resolve("gst_init_check"));
  const auto find = reinterpret_cast<FactoryFind>(gstreamer.resolve("gst_element_factory_find"));
  const auto unref = reinterpret_cast<Unref>(gstreamer.resolve("gst_object_unref"));
  if (!initCheck || !find || !unref || !initCheck(nullptr, nullptr, nullptr)) return false;
  void* factory = find("playbin");
  if (!factory) return false;
  unref(factory);
  return true;
}

} // namespace

WritingMediaViewer::WritingMediaViewer(const QUrl& url, const Block& block, std::function<void()> onClose)
    : QWidget(nullptr, Qt::Window), onClose_(std::move(onClose)) {
  setAttribute(Qt::WA_DeleteOnClose);
  const bool audio = block.kind == BlockKind::audio;
  setWindowTitle(block.media ? block.media->name : label(block.kind));
  setMinimumSize(audio ? QSize(400, 150) : QSize(400, 280));
  resize(audio ? QSize(760, 150) : QSize(760, 540));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  switch (block.kind) {
  case BlockKind::video: buildPlayer(url, true); break;
  case BlockKind::audio: buildPlayer(url, false); break;
  case BlockKind::pdf: buildPdf(url); break;
  default: buildImage(url); break;
  }
}

// Joins the decode (one bounded image) so no thread outlives the window or
// the application.
WritingMediaViewer::~WritingMediaViewer() = default;

void WritingMediaViewer::buildImage(const QUrl& url) {
  scroll_ = new QScrollArea(this);
  scroll_->setAlignment(Qt::AlignCenter);
  scroll_->setWidgetResizable(true);
  imageLabel_ = new QLabel(scroll_);
  imageLabel_->setAlignment(Qt::AlignCenter);
  scroll_->setWidget(imageLabel_);
  layout()->addWidget(scroll_);
  // Decoded away from the GUI thread; a window closed meanwhile drops it.
  QPointer<WritingMediaViewer> self(this);
  decoder_ = std::make_unique<TaskQueue>(1);
  decoder_->post([self, path = url.toLocalFile()] {
    const QImage decoded = WritingThumbnails::image(path, WritingThumbnails::kViewerSide);
    QMetaObject::invokeMethod(
        qApp,
        [self, decoded] {
          if (!self) return;
          self->image_ = decoded;
          self->showImage();
          Q_EMIT self->imageLoaded();
        },
        Qt::QueuedConnection);
  });
}

void WritingMediaViewer::showImage() {
  if (!imageLabel_ || image_.isNull()) return;
  // Scaled to fit, keeping its shape: a small picture is enlarged as a
  // large one is reduced.
  const QSize room = scroll_->viewport()->size();
  if (room.isEmpty()) return;
  imageLabel_->setPixmap(QPixmap::fromImage(image_.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

void WritingMediaViewer::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  showImage();
}

void WritingMediaViewer::buildPdf(const QUrl& url) {
  auto* document = new QPdfDocument(this);
  document->load(url.toLocalFile());
  auto* view = new QPdfView(this);
  view->setDocument(document);
  view->setPageMode(QPdfView::PageMode::MultiPage);
  view->setZoomMode(QPdfView::ZoomMode::FitToWidth);
  layout()->addWidget(view);
}

void WritingMediaViewer::buildPlayer(const QUrl& url, bool video) {
  if (!mediaPlaybackAvailable()) {
    auto* note = new QLabel(QStringLiteral("This computer can't play media: its media framework is missing."), this);
    note->setAlignment(Qt::AlignCenter);
    note->setWordWrap(true);
    layout()->addWidget(note);
    fullScreenOffered_ = video;
    return;
  }
  player_ = new QMediaPlayer(this);
  player_->setAudioOutput(new QAudioOutput(player_));
  if (video) {
    auto* screen = new QVideoWidget(this);
    player_->setVideoOutput(screen);
    layout()->addWidget(screen);
  } else {
    static_cast<QVBoxLayout*>(layout())->addStretch();
  }
  auto* controls = new QHBoxLayout;
  controls->setContentsMargins(12, 8, 12, 12);
  auto* play = new QPushButton(QStringLiteral("Play"), this);
  play->setObjectName(QStringLiteral("viewer-play"));
  auto* position = new QSlider(Qt::Horizontal, this);
  controls->addWidget(play);
  controls->addWidget(position, 1);
  if (video) {
    auto* full = new QPushButton(QStringLiteral("Full Screen"), this);
    connect(full, &QPushButton::clicked, this, [this] { isFullScreen() ? showNormal() : showFullScreen(); });
    controls->addWidget(full);
    fullScreenOffered_ = true;
  }
  static_cast<QVBoxLayout*>(layout())->addLayout(controls);
  connect(play, &QPushButton::clicked, this, [this] {
    if (player_->playbackState() == QMediaPlayer::PlayingState)
      player_->pause();
    else
      player_->play();
  });
  connect(player_, &QMediaPlayer::playbackStateChanged, play, [play](QMediaPlayer::PlaybackState state) {
    play->setText(state == QMediaPlayer::PlayingState ? QStringLiteral("Pause") : QStringLiteral("Play"));
  });
  connect(player_, &QMediaPlayer::durationChanged, position,
          [position](qint64 duration) { position->setRange(0, static_cast<int>(duration)); });
  connect(player_, &QMediaPlayer::positionChanged, position, [position](qint64 at) {
    if (!position->isSliderDown()) position->setValue(static_cast<int>(at));
  });
  connect(position, &QSlider::sliderMoved, player_, [this](int at) { player_->setPosition(at); });
  player_->setSource(url);
}

void WritingMediaViewer::closeEvent(QCloseEvent* event) {
  if (player_) {
    player_->stop();
    player_->setSource(QUrl());
  }
  if (auto close = std::exchange(onClose_, {})) close();
  QWidget::closeEvent(event);
}

} // namespace velmora
