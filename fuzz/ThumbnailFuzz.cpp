// libFuzzer entry point for the thumbnail path: any bytes, read as an image
// file or a PDF (the first byte chooses), give either nothing or a preview
// within its bounds, under the reader's allocation limit; never a crash.
#include "Velmora/blocks/WritingThumbnails.h"

#include "ReaderInvariants.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryFile>

#include <algorithm>
#include <cstddef>
#include <cstdint>

using namespace velmora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static int argc = 1;
  static char name[] = "ThumbnailFuzz";
  static char* argv[] = {name, nullptr};
  static QGuiApplication* app = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QGuiApplication(argc, argv);
  }();
  (void)app;
  if (size == 0) return 0;
  const bool pdf = (data[0] & 1) != 0;
  QTemporaryFile file;
  if (!file.open()) return 0;
  file.write(reinterpret_cast<const char*>(data + 1), static_cast<qint64>(size - 1));
  file.flush();
  const QImage preview = WritingThumbnails::preview(file.fileName(), pdf ? BlockKind::pdf : BlockKind::image);
  if (preview.isNull()) return 0;
  if (pdf) {
    fuzzing::require(preview.width() <= 721 && preview.height() <= 961);
  } else {
    fuzzing::require(std::max(preview.width(), preview.height()) <= WritingThumbnails::kPreviewSide);
  }
  return 0;
}
