// A PDF's page is read by a process of its own, which is given up (killed,
// nothing taken from it) once it runs past its time limit, fails, says more
// than a page can be, or the caller cancels; a file Qt's PDF library loops
// over, handed to it past the page tree's guard, costs no more than that.
#include "Velmora/blocks/PdfPageProcess.h"
#include "Velmora/blocks/PdfPageTree.h"
#include "Velmora/blocks/WritingPreviewCache.h"
#include "Velmora/blocks/WritingThumbnails.h"

#include "core/storage/WritingAssetStore.h"

#include "tests/Velmora/editor/EditorTestSupport.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileSystemWatcher>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <signal.h>

#include <thread>

namespace velmora {
namespace {

using namespace std::chrono_literals;

// A shell script of these lines, executable, in `folder`; it writes its own
// process id to "pid" first.
QString executableScript(const QTemporaryDir& folder, const QString& name, const QByteArray& lines) {
  const QString path = folder.filePath(name);
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("#!/bin/sh\necho $$ > '" + folder.filePath(QStringLiteral("pid")).toUtf8() + "'\n" + lines);
  file.close();
  file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
  return path;
}

// Whether the script's process is gone (its id no longer names a process).
bool processGone(const QTemporaryDir& folder) {
  QFile pid(folder.filePath(QStringLiteral("pid")));
  if (!pid.open(QIODevice::ReadOnly)) return false;
  const int id = pid.readAll().trimmed().toInt();
  return id > 0 && ::kill(id, 0) != 0;
}

TEST(PdfPageProcess, AProgramThatFailsOrOverrunsGivesNothingAndIsGone) {
  QTemporaryDir folder;
  struct Case {
    const char* name;
    QByteArray lines;
    std::chrono::milliseconds limit;
    std::optional<QByteArray> answer;
  };
  const Case cases[] = {
      {"an answer", "printf page\n", 60s, QByteArray("page")},
      {"a failure", "printf page\nexit 1\n", 60s, std::nullopt},
      {"a crash", "kill -SEGV $$\n", 60s, std::nullopt},
      {"never ending", "while :; do :; done\n", 300ms, std::nullopt},
      {"never ending, saying nothing", "exec sleep 600\n", 300ms, std::nullopt},
      {"too much said", "exec head -c 40000000 /dev/zero\n", 60s, std::nullopt},
  };
  for (const Case& c : cases) {
    QFile::remove(folder.filePath(QStringLiteral("pid")));
    const QString program = executableScript(folder, QString::fromLatin1(c.name).replace(u' ', u'-'), c.lines);
    EXPECT_EQ(PdfPageProcess::run(program, {}, c.limit), c.answer) << c.name;
    EXPECT_TRUE(processGone(folder)) << c.name;
  }
  EXPECT_EQ(PdfPageProcess::run(folder.filePath(QStringLiteral("missing")), {}, 60s), std::nullopt);
}

TEST(PdfPageProcess, ACancelledReadingEndsItsProcess) {
  QTemporaryDir folder;
  const QString program = executableScript(folder, QStringLiteral("spin"), "while :; do :; done\n");
  std::atomic<bool> cancelled = false;
  std::optional<QByteArray> answer = QByteArray("not yet");
  std::thread reading([&] { answer = PdfPageProcess::run(program, {}, std::chrono::hours(1), &cancelled); });
  // Cancelled once the script runs; a script that never starts fails the
  // test instead of holding it up.
  const QString pid = folder.filePath(QStringLiteral("pid"));
  QEventLoop waiting;
  QFileSystemWatcher watcher({folder.path()});
  QObject::connect(&watcher, &QFileSystemWatcher::directoryChanged, &waiting, [&] {
    if (QFile::exists(pid)) waiting.quit();
  });
  QTimer::singleShot(std::chrono::minutes(1), &waiting, &QEventLoop::quit);
  if (!QFile::exists(pid)) waiting.exec();
  const bool started = QFile::exists(pid);
  cancelled = true;
  reading.join();
  ASSERT_TRUE(started) << "the script never wrote its process id";
  EXPECT_EQ(answer, std::nullopt);
  EXPECT_TRUE(processGone(folder));
}

// Two fuzzers' find: the catalog's "endobj" damaged, then a page tree
// listing itself. The guard refuses it; handed to the page reader anyway, it
// spins Qt's PDF library, and is given up at the limit.
const QByteArray kDamagedEndBeforeALoop = QByteArray::fromBase64(
    "JVBERi0xLjQKMSAwIG9iago8PCAvVHlwZSAvQ2F0YWxvZyAvUGFnZXMgMiAwIFIgPj4KZW5kb+JqCjIgMCBvYmoKPDwgL1R5cGUgL1BhZ2VzIC9L"
    "aWRzIFsyIDAgUl0gL0NvdW50IDIgPj4KZW5kb2JqCnhyZWYKMCAzCjAwMDAwMDAwMDAgNjU1MzUgZiAKMDAwMDAwMDAwOSAwMDAwMCBuIAowMDAw"
    "MDAwMDU4IDAwMDAwIG4gCnRyYWlsZXIKPDwgL1NpemUgMyAvUm9vdCAxIDAgUiA+PgpzdGFydHhyZWYKMTE1CiUlRU9GCg==");

TEST(PdfPageProcess, AFileTheLibraryLoopsOverIsGivenUpAndAnOrdinaryOneIsRead) {
  testing::guiApplication();
  ASSERT_FALSE(PdfPageProcess::program().isEmpty()) << "the page reader wasn't built";
  QTemporaryDir folder;
  const QString damaged = folder.filePath(QStringLiteral("Damaged.pdf"));
  {
    QFile file(damaged);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(kDamagedEndBeforeALoop);
  }
  EXPECT_FALSE(PdfPageTree::walkableFile(damaged));
  EXPECT_TRUE(WritingThumbnails::preview(damaged, BlockKind::pdf).isNull());
  EXPECT_TRUE(PdfPageProcess::firstPage(damaged, WritingThumbnails::kPdfPageBound, 500ms).isNull());

  const QString ordinary = folder.filePath(QStringLiteral("Report.pdf"));
  {
    QPdfWriter writer(ordinary);
    QPainter painter(&writer);
    painter.fillRect(QRect(0, 0, writer.width(), writer.height()), Qt::blue);
  }
  const QImage page = PdfPageProcess::firstPage(ordinary, QSize(100, 100));
  ASSERT_FALSE(page.isNull());
  EXPECT_LE(page.width(), 100);
  EXPECT_EQ(page.height(), 100);
  EXPECT_EQ(page.pixelColor(page.width() / 2, 50).rgb(), QColor(Qt::blue).rgb());
}

// The damaged file sent by sync: the receiving computer installs it as a
// downloaded attachment, and its cards and the review sheet ask the same
// preview cache, which refuses it on a worker like a pasted one.
TEST(PdfPageProcess, ADamagedPdfArrivingBySyncGivesNoPreviewAndNoSpinningWorker) {
  testing::guiApplication();
  QTemporaryDir folder;
  const QString sent = folder.filePath(QStringLiteral("Damaged.pdf"));
  {
    QFile file(sent);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(kDamagedEndBeforeALoop);
  }
  const WritingAssetStore sender(folder.filePath(QStringLiteral("Sender")));
  const auto media = sender.importFile(sent, QStringLiteral("application/pdf"));
  ASSERT_TRUE(media);
  const WritingAssetStore receiver(folder.filePath(QStringLiteral("Receiver")));
  const QString download = folder.filePath(QStringLiteral("download"));
  ASSERT_TRUE(QFile::copy(sent, download));
  ASSERT_TRUE(receiver.installDownloadedFile(download, *media));
  ASSERT_TRUE(receiver.contains(*media));

  ManualClock clock;
  WritingPreviewCache previews(clock);
  std::optional<QImage> preview;
  QEventLoop waiting;
  QTimer::singleShot(std::chrono::minutes(1), &waiting, &QEventLoop::quit);
  previews.load(*media, BlockKind::pdf, receiver, [&](const QImage& image) {
    preview = image;
    waiting.quit();
  });
  if (!preview) waiting.exec();
  ASSERT_TRUE(preview) << "the preview never gave up";
  EXPECT_TRUE(preview->isNull());
  EXPECT_EQ(previews.activeJobs(), 0);
}

} // namespace
} // namespace velmora
