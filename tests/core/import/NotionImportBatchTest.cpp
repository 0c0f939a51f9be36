/*
 * Runs NotionImporter::prepare on real archives and folders in a temporary directory and inspects
 * the plan it returns together with what it leaves on disk. A successful run has a batch folder
 * under root() with the stored files, a report and, for a ZIP source, a copy of the archive; the
 * failing and cancelled runs here must leave no batch behind. Sources lie beside the root and not
 * inside it, so batches() counts just the importer's own entries.
 */
#include "core/import/NotionImportBatch.h"

#include "bench/support/NotionExportGenerator.h"
#include "core/import/NotionImportReport.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace velmora;
using namespace velmora::testexport;

namespace {

class NotionImportBatch : public ::testing::Test {
protected:
  // A new directory for each test, deleted along with the fixture, so batches from one test cannot
  // be counted in another.
  QTemporaryDir temp;
  QString root() const { return temp.path() + QStringLiteral("/Velmora Notion Imports"); }
  QString at(const QString& name) const { return temp.path() + QLatin1Char('/') + name; }

  // The progress callback captures by reference and is valid only while this call runs. A null
  // progress discards the messages, and the fixed time zone and locale keep results independent of
  // the machine.
  NotionOutcome<NotionImportPlan> prepare(const QString& source, std::vector<QString>* progress = nullptr,
                                          NotionImporter::Cancelled cancelled = {}) {
    return NotionImporter::prepare(source, root(),
                                   [&](const QString& text) {
                                     if (progress) progress->push_back(text);
                                   },
                                   cancelled, {QTimeZone("UTC"), QLocale(QLocale::English)});
  }

  // Hidden entries are included so that a leftover with a leading dot would count as well.
  QStringList batches() const { return QDir(root()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot); }
};

// The mask removes the file type bits. The struct starts zeroed, so a path that cannot be read
// gives 0 and fails the comparison.
mode_t permissions(const QString& path) {
  struct stat info {};
  ::stat(QFile::encodeName(path).constData(), &info);
  return info.st_mode & 0777;
}

// A plan has no error to read, so success gives a fixed text instead. An import that unexpectedly
// works then shows up as a plain mismatch.
QString errorOf(const NotionOutcome<NotionImportPlan>& outcome) {
  return outcome ? QStringLiteral("(a plan)") : outcome.error().description();
}

TEST_F(NotionImportBatch, PreparesAZipExportWithItsCopyAndReport) {
  // Every third of six pages brings a database, two in all. Databases count as pages to prepare in
  // the progress messages but not in plan->pages, hence 8 there and 6 here.
  NotionExportShape shape;
  shape.pages = 6;
  shape.databaseEvery = 3;
  const Files files = generateExport(shape);
  // The extension is written in capitals to show that the archive is recognized, and its name
  // stripped, regardless of case.
  writeZip(at(QStringLiteral("Export.ZIP")), files);
  std::vector<QString> progress;
  const auto plan = prepare(at(QStringLiteral("Export.ZIP")), &progress);
  ASSERT_TRUE(plan) << errorOf(plan).toStdString();

  EXPECT_EQ(plan->name, QStringLiteral("Export"));
  EXPECT_EQ(plan->folder, root() + QLatin1Char('/') + plan->id);
  EXPECT_EQ(plan->pages.size(), 6u);
  EXPECT_TRUE(plan->issues.empty());
  EXPECT_EQ(plan->files.size(), files.size());
  EXPECT_EQ(plan->assetCount(), 2);
  EXPECT_EQ(plan->sourceArchive, plan->folder + QStringLiteral("/Original Notion export.zip"));
  QFile copy(*plan->sourceArchive), original(at(QStringLiteral("Export.ZIP")));
  ASSERT_TRUE(copy.open(QIODevice::ReadOnly) && original.open(QIODevice::ReadOnly));
  EXPECT_EQ(copy.readAll(), original.readAll());
  // The copied export can be read and written by its owner alone, and the folder of stored files
  // can be entered by its owner alone.
  EXPECT_EQ(permissions(*plan->sourceArchive), 0600u);
  EXPECT_EQ(permissions(plan->folder + QStringLiteral("/files")), 0700u);

  QFile reportFile(plan->folder + QStringLiteral("/Import report.json"));
  ASSERT_TRUE(reportFile.open(QIODevice::ReadOnly));
  const auto report = decodeImportReport(reportFile.readAll());
  ASSERT_TRUE(report);
  // The report must decode to the same manifest that the plan gives, so a field lost in writing or
  // reading would show here.
  EXPECT_EQ(*report, NotionImportManifest::of(*plan));

  const qsizetype n = static_cast<qsizetype>(files.size());
  // One message for each of the n files, then 8 for the pages and databases, then 1 for the copy.
  // Files therefore end at index n - 1 and preparation starts at n.
  ASSERT_EQ(progress.size(), static_cast<std::size_t>(n + 8 + 1));
  EXPECT_EQ(progress[0], QStringLiteral("Reading 1 files\u2026"));
  EXPECT_EQ(progress[n - 1], QStringLiteral("Reading %1 files\u2026").arg(n));
  EXPECT_EQ(progress[n], QStringLiteral("Preparing page 1 of 8\u2026")) << "six pages and two databases";
  EXPECT_EQ(progress.back(), QStringLiteral("Keeping the original export\u2026"));
}

TEST_F(NotionImportBatch, AFolderExportHasNoCopyAndIsNamedWithoutItsExtension) {
  writeFolder(at(QStringLiteral("Notion.export")), {{QStringLiteral("Page.md"), "text"}});
  const auto plan = prepare(at(QStringLiteral("Notion.export")));
  ASSERT_TRUE(plan) << errorOf(plan).toStdString();
  EXPECT_EQ(plan->name, QStringLiteral("Notion"));
  EXPECT_FALSE(plan->sourceArchive);
  EXPECT_FALSE(QFileInfo::exists(plan->folder + QStringLiteral("/Original Notion export.zip")));
  EXPECT_TRUE(QFileInfo::exists(plan->folder + QStringLiteral("/Import report.json")));

  // The same source prepared twice gets a new id and a second folder; the first batch is neither
  // reused nor replaced.
  const auto again = prepare(at(QStringLiteral("Notion.export")));
  ASSERT_TRUE(again);
  EXPECT_NE(again->id, plan->id);
  EXPECT_EQ(batches().size(), 2);
}

TEST_F(NotionImportBatch, OpensNestedArchivesOnlyWhenTheExportHoldsNoPage) {
  const QString inner = at(QStringLiteral("inner.zip"));
  // Deep.md ends up two archives down, inside Nested.zip inside the first part, to show that
  // opening stops after one level.
  writeZip(inner, {{QStringLiteral("Deep.md"), "deep"}});
  QFile innerFile(inner);
  ASSERT_TRUE(innerFile.open(QIODevice::ReadOnly));
  const QByteArray innerBytes = innerFile.readAll();
  const QString part1 = at(QStringLiteral("Part-1.zip"));
  const QString part2 = at(QStringLiteral("Part-2.zip"));
  // A.md here and B.md in the other part have the same bytes, which sets up the check for shared
  // storage.
  writeZip(part1, {{QStringLiteral("A.md"), "same"}, {QStringLiteral("Nested.zip"), innerBytes}});
  writeZip(part2, {{QStringLiteral("B.md"), "same"}});
  QFile p1(part1), p2(part2);
  ASSERT_TRUE(p1.open(QIODevice::ReadOnly) && p2.open(QIODevice::ReadOnly));
  const QByteArray part1Bytes = p1.readAll(), part2Bytes = p2.readAll();

  writeZip(at(QStringLiteral("Split.zip")),
           {{QStringLiteral("Export-Part-1.zip"), part1Bytes}, {QStringLiteral("Export-Part-2.zip"), part2Bytes}});
  const auto plan = prepare(at(QStringLiteral("Split.zip")));
  ASSERT_TRUE(plan) << errorOf(plan).toStdString();
  QStringList paths;
  for (const NotionImportFile& file : plan->files) paths.append(file.path);
  // The outer archives stay in the list and come first, followed by the contents of each in turn.
  EXPECT_EQ(paths, (QStringList{QStringLiteral("Export-Part-1.zip"), QStringLiteral("Export-Part-2.zip"),
                                QStringLiteral("A.md"), QStringLiteral("Nested.zip"), QStringLiteral("B.md")}))
      << "a ZIP inside a nested archive is kept as a file";
  EXPECT_EQ(plan->pages.size(), 2u);
  // Index 2 is A.md and index 4 is B.md. Equal bytes share a stored name, so five listed files
  // need four on disk.
  EXPECT_EQ(plan->files[2].storedName, plan->files[4].storedName);
  const QStringList stored = QDir(plan->folder + QStringLiteral("/files")).entryList(QDir::Files | QDir::Hidden);
  EXPECT_EQ(stored.size(), 4) << "two archives, the shared bytes once, the inner archive";
  // The part- folders used for unpacking must be gone once the plan is ready.
  EXPECT_TRUE(QDir(plan->folder).entryList({QStringLiteral("part-*")}, QDir::Dirs).isEmpty());

  // With a page of its own, the export's archives stay closed.
  writeZip(at(QStringLiteral("Mixed.zip")),
           {{QStringLiteral("Top.md"), "top"}, {QStringLiteral("Export-Part-1.zip"), part1Bytes}});
  // Top.md is a page at the outer level, so Export-Part-1.zip counts as an ordinary file and its
  // A.md does not appear.
  const auto mixed = prepare(at(QStringLiteral("Mixed.zip")));
  ASSERT_TRUE(mixed);
  EXPECT_EQ(mixed->files.size(), 2u);
  EXPECT_EQ(mixed->pages.size(), 1u);
}

// Both archives bring an index.html with different contents. Neither may silently win, so the
// whole import fails.
TEST_F(NotionImportBatch, ConflictsBetweenNestedArchivesLeaveNoBatch) {
  const QString a = at(QStringLiteral("a.zip")), b = at(QStringLiteral("b.zip"));
  writeZip(a, {{QStringLiteral("index.html"), "<article>a</article>"}});
  writeZip(b, {{QStringLiteral("index.html"), "<article>b</article>"}});
  QFile fa(a), fb(b);
  ASSERT_TRUE(fa.open(QIODevice::ReadOnly) && fb.open(QIODevice::ReadOnly));
  writeZip(at(QStringLiteral("Split.zip")),
           {{QStringLiteral("1.zip"), fa.readAll()}, {QStringLiteral("2.zip"), fb.readAll()}});
  EXPECT_EQ(errorOf(prepare(at(QStringLiteral("Split.zip")))), NotionImportError::unsafePath().description());
  EXPECT_TRUE(batches().isEmpty());
}

TEST_F(NotionImportBatch, MoreThanAHundredArchivesAreNotOpened) {
  Files archives;
  writeZip(at(QStringLiteral("one.zip")), {{QStringLiteral("P.md"), "p"}});
  QFile one(at(QStringLiteral("one.zip")));
  ASSERT_TRUE(one.open(QIODevice::ReadOnly));
  const QByteArray bytes = one.readAll();
  // One archive more than the limit. The importer does not open the first ones up to the limit but
  // leaves all of them closed, which is why the result is that there are no pages.
  for (int i = 0; i < NotionImporter::kMaximumNestedArchives + 1; ++i)
    archives.emplace_back(QStringLiteral("part-%1.zip").arg(i), bytes);
  writeFolder(at(QStringLiteral("Parts")), archives);
  EXPECT_EQ(errorOf(prepare(at(QStringLiteral("Parts")))), NotionImportError::noPages().description());
  EXPECT_TRUE(batches().isEmpty());
}

TEST_F(NotionImportBatch, FailuresAndCancellationRemoveTheBatch) {
  // The entry's path climbs out of the export's folder. The import fails as a whole and does not
  // just skip that entry.
  writeFile(at(QStringLiteral("bad.zip")), rawZip({RawEntry::file("../evil", "x")}));
  EXPECT_EQ(errorOf(prepare(at(QStringLiteral("bad.zip")))), NotionImportError::unsafePath().description());
  EXPECT_TRUE(batches().isEmpty());

  // Cancelled during the copy of the archive: the part copied goes too.
  writeZip(at(QStringLiteral("big.zip")),
           {{QStringLiteral("Page.md"), "text"}, {QStringLiteral("blob.bin"), QByteArray(3 << 20, 'b')}}, 0);
  bool copying = false;
  std::vector<QString> progress;
  const auto cancelled = prepare(at(QStringLiteral("big.zip")), &progress, [&] {
    // Becomes true once the latest message announces the copy and stays true from then on. Reading
    // and preparing pages thus finish undisturbed, and the request arrives in the last stage, when
    // the batch already has contents to remove.
    copying = copying || (!progress.empty() && progress.back().startsWith(QStringLiteral("Keeping")));
    return copying;
  });
  ASSERT_FALSE(cancelled);
  // Cancelling is reported through the error side like a failure, so callers need this query to
  // tell the two apart.
  EXPECT_TRUE(cancelled.error().isCancellation());
  EXPECT_EQ(progress.back(), QStringLiteral("Keeping the original export\u2026"));
  EXPECT_TRUE(batches().isEmpty());
  EXPECT_TRUE(QFileInfo(root()).isDir()) << "the root stays";
}

} // namespace
