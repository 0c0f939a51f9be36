/*
 * Has a separate program draw a PDF's first page and reads the picture back as a PNG from its
 * standard output. firstPage passes the file and the bound to run, which polls the process until
 * it ends or has to be killed. Failures come back as an empty path, no value or a null image.
 */
#include "Velmora/blocks/PdfPageProcess.h"

#include "Velmora/blocks/ProgramModules.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>

#include <algorithm>

namespace velmora::PdfPageProcess {

QString program() {
  for (const QString& candidate : programModuleCandidates(QString::fromLatin1(kProgramName)))
    if (const QFileInfo file(candidate); file.isFile() && file.isExecutable()) return file.absoluteFilePath();
  return {};
}

std::optional<QByteArray> run(const QString& program, const QStringList& arguments, std::chrono::milliseconds limit,
                              const std::atomic<bool>* cancelled) {
  if (program.isEmpty() || (cancelled && cancelled->load())) return std::nullopt;
  QProcess process;
  // What it says of its own troubles goes nowhere; its answer comes back.
  process.setProcessChannelMode(QProcess::SeparateChannels);
  process.setStandardErrorFile(QProcess::nullDevice());
  process.setStandardInputFile(QProcess::nullDevice());
  process.start(program, arguments, QIODevice::ReadOnly);
  QByteArray answer;
  QElapsedTimer clock;
  clock.start();
  bool given = false;
  while (process.state() != QProcess::NotRunning) {
    const qint64 left = limit.count() - clock.elapsed();
    if (left <= 0 || (cancelled && cancelled->load()) || answer.size() > kLargestAnswer) {
      given = true;
      break;
    }
    // Short waits let the loop notice cancellation and the size limit; with 20 ms left it waits
    // 20, not 50.
    process.waitForFinished(int(std::min<qint64>(left, 50)));
    answer += process.readAllStandardOutput();
  }
  if (given) {
    process.kill();
    // Waits until the killed process is really gone, since a QProcess must not be destroyed while
    // its process runs.
    process.waitForFinished(-1);
    return std::nullopt;
  }
  answer += process.readAllStandardOutput();
  // The size is checked again because the loop ends with the process, before testing what its last
  // read added.
  if (process.error() == QProcess::FailedToStart || process.exitStatus() != QProcess::NormalExit ||
      process.exitCode() != 0 || answer.size() > kLargestAnswer)
    return std::nullopt;
  return answer;
}

QImage firstPage(const QString& path, QSize bound, std::chrono::milliseconds limit,
                 const std::atomic<bool>* cancelled) {
  if (!QFileInfo(path).isFile()) return {};
  // When no program was found its path is empty, and run gives no value without starting anything.
  const std::optional<QByteArray> png = run(
      program(), {QFileInfo(path).absoluteFilePath(), QString::number(bound.width()), QString::number(bound.height())},
      limit, cancelled);
  if (!png) return {};
  QImage page = QImage::fromData(*png, "PNG");
  // Only what was asked for is taken.
  if (page.width() > bound.width() || page.height() > bound.height()) return {};
  return page;
}

} // namespace velmora::PdfPageProcess
