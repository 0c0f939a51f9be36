// The store's repair of earlier imports on a temporary library holding an
// old-style import (conversion version 1, an empty description as first
// block) and its kept batch: what one run commits, and that it waits for
// edits, compositions and saves instead of losing anything.
#include "../store/StoreTestSupport.h"
#include "tests/support/QuietNeighbours.h"

#include "Velmora/import/DescriptionRepair.h"
#include "Velmora/import/KeptBatches.h"

#include "core/import/ImportFiles.h"
#include "core/import/NotionIdentity.h"
#include "core/import/NotionImportReport.h"

#include <QDir>
#include <QFile>

namespace velmora::testing {
namespace {

const QString kBatch = QStringLiteral("0E984725-C51C-4BF4-9960-E1C80E27ABA0");
const QString kPage = QStringLiteral("0123456789abcdef0123456789abcdef");
const QByteArray kPageFile =
    "<html><body><article><header><h1 class=\"page-title\">Old</h1><p class=\"page-description\"></p>"
    "</header><div class=\"page-body\"><p>Kept words</p></div></article></body></html>";

// Both ids are derived from the page id. The block id also carries a position: ":0" marks the
// first block of the page, which is the empty description here.
const QString kThought = NotionIdentity::stableID(QStringLiteral("page:") + kPage);
const QString kEmpty = NotionIdentity::stableID(QStringLiteral("block:") + kPage + QStringLiteral(":0"));

// Pumps the event loop for at most ten seconds, so a task that never ends fails the test instead
// of hanging it. The condition is asked once more on return, so it must tolerate repeated calls.
bool waitUntil(const std::function<bool()>& done) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  return done();
}

// Reports a composition in progress from the start; a test ends it by clearing the flag, and
// nothing is signalled when that happens.
class ComposingEditor final : public QuietEditor {
public:
  bool composing() const override { return marked; }
  bool marked = true;
};

// SetUp writes the kept batch to disk but builds the library only in memory. A test can therefore
// still change the archive or the capture before open() writes the library and starts the store.
class DescriptionRepair : public ::testing::Test {
protected:
  void SetUp() override {
    // The neighbours keep a plain pointer to the repair, so it has to be set before the store
    // opens and cleared again before the fixture's members are destroyed.
    library.neighbours.setNotionImport(&repair);
    // The hash of the page's bytes ties three places together: the file name in the batch, the
    // manifest entry and the thought's import source. Changing the page text changes all three.
    const QString storedName = NotionIdentity::hash(kPageFile);
    const QString batch = QDir(keptBatches::folderBeside(library.databasePath())).filePath(kBatch);
    ASSERT_TRUE(ImportFiles::makeFolders(batch + "/files", 0700).has_value());
    ASSERT_TRUE(ImportFiles::writeAtomically(batch + "/files/" + storedName, kPageFile, 0600).has_value());
    NotionImportManifest report;
    report.id = kBatch;
    report.files.push_back({QStringLiteral("Export/Old.html"), storedName, kPageFile.size()});
    ASSERT_TRUE(
        ImportFiles::writeAtomically(batch + "/" + kImportReportName, *encodeImportReport(report), 0600).has_value());

    stored.collection = libraryWithThoughts({"Other"}, library.clock.now());
    // With a ledger the opened library needs no save, so the first capture is the repair's.
    stored.activity = ActivityLedger{ActivityPolicy::fresh(library.clock.now(), true), std::nullopt, {}};
    Thought old;
    old.id = kThought;
    old.title = QStringLiteral("Old");
    old.blocks = {kEmpty, QStringLiteral("WORDS")};
    // The trailing 1 is the conversion version that makes this thought due for repair; a repaired
    // or already handled thought carries 2.
    old.importedSource = ImportedSource{
        QStringLiteral("notion"), kPage, std::nullopt, QStringLiteral("Export/Old.html"), storedName, kBatch, 1};
    stored.collection.thoughts.set(old.id, old);
    stored.collection.blocks.set(kEmpty, Block::make(kEmpty, BlockKind::paragraph, QString()));
    stored.collection.blocks.set(QStringLiteral("WORDS"), Block::make(QStringLiteral("WORDS"), BlockKind::paragraph,
                                                                      QStringLiteral("Kept words")));
    // Locations must mirror the order in the thought's block list: the empty block at 0, the words
    // at 1. Once the first is removed, the words must move to 0.
    stored.collection.blockLocations->set(kEmpty, {kThought, 0});
    stored.collection.blockLocations->set(QStringLiteral("WORDS"), {kThought, 1});
    // A step waiting to be redone, which a repair step cancels.
    History other;
    HistoryEntry redo;
    redo.label = QStringLiteral("Edit text");
    redo.time = library.clock.now();
    redo.thoughts.push_back({QStringLiteral("x"), std::nullopt, std::nullopt});
    other.redo.push_back(redo);
    // The redo step sits in the library scope while the repair records its own step in the
    // lifecycle scope, so the test can see that redo is cleared across scopes.
    stored.history.set(undoScopes::library, other);
  }

  // The store closes while the repair is still registered and alive; only then is the pointer
  // dropped.
  void TearDown() override {
    library.close();
    library.neighbours.setNotionImport(nullptr);
  }

  // Writes the prepared archive over whatever is on disk, so changes to it count only when made
  // before this call.
  AppStore& open() {
    library.writeLibrary(stored);
    AppStore& store = library.open();
    return store;
  }

  // Asks for all three effects together: the block gone from the thought, gone from the
  // collection, and version 2. The version alone would not do, since it stays 2 after an undo that
  // brings the block back.
  static bool repaired(const Collection& library) {
    const Thought* thought = library.thoughts.find(kThought);
    return thought && thought->blocks == std::vector<QString>{QStringLiteral("WORDS")} &&
           !library.blocks.contains(kEmpty) && thought->importedSource->conversionVersion == 2;
  }

  QString safetyCopy() const {
    return QDir(keptBatches::folderBeside(library.databasePath())).filePath(keptBatches::kBeforeRepair);
  }

  // Runs the event loop and the retry timers until the task ends.
  bool finish() {
    // Each pass moves the retry clock on by one full delay, so a commit that was put off is tried
    // again without real waiting.
    return waitUntil([&] {
      if (repair.running()) library.delays.advance(NotionDescriptionRepair::kRetryDelay);
      return !repair.running();
    });
  }

  // Must be declared before the repair, which is built from its disk and delays and is destroyed
  // before it.
  TemporaryLibrary library;
  // Made with the first disk: the tests that reopen the library start no
  // task on the second.
  NotionDescriptionRepair repair{library.disk(), library.delays};
  Archive stored;
};

TEST_F(DescriptionRepair, OpeningRemovesTheEmptyDescriptionAsOneStep) {
  AppStore& store = open();
  ASSERT_TRUE(repair.running());
  ASSERT_TRUE(finish());
  EXPECT_TRUE(repaired(store.archive().collection));
  EXPECT_EQ(*store.archive().collection.blockLocations->find(QStringLiteral("WORDS")), (BlockLocation{kThought, 0}));

  // One run leaves exactly one undo step, however many parts of the collection it touched.
  const History* lifecycle = store.archive().history.find(undoScopes::lifecycle);
  ASSERT_NE(lifecycle, nullptr);
  ASSERT_EQ(lifecycle->undo.size(), 1u);
  EXPECT_EQ(lifecycle->undo.back().label, QStringLiteral("Remove empty Notion descriptions"));
  EXPECT_TRUE(store.archive().history.find(undoScopes::library)->redo.empty());
  // The task counts as ended only after its result is saved, so the file can be read back right
  // away.
  EXPECT_FALSE(store.saving().needsSave());
  EXPECT_TRUE(library.neighbours.logged("intelligence.prepare names"));

  // The library as it was went to the safety copy; the file holds the repair.
  const auto before = LibraryDisk::readJSON(safetyCopy());
  ASSERT_TRUE(before.has_value());
  EXPECT_EQ(before->collection, stored.collection);
  EXPECT_TRUE(repaired(library.readBack().collection));

  // Undo brings the block back and the thought stays handled.
  store.transactions().undo();
  const Thought& undone = *store.archive().collection.thoughts.find(kThought);
  EXPECT_EQ(undone.blocks, (std::vector<QString>{kEmpty, QStringLiteral("WORDS")}));
  EXPECT_EQ(undone.importedSource->conversionVersion, 2);

  // Nothing left to do at the next opening.
  library.restart();
  EXPECT_FALSE(repair.running());
}

TEST_F(DescriptionRepair, TheSafetyCopyIsWrittenOnceEver) {
  // The folder already exists because SetUp made the batch inside it. The text is deliberately not
  // a library, so any rewrite of the copy would show.
  QFile earlier(safetyCopy());
  ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
  earlier.write("from an earlier repair");
  earlier.close();
  AppStore& store = open();
  ASSERT_TRUE(finish());
  EXPECT_TRUE(repaired(store.archive().collection));
  QFile kept(safetyCopy());
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), QByteArray("from an earlier repair"));
}

TEST_F(DescriptionRepair, AnEditDuringTheComputationSurvives) {
  // The computation's sync capture waits at a gate while the user types.
  auto gate = std::make_shared<Gate>();
  library.neighbours.capture->gate = gate;
  AppStore& store = open();
  ASSERT_TRUE(gate->awaitReached());
  ASSERT_EQ(store.saving().phase(), SavePipeline::Phase::idle) << "the gate holds the repair, not a save";
  const QString other = thoughtTitled(store.archive().collection, "Other");
  commitBlockText(store, firstBlockOf(store.archive().collection, other), "Typed meanwhile");
  // Later captures must not stop at this gate, so it is detached before it opens; the local
  // pointer keeps it alive for the waiting one.
  library.neighbours.capture->gate.reset();
  gate->open();

  ASSERT_TRUE(finish());
  EXPECT_TRUE(repaired(store.archive().collection));
  EXPECT_EQ(store.archive().collection.blocks.find(firstBlockOf(store.archive().collection, other))->text,
            QStringLiteral("Typed meanwhile"));
  // The edit must survive on disk too, not just in memory: a repair committed from the state it
  // captured earlier would have overwritten it.
  const Collection onDisk = library.readBack().collection;
  EXPECT_TRUE(repaired(onDisk));
  EXPECT_EQ(onDisk.blocks.find(firstBlockOf(onDisk, other))->text, QStringLiteral("Typed meanwhile"));
}

TEST_F(DescriptionRepair, ACompositionDelaysTheCommit) {
  ComposingEditor editor;
  // Registered before the scan returns: the task runs on after creation.
  library.neighbours.capture->gate = std::make_shared<Gate>();
  auto gate = library.neighbours.capture->gate;
  AppStore& store = open();
  store.editors().add(&editor);
  ASSERT_TRUE(gate->awaitReached());
  library.neighbours.capture->gate.reset();
  gate->open();

  // Gives the commit five retry delays in which to go wrong. Events are drained on both sides of
  // the advance, so that pending work can schedule its timer and a fired timer can run.
  for (int round = 0; round < 5; ++round) {
    drainEvents();
    library.delays.advance(NotionDescriptionRepair::kRetryDelay);
    drainEvents();
  }
  EXPECT_TRUE(repair.running());
  EXPECT_FALSE(repaired(store.archive().collection));
  editor.marked = false;
  ASSERT_TRUE(finish());
  EXPECT_TRUE(repaired(store.archive().collection));
  // The editor is local to this test, while the store stays open until TearDown and must not keep
  // a pointer to it.
  store.editors().remove(&editor);
}

TEST_F(DescriptionRepair, AFailureSaysSoAndKeepsTheLibrary) {
  library.neighbours.capture->fail = true;
  AppStore& store = open();
  // A failed capture ends the task instead of scheduling another try, so this wait succeeds even
  // though nothing was repaired.
  ASSERT_TRUE(finish());
  library.neighbours.capture->fail = false;
  EXPECT_FALSE(repaired(store.archive().collection));
  EXPECT_EQ(store.archive().collection.thoughts.find(kThought)->blocks.size(), 2u);
  EXPECT_EQ(store.interface().notice,
            QStringLiteral("Couldn’t finish cleaning up the Notion import. Your writing was kept. The cleanup will "
                           "retry when Velmora reopens."));
  // An existing copy is never replaced, so a run that fails this early must not leave one behind.
  EXPECT_FALSE(QFileInfo::exists(safetyCopy()));
}

TEST_F(DescriptionRepair, NothingRunsWithoutWorkOrOnAReadOnlyLibrary) {
  Thought handled = *stored.collection.thoughts.find(kThought);
  // The empty block stays in place and only the version changes, which shows that the version
  // decides whether there is work.
  handled.importedSource->conversionVersion = 2;
  stored.collection.thoughts.set(kThought, handled);
  open();
  EXPECT_FALSE(repair.running());

  library.close();
  library.writeDamagedLibrary();
  AppStore& store = library.open();
  ASSERT_TRUE(store.readOnly());
  EXPECT_FALSE(repair.running());
}

} // namespace
} // namespace velmora::testing
