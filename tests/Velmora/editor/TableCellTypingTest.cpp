// Typing in a long table as in a paragraph: a key in a cell reads that cell,
// files the cell as its undo step and saves the cell's step, whatever the
// table's size; and the steps so filed undo and redo exactly as steps of the
// whole table would.
#include "BlockActionTestSupport.h"

#include "Velmora/editor/TableCommands.h"

#include "core/foundation/JsonCoding.h"
#include "core/history/EntryApplication.h"
#include "core/history/EntryComputation.h"
#include "core/storage/HistoryRowCache.h"
#include "core/storage/LibraryDatabase.h"

#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace velmora::testing {
namespace {

Block table(const QString& id, int rows, int columns) {
  std::vector<std::vector<QString>> cells;
  for (int row = 0; row < rows; ++row) {
    cells.emplace_back();
    for (int column = 0; column < columns; ++column)
      cells.back().push_back(QStringLiteral("r%1c%2").arg(row).arg(column));
  }
  return Block::make(id, BlockKind::table, QString(), {}, false, 0, std::move(cells));
}

const Block& storedTable(const LiveEditor& live) {
  return *live.store->archive().collection.blocks.find(QStringLiteral("T"));
}

// The caret at the end of the cell.
void caretInCell(LiveEditor& live, int row, int column) {
  TableCommands::selectTableCell(live.coordinator(), "T", row, column);
  live.caretAt(live.coordinator().selectedRange().end());
}

// What one key typed in a cell did, and what the save after it wrote.
struct KeyWork {
  qsizetype decodedCells = 0;
  qsizetype stepBytes = 0;
  qsizetype historyRowBytes = 0;
  std::int64_t recordsWritten = 0;
  std::size_t entriesEncoded = 0;
  std::int64_t bytesWrittenBesideTheTable = 0;

  friend bool operator==(const KeyWork&, const KeyWork&) = default;
};

std::ostream& operator<<(std::ostream& out, const KeyWork& work) {
  return out << "cells decoded " << work.decodedCells << ", step " << work.stepBytes << " B, history row "
             << work.historyRowBytes << " B, records written " << work.recordsWritten << ", entries encoded "
             << work.entriesEncoded << ", bytes beside the table's row " << work.bytesWrittenBesideTheTable;
}

// 60 steps typed first (each in a cell of its own, seconds apart), then one
// key in row 99's first cell (the small table's last), counted.
KeyWork workOfAKey(int rows, int columns) {
  LiveEditor live({paragraph("P", "intro"), table("T", rows, columns), paragraph("Z", "end")});
  live.open();
  for (int step = 0; step < 60; ++step) {
    caretInCell(live, step % rows, 1);
    keyClicks(live.view(), "k");
    live.library.clock.advance(2);
  }
  live.settle();
  EXPECT_EQ(live.steps(), 60u);

  QTemporaryDir folder;
  auto database = LibraryDatabase::open(folder.filePath(QStringLiteral("library.sqlite")), true);
  EXPECT_TRUE(database);
  EXPECT_TRUE((*database)->write(live.store->archive()));
  const std::int64_t rowsBefore = (*database)->rowsChanged();

  caretInCell(live, 99, 0);
  keyClicks(live.view(), "x");
  live.settle();
  KeyWork work;
  work.decodedCells = live.coordinator().decodedCellsOfLastChange();
  EXPECT_EQ(storedTable(live).cells[99][0], QStringLiteral("r99c0x"));
  work.stepBytes = encodeJson(live.newestStep())->size();
  work.historyRowBytes = HistoryRowCache().row(live.thought.id(), *live.history())->size();
  EXPECT_TRUE((*database)->write(live.store->archive()));
  work.recordsWritten = (*database)->rowsChanged() - rowsBefore;
  work.entriesEncoded = (*database)->lastWriteEncodedEntries();
  work.bytesWrittenBesideTheTable = (*database)->lastWriteBytes() - encodeJson(storedTable(live))->size();
  return work;
}

TEST(TableCellTyping, AKeyInACellCostsTheSameAt200And5000Cells) {
  const KeyWork small = workOfAKey(100, 2);
  const KeyWork large = workOfAKey(2500, 2);
  EXPECT_EQ(small.decodedCells, 1);
  EXPECT_EQ(small.entriesEncoded, 1u);
  EXPECT_LT(small.stepBytes, 1000) << small;
  EXPECT_EQ(small, large) << "200 cells: " << small << "\n5,000 cells: " << large;
}

// The oracle: the same steps as whole-table changes, recorded and traversed
// by the same rules.
class WholeTableSteps {
public:
  explicit WholeTableSteps(Collection library) : library_(std::move(library)) {}

  void recorded(const Collection& now, const HistoryEntry& newest) {
    HistoryEntry entry = historyEntryBetween(library_, now, newest.label, newest.coalescingKey, newest.time);
    history_.record(std::move(entry));
    library_ = now;
  }
  void traversed(Traversal direction) {
    auto& from = direction == Traversal::undo ? history_.undo : history_.redo;
    auto& to = direction == Traversal::undo ? history_.redo : history_.undo;
    ASSERT_FALSE(from.empty());
    HistoryEntry entry = std::move(from.back());
    from.pop_back();
    std::optional<Collection> next = applyHistoryEntry(entry, library_, direction);
    ASSERT_TRUE(next);
    library_ = std::move(*next);
    to.push_back(std::move(entry));
  }
  const Block& table() const { return *library_.blocks.find(QStringLiteral("T")); }
  std::size_t undoSteps() const { return history_.undo.size(); }

private:
  Collection library_;
  History history_;
};

// Random keys in random cells of tables whose parts break at different rows,
// with undo and redo between them and pauses that do or don't merge steps:
// after each, the stored table is what the oracle's whole-table steps give,
// the editor shows it, and the stored steps read back as they were written.
TEST(TableCellTyping, RetypedCellStepsUndoAndRedoAsWholeTableStepsDo) {
  struct Shape {
    int rows;
    int columns;
  };
  for (const Shape shape : {Shape{250, 1}, Shape{70, 10}, Shape{150, 3}}) {
    QRandomGenerator random(static_cast<quint32>(shape.rows * 31 + shape.columns));
    LiveEditor live({paragraph("P", "intro"), table("T", shape.rows, shape.columns), paragraph("Z", "end")});
    live.open();
    WholeTableSteps oracle(live.store->archive().collection);
    const auto check = [&](int step) {
      live.settle();
      ASSERT_EQ(storedTable(live), oracle.table()) << shape.rows << "x" << shape.columns << " step " << step;
      ASSERT_EQ(live.coordinator().lastBlocks()[1], storedTable(live)) << "step " << step;
      const History& history = *live.history();
      ASSERT_EQ(decodeJson<History>(*encodeJson(history)), history) << "step " << step;
    };
    for (int step = 0; step < 60; ++step) {
      const quint32 action = random.bounded(10u);
      if (action < 6 || live.steps() == 0) {
        caretInCell(live, int(random.bounded(quint32(shape.rows))), int(random.bounded(quint32(shape.columns))));
        const std::size_t before = live.steps();
        const auto redoBefore = live.history() ? live.history()->redo.size() : 0;
        if (action == 5)
          keyClick(live.view(), Qt::Key_Backspace);
        else
          keyClicks(live.view(), QString(QChar(u'a' + char16_t(random.bounded(26u)))));
        live.settle();
        if (live.history() && (live.steps() != before || live.history()->redo.size() != redoBefore ||
                               !(storedTable(live) == oracle.table())))
          oracle.recorded(live.store->archive().collection, live.newestStep());
        live.library.clock.advance(random.bounded(2u) ? 0.3 : 2.0);
      } else if (action < 8) {
        if (live.steps() == 0) continue;
        live.store->transactions().undo();
        oracle.traversed(Traversal::undo);
      } else {
        if (!live.history() || live.history()->redo.empty()) continue;
        live.store->transactions().redo();
        oracle.traversed(Traversal::redo);
      }
      check(step);
      ASSERT_EQ(live.steps(), oracle.undoSteps()) << "step " << step;
    }
    // The typed steps were filed as cells.
    ASSERT_GT(live.steps(), 0u);
    EXPECT_TRUE(live.newestStep().blocks.empty() || !live.newestStep().cells.empty());
  }
}

} // namespace
} // namespace velmora::testing
