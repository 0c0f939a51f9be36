#pragma once
// The first frame of a video file, for the thumbnails of video blocks:
// decoded by the desktop's media backend, fitted into 960 × 540 pixels with
// its rotation applied. A file that does not open, has no video track or
// gives no frame within the time limit gives a null image.
//
// Blocking: it runs a media player and an event loop of its own on the
// calling thread, so it belongs on a worker thread (the preview cache's
// decode workers), never the GUI thread. The player, its sink and every
// frame stay on that thread; only the finished image leaves it. Setting
// `cancelled` (looked at every 50 ms) ends the wait with no image, so a
// closing program never waits out the limit.

#include <QImage>
#include <QSize>
#include <QString>

#include <atomic>
#include <chrono>

namespace velmora::WritingVideoFrame {

inline constexpr QSize kFrameBound{960, 540};
inline constexpr std::chrono::milliseconds kTimeLimit{10'000};

QImage firstFrame(const QString& path, std::chrono::milliseconds limit = kTimeLimit,
                  const std::atomic<bool>* cancelled = nullptr);

} // namespace velmora::WritingVideoFrame
