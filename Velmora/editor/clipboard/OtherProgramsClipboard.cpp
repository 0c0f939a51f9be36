/*
 * Fetches another program's clipboard by running a reader process and parsing its growing output
 * until the transfer ends, breaks or misses a deadline. read() finds the executable through
 * readerProgram(), and mimeDataOf() turns the contents it returns into Qt's form.
 * asksAnotherProgram() tells a caller beforehand whether the clipboard has another owner. No state
 * is kept between calls.
 */
#include "Velmora/editor/clipboard/OtherProgramsClipboard.h"

#include "Velmora/editor/clipboard/EditorClipboard.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QProcess>

#include <algorithm>

namespace velmora::OtherProgramsClipboard {

namespace {

// The most a reader may hand back: far past what a paste reads.
constexpr qint64 kLargestTransfer = 512LL * 1024 * 1024;

} // namespace

bool asksAnotherProgram(QClipboard::Mode mode) {
  // Only a window system's clipboard is another program's.
  const QString platform = QGuiApplication::platformName();
  if (platform == u"offscreen" || platform == u"minimal") return false;
  QClipboard* clipboard = QGuiApplication::clipboard();
  // Support is tested first: without it ownsSelection() is false too, which would look like
  // another owner.
  if (mode == QClipboard::Selection) return clipboard->supportsSelection() && !clipboard->ownsSelection();
  return !clipboard->ownsClipboard();
}

QString readerProgram() {
  const QDir program(QCoreApplication::applicationDirPath());
  // The first executable file wins, so a reader beside the program hides one in the later folders.
  for (const QString& candidate :
       {program.filePath(QString::fromLatin1(kReaderName)),
        program.filePath(QStringLiteral(VELMORA_INSTALLED_MODULE_FOLDER "/") + QString::fromLatin1(kReaderName)),
        QDir(QStringLiteral(VELMORA_BUILD_MODULE_FOLDER)).filePath(QString::fromLatin1(kReaderName))})
    if (const QFileInfo file(candidate); file.isFile() && file.isExecutable()) return file.absoluteFilePath();
  return {};
}

std::expected<ClipboardContents, Failure> read(QClipboard::Mode mode) {
  const QString program = readerProgram();
  if (program.isEmpty()) return std::unexpected(Failure::noReader);
  QProcess reader;
  reader.setProcessChannelMode(QProcess::SeparateChannels);
  reader.setStandardErrorFile(QProcess::nullDevice());
  reader.setStandardInputFile(QProcess::nullDevice());
  reader.start(program, {mode == QClipboard::Selection ? QStringLiteral("selection") : QStringLiteral("clipboard")},
               QIODevice::ReadOnly);
  QByteArray arrived;
  ClipboardTransfer::Read so;
  QElapsedTimer clock;
  clock.start();
  // -1 means not seen yet; each time is set once, and moves the deadline.
  qint64 askedAt = -1;
  qint64 answeredAt = -1;
  std::optional<Failure> failure;
  while (true) {
    const qint64 now = clock.elapsed();
    // Each stage is counted from the one before: asked at 300 ms, the holder has until 1300;
    // answered at 500 ms, the sending has until 20500.
    const qint64 deadline = answeredAt >= 0 ? answeredAt + kSendWithin.count()
                            : askedAt >= 0  ? askedAt + kAnswerWithin.count()
                                            : kStartWithin.count();
    if (now >= deadline) {
      // Only silence between question and answer is noAnswer; a slow start or an unfinished
      // transfer is noReader.
      failure = askedAt >= 0 && answeredAt < 0 ? Failure::noAnswer : Failure::noReader;
      break;
    }
    // Sampled before reading, so a reader that exits during the wait gets one more pass for its
    // last output before it counts as failed.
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
  // Reached after success too: a reader still running is killed and waited for, so none outlives
  // the call.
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

} // namespace velmora::OtherProgramsClipboard
