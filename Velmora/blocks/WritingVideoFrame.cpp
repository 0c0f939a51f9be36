/*
 * Hands the decoding of a video's first frame to the media module; without that module the image
 * is null.
 */
#include "Velmora/blocks/WritingVideoFrame.h"

#include "Velmora/blocks/MediaModule.h"

namespace velmora::WritingVideoFrame {

QImage firstFrame(const QString& path, std::chrono::milliseconds limit, const std::atomic<bool>* cancelled) {
  const MediaModule* media = mediaModule();
  return media ? media->firstVideoFrame(path, kFrameBound, limit, cancelled) : QImage();
}

} // namespace velmora::WritingVideoFrame
