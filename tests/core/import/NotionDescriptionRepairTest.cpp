// Repair of earlier imports: which thoughts the scan offers (library tests,
// then the kept batch's report and page file), and what applying candidates
// removes, keeps and marks.
#include "core/import/NotionDescriptionRepair.h"

#include "core/import/NotionIdentity.h"
#include "core/import/NotionImportReport.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace velmora;

namespace {

// The id doubles as the folder name under originals(). The scan wants a UUID here: a thought whose
// batch id is "../x" is not offered.
const QString kRepairBatch = QStringLiteral("0E984725-C51C-4BF4-9960-E1C80E27ABA0");
// The description holds a space and a line break, which together count as empty. "Hello" in the
// body is the text imported() gives the second block.
const QByteArray kEmptyDescriptionPage =
    "<html><head><title>T</title></head><body><article class=\"page sans\"><header>"
    "<h1 class=\"page-title\">T</h1><p class=\"page-description\"> <br></p></header>"
    "<div class=\"page-body\"><p>Hello</p></div></article></body></html>";
const QByteArray kDescribedPage =
    "<html><body><article><header><h1 class=\"page-title\">T</h1><p class=\"page-description\">About</p>"
    "</header></article></body></html>";

// Pads the index with zeros to 32 hexadecimal digits, so page 1 is 31 zeros and a 1.
QString repairPageID(int index) {
  return QStringLiteral("%1").arg(index, 32, 16, QLatin1Char('0'));
}
// Derived from the page id alone, so a test can name the removed block without having kept the
// thought.
QString firstBlockID(const QString& page) {
  return NotionIdentity::stableID(QStringLiteral("block:") + page + ":0");
}

// QFile does not create folders, so the parents are made first. A failed ASSERT leaves this helper
// but not the test that called it. The file is closed when it goes out of scope, before a scan can
// read it.
void writeFile(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

// Every test gets a new fixture with an empty library, an empty report and a temporary folder that
// is deleted with it. The members are public because the case tables hold lambdas that take a
// Repair&, and a derived test class cannot reach protected members through a reference to its
// base.
class Repair : public ::testing::Test {
public:
  QString originals() const { return dir.path(); }
  QString batchFolder(const QString& batch = kRepairBatch) const { return dir.filePath(batch); }

  // Stores a page file in the batch and lists it in the batch's report.
  QString store(const QString& path, const QByteArray& bytes, std::optional<std::int64_t> recorded = std::nullopt,
                std::optional<QString> storedName = std::nullopt) {
    // The name defaults to the digest of the bytes and the size to their real count. Both can be
    // overridden, so a test can record 20,000,001 bytes for a page that is really tiny.
    const QString name = storedName.value_or(NotionIdentity::hash(bytes));
    writeFile(batchFolder() + "/files/" + name, bytes);
    report.files.push_back({path, name, recorded.value_or(bytes.size())});
    writeReport();
    return name;
  }
  // The whole report is written again after each stored file, so several pages end up in one
  // report. The id is set here because tests that loop over cases reset the report to an empty
  // value.
  void writeReport() {
    report.id = kRepairBatch;
    writeFile(batchFolder() + "/Import report.json", *encodeImportReport(report));
  }

  // An imported thought of page `index` whose first block is the fresh empty paragraph.
  Thought imported(int index, const QString& path, const QString& fingerprint, std::optional<int> version = 1) {
    const QString page = repairPageID(index);
    Thought thought;
    thought.id = NotionIdentity::stableID(QStringLiteral("page:") + page);
    thought.title = QStringLiteral("Page %1").arg(index);
    // The fingerprint ties the thought to what was stored: for a plain page it is the stored
    // file's name, for a page joined with a database a digest over both names. A version of 1, 0
    // or none marks an import the repair has not handled; 2 marks a handled one.
    thought.importedSource =
        ImportedSource{QStringLiteral("notion"), page, std::nullopt, path, fingerprint, kRepairBatch, version};
    const QString first = firstBlockID(page);
    const QString second = QStringLiteral("second-%1").arg(index);
    library.blocks.set(first, Block::make(first, BlockKind::paragraph, QString()));
    library.blocks.set(second, Block::make(second, BlockKind::paragraph, QStringLiteral("Hello")));
    thought.blocks = {first, second};
    // The positions repeat the order of thought.blocks, so they have to be renumbered when the
    // first block is removed.
    library.blockLocations->set(first, {thought.id, 0});
    library.blockLocations->set(second, {thought.id, 1});
    library.thoughts.set(thought.id, thought);
    // This is a copy, so a change to it reaches the library only after another set().
    return thought;
  }
  // A page stored and its thought made, in one go.
  QString importedPage(int index, const QByteArray& bytes = kEmptyDescriptionPage, const QString& path = QString()) {
    const QString at = path.isEmpty() ? QStringLiteral("Export/Page %1.html").arg(index) : path;
    const QString name = store(at, bytes);
    imported(index, at, name);
    return NotionIdentity::stableID(QStringLiteral("page:") + repairPageID(index));
  }

  // Returns a set because the tests compare which thoughts are offered, not their order. On the
  // way each candidate is checked to name the thought's present first block and to carry its
  // present import source, the two things applying() depends on later.
  std::set<QString> scanned() {
    std::set<QString> ids;
    for (const auto& candidate : NotionImportRepair::candidates(library, originals())) {
      EXPECT_EQ(candidate.blockID, library.thoughts.find(candidate.thoughtID)->blocks.front());
      EXPECT_EQ(candidate.source, library.thoughts.find(candidate.thoughtID)->importedSource);
      ids.insert(candidate.thoughtID);
    }
    return ids;
  }

  // Changes a copy and stores it back under the same id. The thought must exist, since the result
  // of find() is used directly.
  void edit(const QString& thoughtID, const std::function<void(Thought&)>& change) {
    Thought thought = *library.thoughts.find(thoughtID);
    change(thought);
    library.thoughts.set(thoughtID, thought);
  }
  // Needs a thought that still lists a block: front() of an empty list is undefined.
  void editFirstBlock(const QString& thoughtID, const std::function<void(Block&)>& change) {
    const QString id = library.thoughts.find(thoughtID)->blocks.front();
    Block block = *library.blocks.find(id);
    change(block);
    library.blocks.set(id, block);
  }

  QTemporaryDir dir;
  NotionImportManifest report;
  Collection library;
};

// Versions 1, 0 and none all count as old, and the ending .HTML is accepted like .html. The four
// pages have the same bytes and so share one stored file, which the report lists under four paths.
TEST_F(Repair, TheScanOffersOldImportsOfHtmlPagesThatBeginEmpty) {
  const QString found = importedPage(1);
  const QString capital = importedPage(2, kEmptyDescriptionPage, QStringLiteral("Export/Capital.HTML"));
  const QString absent = importedPage(3);
  edit(absent, [](Thought& t) { t.importedSource->conversionVersion.reset(); });
  const QString zero = importedPage(4);
  edit(zero, [](Thought& t) { t.importedSource->conversionVersion = 0; });
  EXPECT_EQ(scanned(), (std::set<QString>{found, capital, absent, zero}));
}

// Each case begins with a page that is shown to be offered and then changes one thing, so an empty
// scan can be put down to that change.
TEST_F(Repair, TheScanPassesOverWhatTheLibraryRulesOut) {
  struct Case {
    const char* name;
    std::function<void(Repair&, const QString&)> change;
  };
  const std::vector<Case> cases{
      {"handled already",
       [](Repair& r, const QString& id) { r.edit(id, [](Thought& t) { t.importedSource->conversionVersion = 2; }); }},
      {"another provider",
       [](Repair& r, const QString& id) { r.edit(id, [](Thought& t) { t.importedSource->provider = "other"; }); }},
      {"not imported", [](Repair& r, const QString& id) { r.edit(id, [](Thought& t) { t.importedSource.reset(); }); }},
      {"in the Trash", [](Repair& r, const QString& id) { r.edit(id, [](Thought& t) { t.trashed = Timestamp{1}; }); }},
      {"a Markdown page",
       [](Repair& r, const QString& id) {
         r.edit(id, [](Thought& t) { t.importedSource->originalPath = "Export/Page.md"; });
       }},
      {"a batch id that is no UUID",
       [](Repair& r, const QString& id) { r.edit(id, [](Thought& t) { t.importedSource->batchID = "../x"; }); }},
      {"no blocks", [](Repair& r, const QString& id) { r.edit(id, [](Thought& t) { t.blocks.clear(); }); }},
      {"another first block",
       [](Repair& r, const QString& id) { r.edit(id, [](Thought& t) { std::swap(t.blocks[0], t.blocks[1]); }); }},
      {"text", [](Repair& r, const QString& id) { r.editFirstBlock(id, [](Block& b) { b.text = " "; }); }},
      {"a heading",
       [](Repair& r, const QString& id) { r.editFirstBlock(id, [](Block& b) { b.kind = BlockKind::heading1; }); }},
      {"an indent", [](Repair& r, const QString& id) { r.editFirstBlock(id, [](Block& b) { b.indent = 1; }); }},
      {"a mark",
       [](Repair& r, const QString& id) { r.editFirstBlock(id, [](Block& b) { b.marks.push_back(TextMark{}); }); }},
      {"in the block trash",
       [](Repair& r, const QString& id) {
         // The block keeps its place in the thought and in the library's blocks, so the entry in
         // trashBlocks is the one sign that it was deleted.
         r.library.trashBlocks.set(r.library.thoughts.find(id)->blocks[0], Timestamp{1});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    library = {};
    // The report is cleared along with the library, or importedPage() would list the same path
    // once more in every round.
    report = {};
    const QString id = importedPage(1);
    ASSERT_EQ(scanned(), (std::set<QString>{id}));
    c.change(*this, id);
    EXPECT_TRUE(scanned().empty());
  }
}

TEST_F(Repair, TheScanReadsTheKeptPageAndTrustsOnlyItsDigest) {
  struct Case {
    const char* name;
    std::function<QString(Repair&)> make; // the thought it makes
    bool offered;
  };
  // The bytes are captured by value, because the temporaries passed in are gone by the time the
  // case runs.
  auto withPage = [](const QByteArray& bytes) { return [bytes](Repair& r) { return r.importedPage(1, bytes); }; };
  // An encoder is stateful and writes the byte-order mark at the start of its output, so each one
  // encodes a single page.
  QStringEncoder utf16le(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
  QStringEncoder utf16be(QStringConverter::Utf16BE, QStringConverter::Flag::WriteBom);
  const QString page = QString::fromUtf8(kEmptyDescriptionPage);
  // The bytes FF FE 41 begin like little-endian UTF-16, but an odd count cannot be UTF-16 and FF
  // does not occur in UTF-8, so the page cannot be decoded and is not offered.
  const std::vector<Case> cases{
      {"a page with a description", withPage(kDescribedPage), false},
      {"a page saved with a UTF-8 byte-order mark", withPage("\xEF\xBB\xBF" + kEmptyDescriptionPage), true},
      {"UTF-16 little-endian with its mark", withPage(utf16le.encode(page)), true},
      {"UTF-16 big-endian with its mark", withPage(utf16be.encode(page)), true},
      {"neither UTF-8 nor even", withPage("\xFF\xFE\x41"), false},
      {"the recorded size at the limit",
       [](Repair& r) {
         // The limit is judged by the size in the report: 20,000,000 is still accepted and
         // 20,000,001 is not, although the stored file is the same small page in both cases.
         const QString name = r.store("Export/P.html", kEmptyDescriptionPage, 20'000'000);
         return r.imported(1, "Export/P.html", name).id;
       },
       true},
      {"the recorded size past the limit",
       [](Repair& r) {
         const QString name = r.store("Export/P.html", kEmptyDescriptionPage, 20'000'001);
         return r.imported(1, "Export/P.html", name).id;
       },
       false},
      {"a stored name in capitals",
       [](Repair& r) {
         // Report, file name and fingerprint all agree on the capitals, so the spelling is the one
         // difference from a page that is offered.
         const QString upper = NotionIdentity::hash(kEmptyDescriptionPage).toUpper();
         r.store("Export/P.html", kEmptyDescriptionPage, std::nullopt, upper);
         return r.imported(1, "Export/P.html", upper).id;
       },
       false},
      {"a page file edited after the import",
       [](Repair& r) {
         const QString id = r.importedPage(1);
         // The added space leaves the description empty, but the bytes no longer have the digest
         // the file is named after.
         writeFile(r.batchFolder() + "/files/" + NotionIdentity::hash(kEmptyDescriptionPage),
                   kEmptyDescriptionPage + " ");
         return id;
       },
       false},
      {"a missing page file",
       [](Repair& r) {
         const QString id = r.importedPage(1);
         QFile::remove(r.batchFolder() + "/files/" + NotionIdentity::hash(kEmptyDescriptionPage));
         return id;
       },
       false},
      {"a path the report does not list",
       [](Repair& r) {
         const QString name = r.store("Export/P.html", kEmptyDescriptionPage);
         // The fingerprint matches a file in the report and only the path differs, so a matching
         // digest alone is not enough.
         return r.imported(1, "Export/Other.html", name).id;
       },
       false},
      {"a missing report",
       [](Repair& r) {
         const QString id = r.importedPage(1);
         QFile::remove(r.batchFolder() + "/Import report.json");
         return id;
       },
       false},
      {"a damaged report",
       [](Repair& r) {
         const QString id = r.importedPage(1);
         // This is well-formed JSON in which "files" is a number, so the failure comes from
         // reading the report's structure and not from the JSON syntax.
         writeFile(r.batchFolder() + "/Import report.json", "{\"files\": 3}");
         return id;
       },
       false},
      {"a fingerprint that matches nothing",
       [](Repair& r) {
         r.store("Export/P.html", kEmptyDescriptionPage);
         return r.imported(1, "Export/P.html", QString(64, QLatin1Char('0'))).id;
       },
       false},
      {"a page joined with its database",
       [](Repair& r) {
         const QString stored = r.store("Export/P.html", kEmptyDescriptionPage);
         const QString csv = r.store("Export/P " + repairPageID(1) + ".csv", "a,b\n");
         // The fingerprint is the digest of the two stored names with a colon between them, page
         // first. To confirm it, the scan needs the CSV from the report; its path is the page's
         // path without the ending, then a space and the page id.
         return r.imported(1, "Export/P.html", NotionIdentity::hash((stored + ":" + csv).toUtf8())).id;
       },
       true},
      {"joined with the database of another page",
       [](Repair& r) {
         const QString stored = r.store("Export/P.html", kEmptyDescriptionPage);
         const QString csv = r.store("Export/P " + repairPageID(2) + ".csv", "a,b\n");
         // The digest is formed just as in the case before, but the CSV's path carries the id of
         // page 2, so it is not taken as the database of page 1.
         return r.imported(1, "Export/P.html", NotionIdentity::hash((stored + ":" + csv).toUtf8())).id;
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    library = {};
    report = {};
    // The cases store different files and damage them in different ways, so whatever an earlier
    // case left in the batch folder must go first.
    QDir(batchFolder()).removeRecursively();
    const QString id = c.make(*this);
    EXPECT_EQ(scanned(), c.offered ? std::set<QString>{id} : std::set<QString>{});
  }
}

TEST_F(Repair, AFailedReportSkipsItsWholeBatchAndTheRestGoesOn) {
  const QString first = importedPage(1);
  const QString second = importedPage(2);
  // A well-formed UUID, so the thought gets past the check of the batch id and is dropped because
  // no report exists under that folder.
  const QString elsewhere = QStringLiteral("6F9619FF-8B86-4011-B42D-00C04FC964FF");
  // A thought of a batch that was never kept.
  Thought moved = imported(3, "Export/Page 3.html", NotionIdentity::hash(kEmptyDescriptionPage));
  moved.importedSource->batchID = elsewhere;
  // Takes the place of the thought that imported() has already put into the library under the same
  // id.
  library.thoughts.set(moved.id, moved);
  EXPECT_EQ(scanned(), (std::set<QString>{first, second}));
}

TEST_F(Repair, ACancelledScanReturnsWhatItFound) {
  importedPage(1);
  importedPage(2);
  EXPECT_TRUE(NotionImportRepair::candidates(library, originals(), [] { return true; }).empty());
  int asked = 0;
  // The first question is answered with no and the second with yes, so one of the two pages gets
  // through. The test compares the count and leaves open which page it was.
  const auto found = NotionImportRepair::candidates(library, originals(), [&] { return ++asked > 1; });
  EXPECT_EQ(found.size(), 1u);
}

// ---- applying ----

TEST_F(Repair, ApplyingRemovesTheBlockAndMarksTheThoughtInBothResults) {
  const QString id = importedPage(1);
  const QString other = importedPage(2);
  // The thought now lists the empty block, "second-1" and "third", but "third" gets no entry in
  // the location index. It is still expected at position 1 afterwards, so applying() has to number
  // the remaining blocks afresh; moving existing entries down by one would miss it.
  edit(id, [](Thought& t) { t.blocks.push_back("third"); });
  library.blocks.set("third", Block::make("third", BlockKind::paragraph, "More"));
  const auto candidates = NotionImportRepair::candidates(library, originals());
  ASSERT_EQ(candidates.size(), 2u);

  const Collection before = library;
  const NotionImportRepair::Result result = NotionImportRepair::applying(candidates, library);
  EXPECT_EQ(library, before) << "the library given is not changed";
  EXPECT_EQ(result.removed, 2);
  const Thought& repaired = *result.collection.thoughts.find(id);
  EXPECT_EQ(repaired.blocks, (std::vector<QString>{"second-1", "third"}));
  EXPECT_EQ(repaired.importedSource->conversionVersion, 2);
  EXPECT_FALSE(result.collection.blocks.contains(firstBlockID(repairPageID(1))));
  EXPECT_FALSE(result.collection.trashBlocks.contains(firstBlockID(repairPageID(1)))) << "deleted, not trashed";
  // "second-1" moves from position 1 to 0 once the empty block is gone.
  const auto& locations = *result.collection.blockLocations;
  EXPECT_FALSE(locations.contains(firstBlockID(repairPageID(1))));
  EXPECT_EQ(*locations.find("second-1"), (BlockLocation{id, 0}));
  EXPECT_EQ(*locations.find("third"), (BlockLocation{id, 1}));

  // The baseline differs from the library only in the versions.
  Collection expected = library;
  // In the baseline both thoughts have version 2 but still hold their empty block. Going back to
  // it therefore brings the blocks back without making the thoughts candidates for the next scan.
  for (const QString& thought : {id, other}) {
    Thought marked = *library.thoughts.find(thought);
    marked.importedSource->conversionVersion = 2;
    expected.thoughts.set(thought, marked);
  }
  EXPECT_EQ(result.undoBaseline, expected);

  // A library without the location index keeps none.
  library.blockLocations.reset();
  EXPECT_FALSE(NotionImportRepair::applying(candidates, library).collection.blockLocations.has_value());
}

TEST_F(Repair, ApplyingKeepsBlocksSomethingElseUses) {
  struct Case {
    const char* name;
    std::function<void(Collection&, const QString& thought, const QString& block)> use;
    bool handled; // the version raised (the block is kept either way)
  };
  // Puts one workspace, filled in by the caller, into the library. The cases capture this helper
  // by reference, which works because it lives as long as they do.
  auto workspace = [](Collection& target, std::function<void(Workspace&)> shape) {
    Workspace w;
    w.id = "W";
    shape(w);
    target.workspaces.set(w.id, w);
  };
  const std::vector<Case> cases{
      {"a card on a canvas",
       [&](Collection& l, const QString&, const QString& b) {
         workspace(l, [&](Workspace& w) { w.cards.push_back(Card{ContentRef::block(b)}); });
       },
       false},
      {"the centre of a trashed workspace",
       [&](Collection& l, const QString&, const QString& b) {
         // A workspace in the Trash still counts as a use, so its centre keeps the block.
         workspace(l, [&](Workspace& w) {
           w.center = ContentRef::block(b);
           w.trashed = Timestamp{1};
         });
       },
       false},
      {"an end of a connection",
       [](Collection& l, const QString&, const QString& b) {
         // One end is enough: the other end is a thought that has nothing to do with the import.
         Connection c{ContentRef::thought("X"), ContentRef::block(b)};
         l.connections.set(c.id(), c);
       },
       false},
      {"listed by a second thought",
       [](Collection& l, const QString&, const QString& b) {
         // Two thoughts now list the same block, and deleting it for one would leave the other
         // with an id that finds nothing.
         Thought t;
         t.id = "OTHER";
         t.blocks = {b};
         l.thoughts.set(t.id, t);
       },
       false},
      {"declined on a canvas (does not count)",
       [&](Collection& l, const QString&, const QString& b) {
         workspace(l, [&](Workspace& w) { w.declined.insert(ContentRef::block(b)); });
       },
       true},
      {"a card of the whole thought (does not count)",
       [&](Collection& l, const QString& t, const QString&) {
         // The card refers to the thought and not to the block, so the block can go.
         workspace(l, [&](Workspace& w) { w.cards.push_back(Card{ContentRef::thought(t)}); });
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    library = {};
    report = {};
    const QString id = importedPage(1);
    // The candidates are taken before the use is added, so it is applying() that has to notice it.
    const auto candidates = NotionImportRepair::candidates(library, originals());
    ASSERT_EQ(candidates.size(), 1u);
    c.use(library, id, candidates[0].blockID);
    const NotionImportRepair::Result result = NotionImportRepair::applying(candidates, library);
    // A handled candidate loses its block and goes to version 2. Otherwise the count is 0, the
    // version stays 1 and the collection equals the input, so the thought is not marked as done.
    EXPECT_EQ(result.removed, c.handled ? 1 : 0);
    EXPECT_EQ(result.collection.thoughts.find(id)->importedSource->conversionVersion, c.handled ? 2 : 1);
    if (!c.handled) {
      EXPECT_EQ(result.collection, library);
    }
  }
}

TEST_F(Repair, ApplyingChecksEachCandidateAgainstTheLibraryAsItIsNow) {
  const QString id = importedPage(1);
  const auto candidates = NotionImportRepair::candidates(library, originals());
  ASSERT_EQ(candidates.size(), 1u);

  EXPECT_EQ(NotionImportRepair::applying({}, library).collection, library);
  EXPECT_EQ(NotionImportRepair::applying({}, library).removed, 0);

  struct Case {
    const char* name;
    std::function<void(Repair&)> change;
  };
  // The candidates were found before any of these changes, so each case hands applying() a stale
  // one. It has to compare the import source, the first block and the trashed state with the
  // library again, and cope with an id that finds no thought.
  for (const Case& c : std::vector<Case>{
           {"the provenance changed",
            [&](Repair& r) { r.edit(id, [](Thought& t) { t.importedSource->fingerprint = "x"; }); }},
           {"the first block was typed into",
            [&](Repair& r) { r.editFirstBlock(id, [](Block& b) { b.text = "Now"; }); }},
           {"the thought went to the Trash",
            [&](Repair& r) { r.edit(id, [](Thought& t) { t.trashed = Timestamp{2}; }); }},
           {"the thought is gone", [&](Repair& r) { r.library.thoughts.remove(id); }},
       }) {
    SCOPED_TRACE(c.name);
    Repair& self = *this;
    // Put back at the end of each round, so the changes do not add up from case to case.
    const Collection kept = library;
    c.change(self);
    const Collection changed = library;
    const NotionImportRepair::Result result = NotionImportRepair::applying(candidates, changed);
    EXPECT_EQ(result.collection, changed);
    // A stale candidate is skipped entirely: the baseline does not get a raised version either.
    EXPECT_EQ(result.undoBaseline, changed);
    library = kept;
  }

  // A thought whose only block is the empty one keeps it, handled.
  edit(id, [](Thought& t) { t.blocks.resize(1); });
  // Removing the block would leave the thought with none, so it stays and the count is 0. The
  // version still goes to 2, and with nothing removed the baseline and the result are the same.
  const NotionImportRepair::Result only = NotionImportRepair::applying(candidates, library);
  EXPECT_EQ(only.removed, 0);
  EXPECT_EQ(only.collection.thoughts.find(id)->blocks.size(), 1u);
  EXPECT_EQ(only.collection.thoughts.find(id)->importedSource->conversionVersion, 2);
  EXPECT_EQ(only.undoBaseline, only.collection);
}

} // namespace
