// Random edits of long tables through the live editor, each compared with a
// plain grid of cells given the same edits: keys typed, broken and deleted
// in cells (at joints between the table's parts and at its first and last
// cells among them), undo and redo, text pasted into a cell, rows and
// columns inserted, moved and deleted, and cells changed by the library
// from outside. After every step the library holds the grid, the editor's
// text reads as the library's blocks, and the editor's positions read as a
// fresh reading of its document does; at the end the saved library holds it.
#include "ClipboardTestSupport.h"
#include "LiveEditorTestSupport.h"

#include "Velmora/editor/TableCommands.h"
#include "Velmora/editor/document/BlockTypography.h"
#include "Velmora/editor/document/DocumentEditorText.h"
#include "Velmora/editor/document/EditorValueReading.h"
#include "Velmora/editor/document/MemoryEditorText.h"
#include "Velmora/editor/document/TableParts.h"
#include "Velmora/store/Transactions.h"

#include "core/history/EntryComputation.h"
#include "core/model/ContentSize.h"

#include <gtest/gtest.h>

#include <QTextTable>

#include <QMouseEvent>
#include <QPointer>
#include <QTextCursor>

#include <random>

namespace velmora::testing {
namespace {

using Grid = std::vector<std::vector<QString>>;

Grid lettered(int rows, int columns) {
  Grid grid(static_cast<std::size_t>(rows));
  for (int row = 0; row < rows; ++row)
    for (int column = 0; column < columns; ++column)
      grid[std::size_t(row)].push_back(QStringLiteral("r%1c%2").arg(row).arg(column));
  return grid;
}

std::size_t cellCount(const Grid& grid) {
  return grid.empty() ? 0 : grid.size() * grid.front().size();
}

// The plain table: a grid with its own undo and redo, one step an edit that
// changes it.
struct OracleTable {
  Grid cells;
  std::vector<Grid> undo;
  std::vector<Grid> redo;

  // Returns whether the edit changed the grid (and so made a step).
  bool edit(const std::function<void(Grid&)>& change) {
    Grid next = cells;
    change(next);
    if (next == cells) return false;
    undo.push_back(std::move(cells));
    cells = std::move(next);
    redo.clear();
    return true;
  }
  void undoStep() {
    if (undo.empty()) return;
    redo.push_back(std::move(cells));
    cells = std::move(undo.back());
    undo.pop_back();
  }
  void redoStep() {
    if (redo.empty()) return;
    undo.push_back(std::move(cells));
    cells = std::move(redo.back());
    redo.pop_back();
  }
};

Block table(const QString& id, Grid cells) {
  return Block::make(id, BlockKind::table, QString(), {}, false, 0, std::move(cells));
}

// The library holds the grid between the two paragraphs, the editor's list
// is the library's, its text decodes afresh to the same blocks, and its
// positions are those of a fresh reading of the document.
void expectAgreement(LiveEditor& live, const Grid& grid, const std::string& step) {
  const std::vector<Block> stored = live.stored();
  ASSERT_EQ(stored.size(), 3u) << step;
  EXPECT_EQ(stored[0].text, QStringLiteral("intro")) << step;
  EXPECT_EQ(stored[2].text, QStringLiteral("end")) << step;
  ASSERT_EQ(stored[1].kind, BlockKind::table) << step;
  ASSERT_EQ(stored[1].cells.size(), grid.size()) << step;
  for (std::size_t row = 0; row < grid.size(); ++row)
    ASSERT_EQ(stored[1].cells[row], grid[row]) << step << ": row " << row;
  ASSERT_EQ(live.coordinator().lastBlocks(), stored) << step;

  const DocumentEditorText& text = live.view()->editorText();
  MemoryEditorText copy(text.attributedText({0, text.length()}));
  CountingIdentifiers ids;
  const std::vector<Block> decoded = BlockTypography::decode(copy, text.trailingAttributes(), std::ref(ids));
  ASSERT_EQ(decoded.size(), stored.size()) << step;
  for (std::size_t i = 0; i < stored.size(); ++i) {
    ASSERT_EQ(decoded[i].cells.size(), stored[i].cells.size()) << step << ": block " << i;
    for (std::size_t row = 0; row < stored[i].cells.size(); ++row)
      ASSERT_EQ(decoded[i].cells[row], stored[i].cells[row]) << step << ": the text's row " << row;
    ASSERT_EQ(decoded[i].cellMarks, stored[i].cellMarks) << step << ": block " << i;
    ASSERT_EQ(decoded[i], stored[i]) << step << ": block " << i;
  }

  // Every part a grid of the table's columns, the parts together its rows,
  // and each cell shown where its paragraphs say it stands.
  const int columns = tableColumnCount(stored[1]);
  int partRows = 0;
  for (QTextFrame* frame : live.view()->document()->rootFrame()->childFrames())
    if (auto* part = qobject_cast<QTextTable*>(frame)) {
      ASSERT_EQ(part->columns(), columns) << step << ": the part from row " << partRows;
      for (int row = 0; row < part->rows(); ++row)
        for (int column = 0; column < columns; ++column) {
          const QTextTableCell cell = part->cellAt(row, column);
          const EditorAttributes at = text.attributes(text.textPosition(cell.firstPosition()));
          ASSERT_EQ(EditorValueReading::integer(at, EditorKey::tableRow), partRows + row)
              << step << ": the cell shown in row " << partRows + row << ", column " << column;
          ASSERT_EQ(EditorValueReading::integer(at, EditorKey::tableColumn), column)
              << step << ": the cell shown in row " << partRows + row << ", column " << column;
        }
      partRows += part->rows();
    }
  ASSERT_EQ(partRows, static_cast<int>(grid.size())) << step;

  const DocumentEditorText fresh(live.view()->document());
  ASSERT_EQ(fresh.length(), text.length()) << step;
  for (qsizetype at = 0; at < text.length(); at = text.paragraphRange(at).end())
    ASSERT_EQ(text.documentPosition(at), fresh.documentPosition(at)) << step << ": paragraph at " << at;
}

struct Shape {
  int rows;
  int columns;
  int steps;
};

class LongTableEdits : public ::testing::TestWithParam<Shape> {};

TEST_P(LongTableEdits, AgreeWithAPlainGridAfterEveryStep) {
  const Shape shape = GetParam();
  std::mt19937 random(static_cast<unsigned>(shape.rows * 31 + shape.columns));
  const auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };

  OracleTable oracle{lettered(shape.rows, shape.columns), {}, {}};
  LiveEditor live({paragraph("P", "intro"), table("T", oracle.cells), paragraph("Z", "end")});
  live.open();
  BlockEditorCoordinator& editor = live.coordinator();
  expectAgreement(live, oracle.cells, "opened");

  const int rowsPerPart = std::max(1, kCellsPerTextTable / shape.columns);
  const auto rows = [&] { return static_cast<int>(oracle.cells.size()); };
  const auto columns = [&] { return static_cast<int>(oracle.cells.front().size()); };
  // Rows at joints, the first and the last, and any other, alike often.
  const auto pickRow = [&] {
    switch (pick(0, 3)) {
    case 0: {
      const int joint = rowsPerPart * pick(1, std::max(1, rows() / rowsPerPart));
      return std::clamp(joint - pick(0, 1), 0, rows() - 1);
    }
    case 1: return pick(0, 1) == 0 ? 0 : rows() - 1;
    default: return pick(0, rows() - 1);
    }
  };
  // A caret in a cell at an offset into its text: its start, its end or between.
  struct Caret {
    int row, column, offset;
  };
  const auto placeCaret = [&] {
    const int row = pickRow();
    const int column = pick(0, 2) == 0 ? (pick(0, 1) == 0 ? 0 : columns() - 1) : pick(0, columns() - 1);
    const int size = static_cast<int>(oracle.cells[std::size_t(row)][std::size_t(column)].size());
    const int offset = pick(0, 2) == 0 ? 0 : pick(0, 1) == 0 ? size : pick(0, size);
    TableCommands::selectTableCell(editor, "T", row, column);
    live.caretAt(editor.selectedRange().location + offset);
    return Caret{row, column, offset};
  };
  const auto cellOf = [](Grid& grid, const Caret& caret) -> QString& {
    return grid[std::size_t(caret.row)][std::size_t(caret.column)];
  };
  const bool mayGrow = [&] { return cellCount(oracle.cells) + 2 * std::size_t(shape.columns) <= 5000; }();

  for (int step = 0; step < shape.steps; ++step) {
    std::string done;
    switch (pick(0, 12)) {
    case 0:
    case 1: {
      const Caret caret = placeCaret();
      const QString letter(QChar(u'k' + pick(0, 5)));
      keyClicks(live.view(), letter);
      oracle.edit([&](Grid& grid) { cellOf(grid, caret).insert(caret.offset, letter); });
      done = "typed";
      break;
    }
    case 2: {
      const Caret caret = placeCaret();
      keyClick(live.view(), Qt::Key_Return);
      oracle.edit([&](Grid& grid) { cellOf(grid, caret).insert(caret.offset, QChar(0x2028)); });
      done = "Return";
      break;
    }
    case 3: {
      const Caret caret = placeCaret();
      keyClick(live.view(), Qt::Key_Backspace);
      oracle.edit([&](Grid& grid) {
        if (caret.offset > 0) cellOf(grid, caret).remove(caret.offset - 1, 1);
      });
      done = "Backspace";
      break;
    }
    case 4: {
      const Caret caret = placeCaret();
      keyClick(live.view(), Qt::Key_Delete);
      oracle.edit([&](Grid& grid) {
        QString& cell = cellOf(grid, caret);
        if (caret.offset < cell.size()) cell.remove(caret.offset, 1);
      });
      done = "Delete";
      break;
    }
    case 5:
    case 6: {
      const bool redo = pick(0, 2) == 0;
      if (redo) {
        live.store->transactions().redo();
        oracle.redoStep();
      } else {
        live.store->transactions().undo();
        oracle.undoStep();
      }
      live.settle();
      done = redo ? "redo" : "undo";
      break;
    }
    case 7: {
      const Caret caret = placeCaret();
      offer({{"text/plain", QByteArrayLiteral("pasted")}});
      pasteCommand(live);
      oracle.edit([&](Grid& grid) { cellOf(grid, caret).insert(caret.offset, QStringLiteral("pasted")); });
      done = "pasted";
      break;
    }
    case 8: {
      // A row inserted, moved or deleted.
      const int at = pickRow();
      const int kind = mayGrow ? pick(0, 2) : pick(1, 2);
      if (kind == 0) {
        TableCommands::insertTableRow(editor, "T", at, TableCell{at, 0});
        oracle.edit([&](Grid& grid) { grid.insert(grid.begin() + at, std::vector<QString>(std::size_t(columns()))); });
      } else if (kind == 1 && rows() > 1) {
        const int to = pickRow();
        TableCommands::moveTableRow(editor, "T", at, to, TableCell{to, 0});
        oracle.edit([&](Grid& grid) {
          std::vector<QString> moved = grid[std::size_t(at)];
          grid.erase(grid.begin() + at);
          grid.insert(grid.begin() + to, std::move(moved));
        });
      } else if (rows() > 1) {
        TableCommands::deleteTableRow(editor, "T", at, TableCell{std::max(0, at - 1), 0});
        oracle.edit([&](Grid& grid) { grid.erase(grid.begin() + at); });
      }
      done = "row command";
      break;
    }
    case 9: {
      // A column inserted, moved or deleted.
      const int at = pick(0, columns() - 1);
      const bool grows = mayGrow && columns() < 12 && cellCount(oracle.cells) + oracle.cells.size() <= 5000;
      const int kind = grows ? pick(0, 2) : pick(1, 2);
      if (kind == 0) {
        TableCommands::insertTableColumn(editor, "T", at, TableCell{0, at});
        oracle.edit([&](Grid& grid) {
          for (auto& row : grid) row.insert(row.begin() + at, QString());
        });
      } else if (kind == 1 && columns() > 1) {
        const int to = pick(0, columns() - 1);
        TableCommands::moveTableColumn(editor, "T", at, to, TableCell{0, to});
        oracle.edit([&](Grid& grid) {
          for (auto& row : grid) {
            QString moved = row[std::size_t(at)];
            row.erase(row.begin() + at);
            row.insert(row.begin() + to, std::move(moved));
          }
        });
      } else if (columns() > 1) {
        TableCommands::deleteTableColumn(editor, "T", at, TableCell{0, std::max(0, at - 1)});
        oracle.edit([&](Grid& grid) {
          for (auto& row : grid) row.erase(row.begin() + at);
        });
      }
      done = "column command";
      break;
    }
    case 10: {
      // A grid of cells pasted at a cell, growing the table where it reaches
      // past it (a column added writes every part again).
      const Caret caret = placeCaret();
      const int height = pick(1, 2);
      const int width = pick(1, 3);
      std::vector<std::vector<QString>> pasted(static_cast<std::size_t>(height),
                                               std::vector<QString>(static_cast<std::size_t>(width)));
      for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c)
          pasted[std::size_t(r)][std::size_t(c)] = QStringLiteral("p%1.%2.%3").arg(step).arg(r).arg(c);
      const int grownRows = std::max(rows(), caret.row + height);
      const int grownColumns = std::max(columns(), caret.column + width);
      if (grownRows * grownColumns > 5000) break;
      ASSERT_TRUE(TableCommands::pasteCells(editor, pasted)) << step;
      oracle.edit([&](Grid& grid) {
        grid.resize(std::size_t(grownRows));
        for (auto& row : grid) row.resize(std::size_t(grownColumns));
        for (int r = 0; r < height; ++r)
          for (int c = 0; c < width; ++c)
            grid[std::size_t(caret.row + r)][std::size_t(caret.column + c)] = pasted[std::size_t(r)][std::size_t(c)];
      });
      done = "cells pasted";
      break;
    }
    default: {
      // A cell changed by the library, as a change from another computer is.
      const int row = pickRow();
      const int column = pick(0, columns() - 1);
      const QString text = QStringLiteral("from elsewhere %1").arg(step);
      Archive next = live.store->archive();
      Block changed = *next.collection.blocks.find(QStringLiteral("T"));
      changed.cells.edit()[std::size_t(row)][std::size_t(column)] = text;
      next.collection.blocks.set(QStringLiteral("T"), changed);
      const HistoryEntry entry =
          historyEntryBetween(live.store->archive().collection, next.collection, QStringLiteral("Edit text"),
                              std::nullopt, live.library.clock.now());
      live.store->transactions().commit(std::move(next), entry);
      live.settle();
      oracle.edit([&](Grid& grid) { grid[std::size_t(row)][std::size_t(column)] = text; });
      done = "changed by the library";
    }
    }
    // Each step its own undo step: none merges with the one before.
    live.library.clock.advance(5);
    const std::string name = "step " + std::to_string(step) + " (" + done + ")";
    expectAgreement(live, oracle.cells, name);
    if (::testing::Test::HasFatalFailure()) return;
  }

  ASSERT_TRUE(await(live.store->saving().finishPendingSave()));
  const Archive saved = live.library.readBack();
  const Block* savedTable = saved.collection.blocks.find(QStringLiteral("T"));
  ASSERT_TRUE(savedTable);
  EXPECT_EQ(savedTable->cells, oracle.cells);
}

// The caret at the end of a cell's text.
void caretAtEndOf(LiveEditor& live, int row, int column) {
  TableCommands::selectTableCell(live.coordinator(), "T", row, column);
  live.caretAt(live.coordinator().selectedRange().end());
}

// The text tables of a long table's parts, top to bottom.
std::vector<QPointer<QTextTable>> partsOf(LiveEditor& live) {
  std::vector<QPointer<QTextTable>> parts;
  for (QTextFrame* frame : live.view()->document()->rootFrame()->childFrames())
    if (auto* part = qobject_cast<QTextTable*>(frame)) parts.emplace_back(part);
  return parts;
}

// A row inserted or deleted above the first row moves every later row: the
// parts below the first keep their text tables (Qt lays nothing of them out
// again), and every cell still reads and shows where it stands. Typing in a
// moved part and rows added inside one keep it so.
TEST(LongTableEdits, RowsMovedAboveAPartLeaveItAsItWas) {
  Grid expected = lettered(1500, 3);
  LiveEditor live({paragraph("P", "intro"), table("T", expected), paragraph("Z", "end")});
  live.open();
  BlockEditorCoordinator& editor = live.coordinator();
  // The first command renders the table at the editor's width.
  TableCommands::insertTableRow(editor, "T", 1499, TableCell{1499, 0});
  live.settle();
  live.store->transactions().undo();
  live.settle();
  expectAgreement(live, expected, "opened");

  const std::vector<QPointer<QTextTable>> before = partsOf(live);
  ASSERT_GT(before.size(), 20u);
  const auto laterPartsKept = [&] {
    return std::all_of(before.begin() + 1, before.end(),
                       [](const QPointer<QTextTable>& part) { return !part.isNull(); });
  };
  TableCommands::insertTableRow(editor, "T", 0, TableCell{0, 0});
  live.settle();
  expected.insert(expected.begin(), {QString(), QString(), QString()});
  expectAgreement(live, expected, "a row inserted above the first");
  EXPECT_TRUE(laterPartsKept());

  caretAtEndOf(live, 700, 1);
  keyClicks(live.view(), "Q");
  expected[700][1] += u'Q';
  live.library.clock.advance(5);
  expectAgreement(live, expected, "typed in a moved part");
  TableCommands::insertTableRow(editor, "T", 900, TableCell{900, 0});
  live.settle();
  expected.insert(expected.begin() + 900, {QString(), QString(), QString()});
  expectAgreement(live, expected, "a row inserted inside a moved part");

  TableCommands::deleteTableRow(editor, "T", 0, TableCell{0, 0});
  live.settle();
  expected.erase(expected.begin());
  expectAgreement(live, expected, "the first row deleted");
  for (int undone = 0; undone < 3; ++undone) live.store->transactions().undo();
  live.settle();
  expected = lettered(1500, 3);
  expected.insert(expected.begin(), {QString(), QString(), QString()});
  expectAgreement(live, expected, "three undone");
  live.store->transactions().undo();
  live.settle();
  expectAgreement(live, lettered(1500, 3), "all undone");
}

// A letter typed and undone in a long table, then another typed; a paste
// into a cell undone: every cell stays where it was, in the library and in
// the editor's text.
TEST(LongTableEdits, TypingAfterAnUndoKeepsEveryOtherCell) {
  const Grid cells = lettered(1500, 3);
  LiveEditor live({paragraph("P", "intro"), table("T", cells), paragraph("Z", "end")});
  live.open();
  Grid expected = cells;

  caretAtEndOf(live, 6, 2);
  keyClicks(live.view(), "R");
  live.library.clock.advance(5);
  live.store->transactions().undo();
  live.settle();
  caretAtEndOf(live, 6, 2);
  keyClicks(live.view(), "S");
  expected[6][2] += u'S';
  live.library.clock.advance(5);
  expectAgreement(live, expected, "typed, undone, typed");

  caretAtEndOf(live, 66, 1);
  offer({{"text/plain", QByteArrayLiteral("a66 b66!")}});
  pasteCommand(live);
  live.library.clock.advance(5);
  expectAgreement(
      live,
      [&] {
        Grid pasted = expected;
        pasted[66][1] += QStringLiteral("a66 b66!");
        return pasted;
      }(),
      "pasted");
  live.store->transactions().undo();
  live.settle();
  caretAtEndOf(live, 132, 0);
  keyClicks(live.view(), "T");
  expected[132][0] += u'T';
  expectAgreement(live, expected, "paste undone, typed");
}

// A selection from the paragraph above a table into one of its cells takes
// the whole table, long or short (as Qt takes one text table): a key typed
// over it, Delete or Cut leave the paragraph joined with the one after the
// table, never rows without cells.
TEST(LongTableEdits, ASelectionFromAboveIntoACellTakesTheWholeTable) {
  const std::vector<std::pair<const char*, std::function<void(LiveEditor&)>>> edits = {
      {"typed", [](LiveEditor& live) { keyClicks(live.view(), "Z"); }},
      {"Delete", [](LiveEditor& live) { keyClick(live.view(), Qt::Key_Delete); }},
      {"Cut", [](LiveEditor& live) { live.view()->perform(EditorCommand::cut); }},
  };
  for (const int rows : {4, 150}) {
    for (const auto& [name, edit] : edits) {
      SCOPED_TRACE(std::string(name) + " over " + std::to_string(rows) + " rows");
      LiveEditor live({paragraph("P", "Intro"), table("T", lettered(rows, 3)), paragraph("Z", "end")});
      live.open();
      TableCommands::selectTableCell(live.coordinator(), "T", 3, 1);
      const qsizetype cell = live.coordinator().selectedRange().location;
      live.caretAt(5);
      QTextCursor inCell(live.view()->document());
      inCell.setPosition(live.view()->editorText().documentPosition(cell + 1));
      const QPoint target = live.view()->cursorRect(inCell).center();
      sendMouseButton(live.view()->viewport(), QEvent::MouseButtonPress, target, Qt::LeftButton, Qt::ShiftModifier);
      sendMouseButton(live.view()->viewport(), QEvent::MouseButtonRelease, target, Qt::NoButton, Qt::ShiftModifier);
      edit(live);
      live.settle();
      const std::vector<Block> stored = live.stored();
      ASSERT_EQ(stored.size(), 1u) << ::testing::PrintToString(stored);
      EXPECT_EQ(stored[0].text,
                std::string(name) == "typed" ? QStringLiteral("IntroZend") : QStringLiteral("Introend"));
      EXPECT_EQ(live.coordinator().lastBlocks(), stored);
    }
  }
}

// Tables whose parts break at different rows: 66 rows of three cells, 200
// of one, 20 of ten, and the largest a thought shows, of one column.
INSTANTIATE_TEST_SUITE_P(Shapes, LongTableEdits,
                         ::testing::Values(Shape{1500, 3, 40}, Shape{250, 1, 80}, Shape{70, 10, 60},
                                           Shape{5000, 1, 25}),
                         [](const ::testing::TestParamInfo<Shape>& shape) {
                           return std::to_string(shape.param.rows) + "x" + std::to_string(shape.param.columns);
                         });

} // namespace
} // namespace velmora::testing
