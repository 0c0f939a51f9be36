/*
 * Runs the Notion importer over small exports built in memory and checks the plan or the error
 * that comes back. Each test lists paths with their bytes; these are written to a folder,
 * extracted into a batch and handed to the parser, and the resulting pages, blocks, ids and issues
 * are compared. Extraction has to come before parsing, because page text and media are read out of
 * the batch folder. A file that cannot be converted becomes an issue in the plan, while an export
 * that yields no page makes the whole outcome an error.
 */
#include "core/import/NotionPageConversion.h"

#include "bench/support/NotionExportGenerator.h"
#include "core/import/NotionArchive.h"
#include "core/import/NotionIdentity.h"
#include "core/import/NotionNotes.h"
#include "tests/core/import/NotionTestIDs.h"

#include <QStringEncoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::testexport;

namespace {

using velmora::test_support::kBatch;
using velmora::test_support::kID;
using velmora::test_support::kOther;

class NotionPageConversion : public ::testing::Test {
protected:
  // Both working folders live in here under fixed names, so a test that builds two plans uses the
  // same folders twice.
  QTemporaryDir temp;
  QString batch() const { return temp.path() + QStringLiteral("/batch"); }

  // The export's files extracted into the batch, as preparation does.
  std::vector<NotionImportFile> extracted(const Files& export_) {
    const QString source = temp.path() + QStringLiteral("/export");
    writeFolder(source, export_);
    auto files = NotionArchive::extract(source, batch(), {}, {}, {});
    // The ASSERT macros need a function that returns void, so a failed setup is thrown and ends
    // the test with the importer's own description.
    if (!files) throw std::runtime_error(files.error().description().toStdString());
    // Folder order is the file system's; keep the tests' own order.
    std::vector<NotionImportFile> ordered;
    // Walking the given list rather than the extracted one fixes the order, which lets a test
    // address a file by its index. It also keeps files left by an earlier call in the same test
    // out of the result. A path that extraction did not return is simply absent.
    for (const auto& [path, bytes] : export_)
      for (const NotionImportFile& file : *files)
        if (file.path == path) ordered.push_back(file);
    return ordered;
  }

  // Returns the raw outcome, so tests can look at errors as well as plans. The run is never
  // cancelled, and the fixed UTC zone and English locale keep results independent of the machine.
  // Without a progress list the texts are dropped.
  NotionOutcome<NotionImportPlan> parse(const std::vector<NotionImportFile>& files,
                                        std::vector<QString>* progress = nullptr) {
    return NotionImporter::parse(
        files, batch(), kBatch, QStringLiteral("Export"),
        [&](const QString& text) {
          if (progress) progress->push_back(text);
        },
        [] { return false; }, {QTimeZone("UTC"), QLocale(QLocale::English)});
  }

  // For tests that expect success: an error is thrown with its description, so callers can use the
  // plan without checking it.
  NotionImportPlan planOf(const Files& export_, std::vector<QString>* progress = nullptr) {
    auto plan = parse(extracted(export_), progress);
    if (!plan) throw std::runtime_error(plan.error().description().toStdString());
    return std::move(*plan);
  }
};

// The pointer leads into the plan's own page list, so it holds only while that plan lives
// unchanged. An unknown path gives null.
const NotionImportPage* pageAt(const NotionImportPlan& plan, const QString& path) {
  for (const NotionImportPage& page : plan.pages)
    if (page.path == path) return &page;
  return nullptr;
}

// An unexpected success gives a fixed text instead of reading an error that is not there, so the
// comparison fails with a readable message.
QString errorOf(const NotionOutcome<NotionImportPlan>& outcome) {
  return outcome ? QStringLiteral("(a plan)") : outcome.error().description();
}

TEST_F(NotionPageConversion, LimitsComeBeforeAnyPageIsRead) {
  // None of the four counts as a page: two have other extensions, and the two Markdown files sit
  // in a system folder or have a hidden name.
  EXPECT_EQ(errorOf(parse(extracted({{QStringLiteral("a.png"), "x"},
                                     {QStringLiteral("s.css"), "y"},
                                     {QStringLiteral("__MACOSX/p.md"), "z"},
                                     {QStringLiteral(".hidden.md"), "h"}}))),
            NotionImportError::noPages().description());

  // One entry more than the limit allows. The entries are made by hand and nothing is extracted
  // for them, so the refusal has to come from the length of the list alone; the empty progress
  // list shows that no page was begun.
  std::vector<NotionImportFile> many;
  for (int i = 0; i < NotionImporter::kMaximumPageFiles + 1; ++i)
    many.push_back({QStringLiteral("p%1.html").arg(i), QString(64, QLatin1Char('0')), 1});
  std::vector<QString> progress;
  EXPECT_EQ(errorOf(parse(many, &progress)), NotionImportError::tooLarge().description());
  EXPECT_TRUE(progress.empty());
}

// The total counts page files, not finished pages: index.html, having neither title nor article,
// takes its turn in the count of three, yet leaves neither a page nor an issue behind.
TEST_F(NotionPageConversion, ReportsProgressForEveryPageFile) {
  std::vector<QString> progress;
  const NotionImportPlan plan = planOf({{QStringLiteral("A.md"), "a"},
                                        {QStringLiteral("index.html"), "<p>no title, no article</p>"},
                                        {QStringLiteral("B.md"), "b"}},
                                       &progress);
  EXPECT_EQ(progress, (std::vector<QString>{QStringLiteral("Preparing page 1 of 3\u2026"),
                                            QStringLiteral("Preparing page 2 of 3\u2026"),
                                            QStringLiteral("Preparing page 3 of 3\u2026")}));
  EXPECT_EQ(plan.pages.size(), 2u);
  EXPECT_TRUE(plan.issues.empty());
}

// Three files share one id: the page, the full CSV and the plain CSV. The full one is joined to
// the page, so a single page results and it keeps the page's path and title.
TEST_F(NotionPageConversion, JoinsADatabaseToItsPage) {
  const QString html = QStringLiteral("Tasks ") + kID + QStringLiteral(".html");
  const QString all = QStringLiteral("Tasks ") + kID + QStringLiteral("_all.csv");
  const QString plain = QStringLiteral("Tasks ") + kID + QStringLiteral(".csv");
  const QByteArray page = "<article><h1 class=page-title>Tasks</h1><table><tr><th>Name</th></tr><tr><td>One</td></tr>"
                          "</table></article>";
  const NotionImportPlan plan = planOf({{html, page}, {all, "Name\nOne\nTwo\n"}, {plain, "Name\nOne\n"}});
  ASSERT_EQ(plan.pages.size(), 1u);
  EXPECT_TRUE(plan.issues.empty()) << "the plain CSV is passed over without an issue";
  const NotionImportPage& tasks = plan.pages[0];
  EXPECT_EQ(tasks.path, html);
  EXPECT_EQ(tasks.title, QStringLiteral("Tasks"));
  EXPECT_TRUE(tasks.isDatabase);
  EXPECT_TRUE(tasks.adaptations.contains(NotionNotes::databaseJoined));
  EXPECT_TRUE(tasks.adaptations.contains(NotionNotes::database));
  ASSERT_EQ(tasks.blocks.size(), 2u);
  // The header and the rows One and Two of the full CSV. The page's own table and the plain CSV
  // both stop at One, so three rows prove which file was used.
  EXPECT_EQ(tasks.blocks[1].cells.size(), 3u);
  // Block ids are built from the page id and the block's position, and the joined table is
  // numbered along with the rest: the second block's id comes from "block:", the page id and ":1".
  for (std::size_t i = 0; i < tasks.blocks.size(); ++i)
    EXPECT_EQ(tasks.blocks[i].id,
              NotionIdentity::stableID(QStringLiteral("block:") + kID + QLatin1Char(':') + QString::number(i)));
  // The fingerprint covers both sources: the page's hash, a colon and the full CSV's hash are
  // hashed again, in that order. A change in either file therefore changes it, while the plain CSV
  // has no part in it.
  EXPECT_EQ(tasks.source.fingerprint,
            NotionIdentity::hash(
                (NotionIdentity::hash(page) + QLatin1Char(':') + NotionIdentity::hash("Name\nOne\nTwo\n")).toUtf8()));
  EXPECT_EQ(tasks.source.originalPath, html);
}

TEST_F(NotionPageConversion, ADatabaseWhosePageFailedStandsAlone) {
  const QString html = QStringLiteral("Tasks ") + kID + QStringLiteral(".html");
  const QString all = QStringLiteral("Tasks ") + kID + QStringLiteral("_all.csv");
  // The first two bytes are a UTF-16 byte order mark and the third is half a character, so the
  // page cannot be decoded. With no page to join, the full CSV becomes a page under its own path.
  const NotionImportPlan plan = planOf({{html, QByteArray("\xFF\xFE\xFF", 3)},
                                        {all, "Name\nOne\n"},
                                        {QStringLiteral("Tasks ") + kID + QStringLiteral(".csv"), "Name\n"}});
  ASSERT_EQ(plan.issues.size(), 1u);
  EXPECT_EQ(plan.issues[0], (NotionImportIssue{html, NotionImportError::invalidText(html).description()}));
  ASSERT_EQ(plan.pages.size(), 1u);
  EXPECT_EQ(plan.pages[0].path, all);
  EXPECT_TRUE(plan.pages[0].isDatabase);
  // The title is the file name without the id, the "_all" ending and the extension.
  EXPECT_EQ(plan.pages[0].title, QStringLiteral("Tasks"));
}

TEST_F(NotionPageConversion, AJoinedTableIsNotRepeatedAndAnEmptyPageGivesWay) {
  const QString md = QStringLiteral("Db ") + kID + QStringLiteral(".md");
  // The heading only repeats the page's title, so it leaves no block of its own and the page
  // counts as empty.
  const NotionImportPlan plan =
      planOf({{md, "# Db\n"}, {QStringLiteral("Db ") + kID + QStringLiteral("_all.csv"), "A\n1\n"}});
  ASSERT_EQ(plan.pages.size(), 1u);
  ASSERT_EQ(plan.pages[0].blocks.size(), 1u) << "the empty paragraph of the empty page gives way to the table";
  EXPECT_EQ(plan.pages[0].blocks[0].kind, BlockKind::table);

  const QString repeated = QStringLiteral("Db ") + kOther + QStringLiteral(".md");
  // The Markdown table and the CSV both come to the rows A and 1, so the join finds the same cells
  // in place and adds nothing.
  const NotionImportPlan twice = planOf(
      {{repeated, "| A |\n|---|\n| 1 |\n"}, {QStringLiteral("Db ") + kOther + QStringLiteral("_all.csv"), "A\n1\n"}});
  ASSERT_EQ(twice.pages.size(), 1u);
  EXPECT_EQ(twice.pages[0].blocks.size(), 1u) << "a table the page holds already is not added again";
}

TEST_F(NotionPageConversion, TheFirstOfTwoPagesWithOneIdWins) {
  // The file in folder B is listed first, yet the text from A wins: the first page is decided by
  // path order and not by the order of the input. The loser is dropped without an issue.
  const NotionImportPlan plan = planOf({{QStringLiteral("B/Same ") + kID + QStringLiteral(".md"), "second"},
                                        {QStringLiteral("A/Same ") + kID + QStringLiteral(".md"), "first"}});
  ASSERT_EQ(plan.pages.size(), 1u);
  EXPECT_TRUE(plan.issues.empty());
  EXPECT_EQ(plan.pages[0].blocks[0].text, QStringLiteral("first"));
}

TEST_F(NotionPageConversion, SizesAndTextEncodings) {
  // The byte order mark is what tells the reader that this file is UTF-16.
  QStringEncoder utf16(QStringConverter::Utf16LE, QStringEncoder::Flag::WriteBom);
  const QByteArray wide = utf16.encode(QStringLiteral("Wide text"));
  // The order matters, since the sizes of the last two files are overwritten by index below.
  std::vector<NotionImportFile> files = extracted({{QStringLiteral("Wide.md"), wide},
                                                   {QStringLiteral("Odd.md"), QByteArray("\xFF\xFE\x41", 3)},
                                                   {QStringLiteral("Bom.md"), "\xEF\xBB\xBF"
                                                                              "Bom text"},
                                                   {QStringLiteral("Exact.md"), "exact"},
                                                   {QStringLiteral("Over.md"), "over"}});
  // The limit is tested on the recorded size, before the file is read.
  files[3].bytes = NotionImporter::kMaximumPageBytes;
  // One byte over the limit is refused, while the file before it, exactly at the limit, is
  // converted. The real files hold only a few bytes.
  files[4].bytes = NotionImporter::kMaximumPageBytes + 1;
  const auto plan = parse(files);
  ASSERT_TRUE(plan) << errorOf(plan).toStdString();
  EXPECT_EQ(pageAt(*plan, QStringLiteral("Wide.md"))->blocks[0].text, QStringLiteral("Wide text"));
  EXPECT_EQ(pageAt(*plan, QStringLiteral("Bom.md"))->blocks[0].text, QStringLiteral("Bom text"));
  EXPECT_TRUE(pageAt(*plan, QStringLiteral("Exact.md")));
  EXPECT_EQ(plan->issues,
            (std::vector<NotionImportIssue>{
                {QStringLiteral("Odd.md"), NotionImportError::invalidText(QStringLiteral("Odd.md")).description()},
                {QStringLiteral("Over.md"), QStringLiteral("This page is too large to convert.")}}));
}

// Compares a page whose file name carries an id with one whose name has none. The first takes its
// id and address from the name; the second gets a derived id and no address.
TEST_F(NotionPageConversion, ProvenanceAndStableIds) {
  const QString named = QStringLiteral("Named ") + kID + QStringLiteral(".md");
  const NotionImportPlan plan = planOf({{named, ""}, {QStringLiteral("Export/Page.md"), "text"}});
  const NotionImportPage* withID = pageAt(plan, named);
  ASSERT_TRUE(withID);
  EXPECT_EQ(withID->id, kID);
  EXPECT_EQ(withID->source,
            ImportedSource::notion(kID, NotionIdentity::pageAddress(kID), named, NotionIdentity::hash(""), kBatch));
  ASSERT_EQ(withID->blocks.size(), 1u) << "an empty page gets one empty paragraph";
  EXPECT_EQ(withID->blocks[0],
            Block::make(NotionIdentity::stableID(QStringLiteral("block:") + kID + QStringLiteral(":0")),
                        BlockKind::paragraph, QString()));

  const NotionImportPage* plain = pageAt(plan, QStringLiteral("Export/Page.md"));
  ASSERT_TRUE(plain);
  // Written out as a literal so that any change in how ids are derived from a page without one
  // fails here. The thought id below is pinned for the same reason.
  EXPECT_EQ(plain->id, QStringLiteral("33ff147a7ce41d319653b0768d47b229f472886a4188a70a9647b3b9f72238aa"));
  EXPECT_FALSE(plain->source.originalURL);
  EXPECT_EQ(plain->thoughtID(), QStringLiteral("675965D6-8481-513C-B92F-AA61CB7B91D8"));
}

TEST_F(NotionPageConversion, LinksToExportedFilesBecomeMediaBlocks) {
  QByteArray png("\x89PNG\r\n\x1a\n", 8);
  png += "picture bytes";
  // Media is stored under the hash of its content, and that hash is also the asset id the block
  // refers to.
  const QString storedPng = NotionIdentity::hash(png);
  // The stored name is right and only the batch differs, so a match on the name alone would
  // wrongly turn this link into an image.
  const QString otherBatch = QStringLiteral("velmora://import/99999999-2222-4333-8444-555555555555/") + storedPng;
  // Six paragraphs, one for each expected block. A paragraph becomes media only when a single link
  // is all it holds and the link leads to a file stored in this batch.
  const QByteArray page = "<p><a href=\"Photo.png\">Photo.png</a></p>"
                          "<p><a href=\"Photo.png\">A caption</a></p>"
                          "<p><a href=\"Notes.pdf\">Notes.pdf</a></p>"
                          "<p><a href=\"" +
                          otherBatch.toUtf8() +
                          "\">elsewhere</a></p>"
                          "<p><a href=\"Photo.png\">two</a> <b>marks</b></p>"
                          "<p><a href=\"velmora://import/" +
                          kBatch.toUtf8() + "/" + QByteArray(64, 'f') + "\">gone</a></p>";
  const NotionImportPlan plan = planOf({{QStringLiteral("Page.html"), page},
                                        {QStringLiteral("Photo.png"), png},
                                        {QStringLiteral("Notes.pdf"), "%PDF-1.4"}});
  const auto& blocks = plan.pages[0].blocks;
  ASSERT_EQ(blocks.size(), 6u);
  EXPECT_EQ(blocks[0].kind, BlockKind::image);
  // The link's label was just the file's name, which says nothing the media block does not hold
  // already, so it is dropped. The second paragraph's label differs and stays as the caption.
  EXPECT_TRUE(blocks[0].text.isEmpty());
  EXPECT_TRUE(blocks[0].marks.empty());
  ASSERT_TRUE(blocks[0].media);
  EXPECT_EQ(blocks[0].media->assetID, storedPng);
  EXPECT_EQ(blocks[0].media->mimeType, QStringLiteral("image/png"));
  EXPECT_EQ(blocks[0].media->name, QStringLiteral("Photo.png"));
  EXPECT_EQ(blocks[1].kind, BlockKind::image);
  EXPECT_EQ(blocks[1].text, QStringLiteral("A caption"));
  EXPECT_EQ(blocks[2].kind, BlockKind::pdf);
  EXPECT_EQ(blocks[3].kind, BlockKind::paragraph) << "a link into another batch stays a link";
  EXPECT_EQ(blocks[4].kind, BlockKind::paragraph) << "two marks stay a paragraph";
  EXPECT_EQ(blocks[5].kind, BlockKind::paragraph) << "a stored name of no file stays a link";
  // The file keeps its own name inside a folder named after its hash.
  EXPECT_TRUE(
      QFileInfo::exists(batch() + QStringLiteral("/WritingAssets/") + storedPng + QStringLiteral("/Photo.png")));
}

TEST_F(NotionPageConversion, ACaptionThatOnlySaysWhereTheFileIsIsNone) {
  // The Markdown export writes an image's own path as its alt text.
  const QByteArray page = "![Trip/Photo%201.png](Trip/Photo%201.png)\n\n"
                          "![Trip/Photo 1.png](Trip/Photo%201.png)\n\n"
                          "![Photo%201.png](Trip/Photo%201.png)\n\n"
                          "![Other/Photo 1.png](Trip/Photo%201.png)\n\n"
                          "![A view](Trip/Photo%201.png)\n";
  const NotionImportPlan plan = planOf(
      {{QStringLiteral("Trip.md"), page}, {QStringLiteral("Trip/Photo 1.png"), QByteArray("\x89PNG\r\n\x1a\n", 8)}});
  ASSERT_EQ(plan.pages.size(), 1u);
  std::vector<QString> captions;
  for (const Block& block : plan.pages[0].blocks) {
    EXPECT_EQ(block.kind, BlockKind::image);
    captions.push_back(block.text);
  }
  // The first three texts are the file's path or bare name, with or without percent encoding, and
  // leave no caption. The fourth ends in the same name but gives a different folder, so it is kept
  // as written, like the real description in the fifth.
  EXPECT_EQ(captions, (std::vector<QString>{QString(), QString(), QString(), QStringLiteral("Other/Photo 1.png"),
                                            QStringLiteral("A view")}));
}

// The whole file is one paragraph of 1.9 million characters. The issue names the block and not the
// page, so the file passed the page size limit and was stopped later, without harm to its
// neighbour.
TEST_F(NotionPageConversion, ABlockTooLargeDropsItsPageOnly) {
  const NotionImportPlan plan =
      planOf({{QStringLiteral("Big.md"), QByteArray(1'900'000, 'x')}, {QStringLiteral("Small.md"), "ok"}});
  ASSERT_EQ(plan.pages.size(), 1u);
  EXPECT_EQ(plan.issues, (std::vector<NotionImportIssue>{
                             {QStringLiteral("Big.md"), QStringLiteral("A block is too large to import safely.")}}));
}

// A page's parent is the page named like the folder it lies in. The folder may repeat the id, as
// with Parent, or carry the title alone, as with Plain. Both Twin pages come down to the same
// title, so the folder Twin picks out neither and the page inside stays without a parent.
TEST_F(NotionPageConversion, ParentsFollowTheFolderLayout) {
  const QString parent = QStringLiteral("Parent ") + kID;
  const NotionImportPlan plan = planOf({
      {parent + QStringLiteral(".md"), "p"},
      {parent + QStringLiteral("/Child.md"), "c"},
      {QStringLiteral("Plain.md"), "x"},
      {QStringLiteral("Plain/Sub.md"), "s"},
      {QStringLiteral("Twin ") + kOther + QStringLiteral(".md"), "t1"},
      {QStringLiteral("Twin 00000000000000000000000000000002.md"), "t2"},
      {QStringLiteral("Twin/Orphan.md"), "o"},
  });
  EXPECT_EQ(pageAt(plan, parent + QStringLiteral("/Child.md"))->parentID, kID);
  EXPECT_EQ(pageAt(plan, QStringLiteral("Plain/Sub.md"))->parentID, pageAt(plan, QStringLiteral("Plain.md"))->id);
  EXPECT_FALSE(pageAt(plan, QStringLiteral("Twin/Orphan.md"))->parentID) << "two pages claim the folder";
  EXPECT_FALSE(pageAt(plan, QStringLiteral("Plain.md"))->parentID);
}

// Pages are ordered without regard to case and with digits read as numbers, so 2 comes before 10.
// Issues compare character by character, which puts "Bad 10.md" before "Bad 2.md", although the
// input lists them the other way round.
TEST_F(NotionPageConversion, PagesSortLikeAFileManagerAndIssuesKeepTheirOrder) {
  const NotionImportPlan plan = planOf({{QStringLiteral("Page 10.md"), "x"},
                                        {QStringLiteral("page 2.md"), "x"},
                                        {QStringLiteral("Page 1.md"), "x"},
                                        {QStringLiteral("Bad 2.md"), QByteArray("\xC3", 1)},
                                        {QStringLiteral("Bad 10.md"), QByteArray("\xC3", 1)}});
  std::vector<QString> paths;
  for (const NotionImportPage& page : plan.pages) paths.push_back(page.path);
  EXPECT_EQ(paths, (std::vector<QString>{QStringLiteral("Page 1.md"), QStringLiteral("page 2.md"),
                                         QStringLiteral("Page 10.md")}));
  ASSERT_EQ(plan.issues.size(), 2u);
  EXPECT_EQ(plan.issues[0].path, QStringLiteral("Bad 10.md")) << "issues in reading order (code points)";
}

TEST_F(NotionPageConversion, NoPageAtAll) {
  // With no page to show, the first issue becomes the error of the whole run, which tells more
  // than a general message. The lone byte in each file begins a two-byte UTF-8 character that
  // never ends.
  EXPECT_EQ(errorOf(parse(extracted(
                {{QStringLiteral("A.md"), QByteArray("\xC3", 1)}, {QStringLiteral("B.md"), QByteArray("\xC3", 1)}}))),
            NotionImportError::invalidText(QStringLiteral("A.md")).description());
  // Here the only file is passed over without an issue, so the general message is all that is left
  // to report.
  EXPECT_EQ(errorOf(parse(extracted({{QStringLiteral("index.html"), "<p>x</p>"}}))),
            QStringLiteral("No readable pages were found in this export."));
}

TEST_F(NotionPageConversion, CancellationEndsTheRun) {
  const std::vector<NotionImportFile> files = extracted({{QStringLiteral("A.md"), "a"}, {QStringLiteral("B.md"), "b"}});
  int polls = 0;
  // The first poll lets the run go on and the second stops it, so cancellation arrives when work
  // is under way. The result is an error marked as a cancellation, not a plan with the pages made
  // so far.
  const auto outcome =
      NotionImporter::parse(files, batch(), kBatch, QStringLiteral("E"), {}, [&] { return ++polls > 1; });
  ASSERT_FALSE(outcome);
  EXPECT_TRUE(outcome.error().isCancellation());
}

} // namespace
