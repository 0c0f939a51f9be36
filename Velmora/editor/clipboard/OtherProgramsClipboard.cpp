#include "Velmora/editor/clipboard/OtherProgramsClipboard.h"

#include "Velmora/editor/clipboard/EditorClipboard.h"

#include "core/interchange/ClipboardBlocks.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QProcess>

#include <algorithm>
#include <cstring>

#include <unistd.h>

namespace velmora::OtherProgramsClipboard {

namespace {

// The formats a paste takes, as the reader hands them over.
const QStringList& pastedFormats() {
  static const QStringList formats{ClipboardBlocks::kMimeType, ClipboardTypes::kHTML,  ClipboardTypes::kRichText,
                                   ClipboardTypes::kMarkdown,  ClipboardTypes::kPlain, ClipboardTypes::kFiles,
                                   ClipboardTypes::kPNG,       ClipboardTypes::kTIFF};
  return formats;
}

// The most a reader may hand back: far past what a paste reads.
constexpr qint64 kLargestTransfer = 512LL * 1024 * 1024;

} // namespace

bool asksAnotherProgram(QClipboard::Mode mode) {
  // Only a window system's clipboard is another program's.
  const QString platform = QGuiApplication::platformName();
  if (platform == u"offscreen" || platform == u"minimal") return false;
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (mode == QClipboard::Selection) return clipboard->supportsSelection() && !clipboard->ownsSelection();
  return !clipboard->ownsClipboard();
}

std::expected<ClipboardContents, Failure> read(QClipboard::Mode mode) {
  QProcess reader;
  reader.setProcessChannelMode(QProcess::SeparateChannels);
  reader.setStandardErrorFile(QProcess::nullDevice());
  reader.setStandardInputFile(QProcess::nullDevice());
  reader.start(QCoreApplication::applicationFilePath(),
               {QString::fromLatin1(kReaderArgument),
                mode == QClipboard::Selection ? QStringLiteral("selection") : QStringLiteral("clipboard")},
               QIODevice::ReadOnly);
  QByteArray arrived;
  ClipboardTransfer::Read so;
  QElapsedTimer clock;
  clock.start();
  qint64 askedAt = -1;
  qint64 answeredAt = -1;
  std::optional<Failure> failure;
  while (true) {
    const qint64 now = clock.elapsed();
    const qint64 deadline = answeredAt >= 0 ? answeredAt + kSendWithin.count()
                            : askedAt >= 0  ? askedAt + kAnswerWithin.count()
                                            : kStartWithin.count();
    if (now >= deadline) {
      failure = askedAt >= 0 && answeredAt < 0 ? Failure::noAnswer : Failure::noReader;
      break;
    }
    const bool running = reader.state() != QProcess::NotRunning;
    if (running) reader.waitForReadyRead(int(std::min<qint64>(deadline - now, 50)));
    arrived += reader.readAllStandardOutput();
    so = ClipboardTransfer::read(arrived);
    if (so.asking && askedAt < 0) askedAt = clock.elapsed();
    if (so.answered && answeredAt < 0) answeredAt = clock.elapsed();
    if (so.broken || arrived.size() > kLargestTransfer) {
      failure = Failure::noReader;
      break;
    }
    if (so.ended) break;
    if (!running) {
      failure = Failure::noReader;
      break;
    }
  }
  if (reader.state() != QProcess::NotRunning) {
    reader.kill();
    reader.waitForFinished(-1);
  }
  if (failure) return std::unexpected(*failure);
  return so.contents;
}

std::unique_ptr<QMimeData> mimeDataOf(const ClipboardContents& contents) {
  auto data = std::make_unique<QMimeData>();
  for (const auto& [format, bytes] : contents.data) {
    if (format == ClipboardTypes::kPlain)
      data->setText(QString::fromUtf8(bytes));
    else if (format == ClipboardTypes::kHTML)
      data->setHtml(QString::fromUtf8(bytes));
    else
      data->setData(format, bytes);
  }
  return data;
}

int runReader(int argc, char** argv) {
  const bool selection = argc > 2 && std::strcmp(argv[2], "selection") == 0;
  QGuiApplication application(argc, argv);
  // Each part goes out as it is written (stdio would keep it back until
  // the end): the parent times the holder's answer by it.
  QFile out;
  if (!out.open(STDOUT_FILENO, QIODevice::WriteOnly | QIODevice::Unbuffered)) return 1;
  const auto say = [&](const QByteArray& part) { return out.write(part) == part.size(); };
  if (!say(ClipboardTransfer::asking())) return 1;
  const QMimeData* data =
      QGuiApplication::clipboard()->mimeData(selection ? QClipboard::Selection : QClipboard::Clipboard);
  const QStringList offered = data ? data->formats() : QStringList();
  if (!say(ClipboardTransfer::formats(offered))) return 1;
  for (const QString& format : pastedFormats()) {
    if (!offered.contains(format)) continue;
    const QByteArray bytes = format == ClipboardTypes::kPlain  ? data->text().toUtf8()
                             : format == ClipboardTypes::kHTML ? data->html().toUtf8()
                                                               : data->data(format);
    if (!say(ClipboardTransfer::data(format, bytes))) return 1;
  }
  return say(ClipboardTransfer::end()) ? 0 : 1;
}

} // namespace velmora::OtherProgramsClipboard
