#pragma once
// A PDF's first page, read by a program of our own ("velmora-pdf-page")
// started for the one file and killed once it runs past its time limit, its
// answer grows past what a page's picture can be, or `cancelled` is set
// (looked at every 50 ms). Qt's PDF library can loop for ever over a damaged
// file that PdfPageTree's guard doesn't see; in a process of its own that
// costs at most the limit, and the file's block shows its honest failure.
//
// Blocking: it waits for the process, so it belongs on a worker thread.

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <optional>

namespace velmora::PdfPageProcess {

inline constexpr char kProgramName[] = "velmora-pdf-page";
inline constexpr std::chrono::milliseconds kTimeLimit{10'000};
// The most a page's PNG may take on the way back.
inline constexpr qint64 kLargestAnswer = 32LL * 1024 * 1024;

// Where the program is: beside this program, in its module folder or in the
// build folder; empty when none has it.
QString program();

// What `program` wrote to its standard output when it ended well (exit
// status 0) within `limit`; none when it didn't start, failed, was too slow,
// said too much or was cancelled (then it was killed).
std::optional<QByteArray> run(const QString& program, const QStringList& arguments, std::chrono::milliseconds limit,
                              const std::atomic<bool>* cancelled = nullptr);

// The first page fitted into `bound`; null when the file can't be read in
// time.
QImage firstPage(const QString& path, QSize bound, std::chrono::milliseconds limit = kTimeLimit,
                 const std::atomic<bool>* cancelled = nullptr);

} // namespace velmora::PdfPageProcess
