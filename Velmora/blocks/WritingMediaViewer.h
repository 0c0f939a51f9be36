#pragma once
// The window that shows one image, video, audio or PDF block's file: 760 ×
// 540 (760 × 150 for audio, which cannot be made smaller than 400 × 150;
// others 400 × 280), titled with the media's name. An image is decoded on a
// worker thread, at most 2400 pixels on its longer side, upright, and shown
// scaled up or down to fit, keeping its shape; a PDF in a continuous page
// view, once a worker found it can be read; video and audio in a player
// with our own play button and position slider that never starts by itself.
// Closing the window stops playback at once and calls the close callback
// once. GUI thread only.

#ifndef Q_MOC_RUN
#include "core/model/Block.h"
#endif

#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>

class QLabel;
class QMediaPlayer;
class QScrollArea;

namespace velmora {

class TaskQueue;

class WritingMediaViewer final : public QWidget {
  Q_OBJECT
public:
  WritingMediaViewer(const QUrl& url, const Block& block, std::function<void()> onClose);
  ~WritingMediaViewer() override;

  QMediaPlayer* player() const { return player_; }
  // The image once decoded (null before, or when it could not be read).
  QImage image() const { return image_; }
  bool fullScreenOffered() const { return fullScreenOffered_; }

Q_SIGNALS:
  void imageLoaded();
  // A PDF's page view, or the note saying why it can't be shown, is in place.
  void pdfChecked();

protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

private:
  void centreOnScreen();
  void buildImage(const QUrl& url);
  void buildPdf(const QUrl& url);
  void buildPlayer(const QUrl& url, bool video);
  void showNote(const QString& text);
  void showImage();

  QMediaPlayer* player_ = nullptr;
  QLabel* imageLabel_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QImage image_;
  bool fullScreenOffered_ = false;
  std::function<void()> onClose_;
  // Set as the window goes: a PDF's reading stops.
  std::shared_ptr<std::atomic<bool>> closing_ = std::make_shared<std::atomic<bool>>(false);
  // The image's decode or the PDF's reading; last, so it is joined before anything else goes.
  std::unique_ptr<TaskQueue> decoder_;
};

} // namespace velmora
