// Two PDFs whose page trees list themselves (one behind a damaged "endobj"
// that once hid the loop), pasted into a thought as files from another
// program's clipboard, in the real program on a new library: the blocks
// are saved, its preview gives up (Qt's PDF library would walk the
// tree for ever: the program's threads go quiet instead of one spinning),
// writing goes on, and the program quits cleanly.
#include "JourneyFixture.h"

#include <QFile>
#include <QThread>
#include <QUrl>

#include <unistd.h>

namespace velmora::testing {
namespace {

// The CPU time the process used so far, in seconds; none once it is gone.
std::optional<double> cpuSeconds(qint64 pid) {
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!stat.open(QIODevice::ReadOnly)) return std::nullopt;
  const QByteArray line = stat.readAll();
  // The fields after the command's closing parenthesis: utime and stime are the 12th and 13th.
  const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
  if (fields.size() < 13) return std::nullopt;
  return double(fields[11].toLongLong() + fields[12].toLongLong()) / double(::sysconf(_SC_CLK_TCK));
}

using DamagedPdfJourney = Journey;

TEST_F(DamagedPdfJourney, APdfWhosePagesLoopIsPastedAndTheProgramStaysWell) {
  ASSERT_TRUE(step(QStringLiteral("the program opens a new library")));
  launchProgram();
  ASSERT_TRUE(waitForLog(QStringLiteral("editor took the keyboard for editing"))) << where() << describe();

  ASSERT_TRUE(step(QStringLiteral("two PDFs whose page trees list themselves, pasted as files")));
  const QString path = home.filePath(QStringLiteral("Loop.pdf"));
  {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // With its cross-reference table, as the library reads it (without one it reads another way).
    QByteArray pdf = "%PDF-1.4\n";
    const QByteArray objects[] = {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [2 0 R] /Count 1 >>"};
    QByteArray table = "xref\n0 3\n0000000000 65535 f \n";
    for (int i = 0; i < 2; ++i) {
      table += QByteArray::number(pdf.size()).rightJustified(10, '0') + " 00000 n \n";
      pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype start = pdf.size();
    pdf += table + "trailer\n<< /Size 3 /Root 1 0 R >>\nstartxref\n" + QByteArray::number(start) + "\n%%EOF\n";
    file.write(pdf);
  }
  // Two fuzzers' find: the catalog's "endobj" damaged before the looping tree.
  const QString damaged = home.filePath(QStringLiteral("Damaged.pdf"));
  {
    QFile file(damaged);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::fromBase64(
        "JVBERi0xLjQKMSAwIG9iago8PCAvVHlwZSAvQ2F0YWxvZyAvUGFnZXMgMiAwIFIgPj4KZW5kb+JqCjIgMCBvYmoKPDwgL1R5cGUgL1BhZ2Vz"
        "IC9LaWRzIFsyIDAgUl0gL0NvdW50IDIgPj4KZW5kb2JqCnhyZWYKMCAzCjAwMDAwMDAwMDAgNjU1MzUgZiAKMDAwMDAwMDAwOSAwMDAwMCBu"
        "IAowMDAwMDAwMDU4IDAwMDAwIG4gCnRyYWlsZXIKPDwgL1NpemUgMyAvUm9vdCAxIDAgUiA+PgpzdGFydHhyZWYKMTE1CiUlRU9GCg=="));
  }
  ASSERT_TRUE(offerClipboard(QStringLiteral("text/uri-list"), QUrl::fromLocalFile(path).toEncoded() + "\r\n" +
                                                                  QUrl::fromLocalFile(damaged).toEncoded() + "\r\n"))
      << where();
  ASSERT_TRUE(key(QStringLiteral("ctrl+v")));
  ASSERT_TRUE(waitForSaved([](const Archive& saved) {
    const auto pasted = [&](QStringView name) {
      return std::ranges::any_of(focusedBlocks(saved), [&](const Block& block) {
        return block.kind == BlockKind::pdf && block.media && block.media->name == name;
      });
    };
    return pasted(u"Loop.pdf") && pasted(u"Damaged.pdf");
  })) << where()
      << describe();

  ASSERT_TRUE(step(QStringLiteral("its preview gives up: the program goes quiet")));
  // Quiet: less than a fifth of a core over two seconds, however busy the
  // machine (a thread spinning in the PDF library would take a whole one).
  const qint64 pid = program->processId();
  const bool quiet = waitUntil(
      [&] {
        const std::optional<double> before = cpuSeconds(pid);
        QThread::msleep(2000);
        const std::optional<double> after = cpuSeconds(pid);
        return before && after && *after - *before < 0.4;
      },
      journeyPatience());
  EXPECT_TRUE(quiet) << where() << ": a thread of the program never stopped working";

  ASSERT_TRUE(step(QStringLiteral("writing goes on")));
  ASSERT_TRUE(keys({QStringLiteral("ctrl+End"), QStringLiteral("Return")}));
  ASSERT_TRUE(type(QStringLiteral("after the file")));
  ASSERT_TRUE(waitForSaved([](const Archive& saved) {
    return std::ranges::any_of(focusedBlocks(saved),
                               [](const Block& block) { return block.text == u"after the file"; });
  })) << where()
      << describe();
  quitWithKeys();
}

} // namespace
} // namespace velmora::testing
