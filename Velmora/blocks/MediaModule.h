#pragma once
// What the writing's media blocks need of Qt's PDF and multimedia libraries,
// which live in a module of their own ("velmora-media") loaded the first
// time a video's first frame, a PDF viewer or a player is made: bound with
// the program, they and the codecs they bring made every start load and link
// some seventeen more libraries. A PDF's preview page comes from a program
// of its own instead (PdfPageProcess).

#include <QImage>
#include <QSize>
#include <QString>
#include <QUrl>

#include <atomic>
#include <chrono>

class QMediaPlayer;
class QPushButton;
class QSlider;
class QWidget;

namespace velmora {

struct MediaModule {
  // A video file's first frame, fitted into `bound` (see WritingVideoFrame).
  QImage (*firstVideoFrame)(const QString& path, QSize bound, std::chrono::milliseconds limit,
                            const std::atomic<bool>* cancelled);
  // A continuous page view of a PDF file, fitted to its width; its
  // document is a child of `parent` too.
  QWidget* (*pdfView)(const QString& path, QWidget* parent);
  // A player of `url`, heard through the default output, that `play` starts
  // and pauses (showing "Play" or "Pause") and `position` follows and
  // moves; for video, `screen` is set to its picture, made in `parent`.
  QMediaPlayer* (*player)(const QUrl& url, QWidget* parent, QWidget** screen, QPushButton* play, QSlider* position);
  // Stops the player and lets its file go.
  void (*stop)(QMediaPlayer* player);
};

inline constexpr char kMediaModuleSymbol[] = "velmoraMediaModule";
using MediaModuleEntry = const MediaModule* (*)();

// The module's functions, loaded the first time they are asked for, from
// any thread; null (said once in the log) when the module can't be loaded.
const MediaModule* mediaModule();

} // namespace velmora
