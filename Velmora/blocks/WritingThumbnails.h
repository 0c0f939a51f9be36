#pragma once
// Decoding previews from files, bounded in size and memory: images through
// QImageReader with their orientation applied, decoded scaled when the format
// can and never past the allocation limit; the first page of a PDF fitted
// into 720 × 960; the first frame of a video. A file that is missing, damaged, truncated or too large
// gives a null image, never a crash. Thread-safe; run on worker threads.

#include "core/model/BlockKind.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <atomic>

class QIODevice;

namespace velmora::WritingThumbnails {

inline constexpr int kPreviewSide = 1200;
inline constexpr int kViewerSide = 2400;
// Megabytes one decoded image may take before the reader refuses it.
inline constexpr int kAllocationMegabytes = 128;

// At most `maxSide` pixels on the longer side.
QImage image(QIODevice& device, int maxSide);
QImage image(const QString& path, int maxSide);
inline constexpr QSize kPdfPageBound{720, 960};
// Read by a process of its own (PdfPageProcess), which `cancelled` stops.
QImage pdfPage(const QString& path, const std::atomic<bool>* cancelled = nullptr);
// The preview of a block of `kind` from its file: an image, a PDF's first
// page or a video's first frame (both give up when `cancelled` is set);
// null for other kinds.
QImage preview(const QString& path, BlockKind kind, const std::atomic<bool>* cancelled = nullptr);

} // namespace velmora::WritingThumbnails
