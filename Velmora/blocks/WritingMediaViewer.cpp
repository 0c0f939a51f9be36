#include "Velmora/blocks/WritingMediaViewer.h"

#include "core/storage/TaskQueue.h"

#include "Velmora/blocks/MediaModule.h"
#include "Velmora/blocks/PdfPageProcess.h"
#include "Velmora/blocks/PdfPageTree.h"
#include "Velmora/blocks/WritingThumbnails.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLibrary>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QShortcut>
#include <QSlider>
#include <QStyle>
#include <QVBoxLayout>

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
    // Titled, closable and resizable, with no minimise button.
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                           Qt::WindowMaximizeButtonHint),
      onClose_(std::move(onClose)) {
  setAttribute(Qt::WA_DeleteOnClose);
  const bool audio = block.kind == BlockKind::audio;
  setWindowTitle(block.media ? block.media->name : label(block.kind));
  setMinimumSize(audio ? QSize(400, 150) : QSize(400, 280));
  resize(audio ? QSize(760, 150) : QSize(760, 540));
  centreOnScreen();
  // The desktop's Close (Ctrl+W) closes a window of its own, as the title bar's button does.
  auto* closing = new QShortcut(QKeySequence::Close, this);
  connect(closing, &QShortcut::activated, this, &QWidget::close);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  switch (block.kind) {
  case BlockKind::video: buildPlayer(url, true); break;
  case BlockKind::audio: buildPlayer(url, false); break;
  case BlockKind::pdf: buildPdf(url); break;
  default: buildImage(url); break;
  }
}

// Placed before it is shown, so the window manager takes the position as the
// program's own rather than placing the window where it likes.
void WritingMediaViewer::centreOnScreen() {
  const QWidget* active = QApplication::activeWindow();
  QScreen* screen = active ? active->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  move(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), screen->availableGeometry()).topLeft());
}

// Joins the decode (one bounded image, or a PDF's reading, stopped at once)
// so no thread outlives the window or the application.
WritingMediaViewer::~WritingMediaViewer() {
  closing_->store(true);
}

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
  const MediaModule* media = mediaModule();
  if (!media) {
    showNote(QStringLiteral("This PDF can't be shown: a part of Velmora is missing."));
    return;
  }
  // Qt's PDF library would hold the window for ever over a page tree it walks
  // without end, or over another damaged file: the file is first read on a
  // worker, its tree walked and its pages read by the page reader's own
  // process within its time limit, and shown here only once that went well.
  QPointer<WritingMediaViewer> self(this);
  decoder_ = std::make_unique<TaskQueue>(1);
  decoder_->post([self, media, path = url.toLocalFile(), closing = closing_] {
    const bool walkable = PdfPageTree::walkableFile(path);
    const bool readable = walkable && !PdfPageProcess::firstPage(path, WritingThumbnails::kPdfPageBound,
                                                                 PdfPageProcess::kTimeLimit, closing.get())
                                           .isNull();
    QMetaObject::invokeMethod(
        qApp,
        [self, media, path, walkable, readable] {
          if (!self) return;
          if (!walkable)
            self->showNote(QStringLiteral("This PDF can't be shown: its list of pages is damaged."));
          else if (!readable)
            self->showNote(QStringLiteral("This PDF can't be shown: it couldn't be read."));
          else
            self->layout()->addWidget(media->pdfView(path, self));
          Q_EMIT self->pdfChecked();
        },
        Qt::QueuedConnection);
  });
}

void WritingMediaViewer::showNote(const QString& text) {
  auto* note = new QLabel(text, this);
  note->setAlignment(Qt::AlignCenter);
  note->setWordWrap(true);
  layout()->addWidget(note);
}

void WritingMediaViewer::buildPlayer(const QUrl& url, bool video) {
  const MediaModule* media = mediaPlaybackAvailable() ? mediaModule() : nullptr;
  if (!media) {
    showNote(QStringLiteral("This computer can't play media: its media framework is missing."));
    fullScreenOffered_ = video;
    return;
  }
  auto* play = new QPushButton(QStringLiteral("Play"), this);
  play->setObjectName(QStringLiteral("viewer-play"));
  auto* position = new QSlider(Qt::Horizontal, this);
  QWidget* screen = nullptr;
  player_ = media->player(url, this, video ? &screen : nullptr, play, position);
  if (screen)
    layout()->addWidget(screen);
  else
    static_cast<QVBoxLayout*>(layout())->addStretch();
  auto* controls = new QHBoxLayout;
  controls->setContentsMargins(12, 8, 12, 12);
  controls->addWidget(play);
  controls->addWidget(position, 1);
  if (video) {
    auto* full = new QPushButton(QStringLiteral("Full Screen"), this);
    connect(full, &QPushButton::clicked, this, [this] { isFullScreen() ? showNormal() : showFullScreen(); });
    controls->addWidget(full);
    fullScreenOffered_ = true;
  }
  static_cast<QVBoxLayout*>(layout())->addLayout(controls);
}

void WritingMediaViewer::closeEvent(QCloseEvent* event) {
  if (player_) mediaModule()->stop(player_);
  if (auto close = std::exchange(onClose_, {})) close();
  QWidget::closeEvent(event);
}

} // namespace velmora
