#include "Velmora/blocks/WritingThumbnails.h"

#include "Velmora/blocks/PdfPageProcess.h"
#include "Velmora/blocks/PdfPageTree.h"
#include "Velmora/blocks/WritingVideoFrame.h"

#include <QFile>
#include <QImageReader>

#include <algorithm>

namespace velmora::WritingThumbnails {

QImage image(QIODevice& device, int maxSide) {
  QImageReader reader(&device);
  reader.setAutoTransform(true);
  reader.setAllocationLimit(kAllocationMegabytes);
  const QSize size = reader.size();
  if (size.isValid()) {
    // The decoder's own scaling keeps a huge photograph from being decoded
    // whole where the format allows it; the limit guards the rest.
    if (std::max(size.width(), size.height()) > maxSide)
      reader.setScaledSize(size.scaled(maxSide, maxSide, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
  }
  QImage decoded = reader.read();
  if (decoded.isNull()) return {};
  if (std::max(decoded.width(), decoded.height()) > maxSide)
    decoded = decoded.scaled(maxSide, maxSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  return decoded;
}

QImage image(const QString& path, int maxSide) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return image(file, maxSide);
}

QImage pdfPage(const QString& path, const std::atomic<bool>* cancelled) {
  // A page tree the PDF library would walk for ever gives no preview; any
  // other file the library loops over is given up at the time limit.
  if (!PdfPageTree::walkableFile(path)) return {};
  return PdfPageProcess::firstPage(path, kPdfPageBound, PdfPageProcess::kTimeLimit, cancelled);
}

QImage preview(const QString& path, BlockKind kind, const std::atomic<bool>* cancelled) {
  switch (kind) {
  case BlockKind::image: return image(path, kPreviewSide);
  case BlockKind::pdf: return pdfPage(path, cancelled);
  case BlockKind::video: return WritingVideoFrame::firstFrame(path, WritingVideoFrame::kTimeLimit, cancelled);
  default: return {};
  }
}

} // namespace velmora::WritingThumbnails
