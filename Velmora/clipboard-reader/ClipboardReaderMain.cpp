// velmora-clipboard clipboard|selection: what another program holds on the
// X clipboard (or the primary selection), read for a paste, written to
// standard output as a clipboard transfer (ClipboardTransfer.h): first that
// it is about to ask, then the formats offered, then the bytes of each
// format a paste reads, then its end, each part as soon as it is known.
// The program starts it for one paste and kills it when the holder doesn't
// answer in time: Qt waits on the holder on the thread that asks, which
// must never be the window's.
#include "Velmora/editor/clipboard/ClipboardTransfer.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>

#include <cstring>

#include <unistd.h>

namespace {

// What a paste reads, as the editor names the formats: its own blocks,
// HTML, RTF, Markdown, text, files and images.
const char* const kPastedFormats[] = {"com.orvane.blocks", "text/html",     "text/rtf",  "text/markdown",
                                      "text/plain",        "text/uri-list", "image/png", "image/tiff"};

} // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const bool selection = std::strcmp(argv[1], "selection") == 0;
  QGuiApplication application(argc, argv);
  // Each part goes out as it is written (stdio would keep it back until the
  // end): the parent times the holder's answer by it.
  QFile out;
  if (!out.open(STDOUT_FILENO, QIODevice::WriteOnly | QIODevice::Unbuffered)) return 1;
  const auto say = [&](const QByteArray& part) { return out.write(part) == part.size(); };
  using namespace velmora;
  if (!say(ClipboardTransfer::asking())) return 1;
  const QMimeData* data =
      QGuiApplication::clipboard()->mimeData(selection ? QClipboard::Selection : QClipboard::Clipboard);
  const QStringList offered = data ? data->formats() : QStringList();
  if (!say(ClipboardTransfer::formats(offered))) return 1;
  for (const char* pasted : kPastedFormats) {
    const QString format = QString::fromLatin1(pasted);
    if (!offered.contains(format)) continue;
    const QByteArray bytes = format == u"text/plain"  ? data->text().toUtf8()
                             : format == u"text/html" ? data->html().toUtf8()
                                                      : data->data(format);
    if (!say(ClipboardTransfer::data(format, bytes))) return 1;
  }
  return say(ClipboardTransfer::end()) ? 0 : 1;
}
