// A long table selects as a short one does: the same gesture (Shift and the
// arrow keys, a Shift+click, a drag) made across a joint between the long
// table's parts and across the same rows of a short table (one text table)
// selects the same text, copies the same blocks, and Backspace or a letter
// typed over it leaves the same rows.
#include "ClipboardTestSupport.h"
#include "LiveEditorTestSupport.h"

#include "Velmora/editor/TableCommands.h"
#include "Velmora/editor/document/TableParts.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QMimeData>
#include <QMouseEvent>
#include <QTextCursor>

#include <array>
#include <random>

namespace velmora::testing {
namespace {

using Grid = std::vector<std::vector<QString>>;

// Rows `first` .. `first + rows - 1`, each cell naming its row and column.
Grid namedRows(int first, int rows, int columns) {
  Grid grid;
  for (int row = first; row < first + rows; ++row) {
    std::vector<QString> cells;
    for (int column = 0; column < columns; ++column) cells.push_back(QStringLiteral("r%1c%2").arg(row).arg(column));
    grid.push_back(std::move(cells));
  }
  return grid;
}

Block tableOfRows(const QString& id, Grid cells) {
  return Block::make(id, BlockKind::table, QString(), {}, false, 0, std::move(cells));
}

// One editor over a table of `rows` named from `first`; cells are found by
// the row they name.
struct TableEditor {
  // Cells past the last column are the last column's.
  TableEditor(int firstRow, int rows, int columnCount)
      : first(firstRow),
        columns(columnCount),
        live({paragraph("P", "intro"), tableOfRows("T", namedRows(firstRow, rows, columnCount)),
              paragraph("Z", "end")}) {
    live.open();
  }
  // The editor text range of a named row's cell.
  TextRange cell(int row, int column) {
    TableCommands::selectTableCell(live.coordinator(), "T", row - first, std::min(column, columns - 1));
    return live.coordinator().selectedRange();
  }
  void caretAtEnd(int row, int column) { live.caretAt(cell(row, column).end()); }
  // Where on the viewport the middle of a named row's cell's text stands
  // (the caret left where it is). Each cell is one paragraph.
  QPoint pointOf(int row, int column) {
    const EditorText& text = live.view()->editorText();
    qsizetype at = live.coordinator().range(QStringLiteral("T"))->location;
    const int cellIndex = (row - first) * columns + std::min(column, columns - 1);
    for (int skipped = 0; skipped < cellIndex; ++skipped) at = text.paragraphRange(at).end();
    QTextCursor cursor(live.view()->document());
    cursor.setPosition(live.view()->editorText().documentPosition(at + 1));
    return live.view()->cursorRect(cursor).center();
  }
  QString selectedText() const { return live.view()->editorText().text(live.coordinator().selectedRange()); }
  // The table's rows that name rows `from` .. `to`.
  Grid rowsNamed(int from, int to) const {
    const std::vector<Block> stored = live.stored();
    const Block& saved = *std::ranges::find(stored, BlockKind::table, &Block::kind);
    Grid rows;
    for (int row = from; row <= to; ++row) rows.push_back(saved.cells[std::size_t(row - first)]);
    return rows;
  }

  int first;
  int columns;
  LiveEditor live;
};

struct Gesture {
  const char* name;
  // Makes a selection around row `at` (the row just above a joint of the
  // long table).
  std::function<void(TableEditor&, int at)> select;
};

// Parts of 66 rows of three cells, and of 200 rows of one (a table of two
// parts, the second shorter).
class LongTableSelection : public ::testing::TestWithParam<std::pair<int, int>> {};

TEST_P(LongTableSelection, AGestureAcrossAJointSelectsAsInAShortTable) {
  const auto [rows, columns] = GetParam();
  const int perPart = kCellsPerTextTable / columns;
  const int at = perPart - 2; // the long table's parts meet between rows at + 1 and at + 2
  const auto shiftKey = [](TableEditor& editor, Qt::Key key, int times) {
    for (int i = 0; i < times; ++i) keyClick(editor.live.view(), key, {}, Qt::ShiftModifier);
  };
  const std::vector<Gesture> gestures = {
      {"Shift+Down 3 times",
       [&](TableEditor& editor, int row) {
         editor.caretAtEnd(row, 1);
         shiftKey(editor, Qt::Key_Down, 3);
       }},
      {"Shift+Up 2 times from below the joint",
       [&](TableEditor& editor, int row) {
         editor.caretAtEnd(row + 2, 1);
         shiftKey(editor, Qt::Key_Up, 2);
       }},
      {"Shift+Down 3 times, Shift+Up once",
       [&](TableEditor& editor, int row) {
         editor.caretAtEnd(row, 0);
         shiftKey(editor, Qt::Key_Down, 3);
         shiftKey(editor, Qt::Key_Up, 1);
       }},
      {"Shift+click three rows up",
       [&](TableEditor& editor, int row) {
         editor.caretAtEnd(row + 3, 1);
         const QPoint target = editor.pointOf(row, 0);
         sendMouseButton(editor.live.view()->viewport(), QEvent::MouseButtonPress, target, Qt::LeftButton,
                         Qt::ShiftModifier);
         sendMouseButton(editor.live.view()->viewport(), QEvent::MouseButtonRelease, target, Qt::NoButton,
                         Qt::ShiftModifier);
       }},
      {"Shift+click three rows down",
       [&](TableEditor& editor, int row) {
         editor.caretAtEnd(row, 1);
         const QPoint target = editor.pointOf(row + 3, 2);
         sendMouseButton(editor.live.view()->viewport(), QEvent::MouseButtonPress, target, Qt::LeftButton,
                         Qt::ShiftModifier);
         sendMouseButton(editor.live.view()->viewport(), QEvent::MouseButtonRelease, target, Qt::NoButton,
                         Qt::ShiftModifier);
       }},
      {"a drag three rows down",
       [&](TableEditor& editor, int row) {
         editor.caretAtEnd(row, 1);
         const QPoint target = editor.pointOf(row + 3, 0);
         const QPoint start = editor.pointOf(row, 1);
         QWidget* viewport = editor.live.view()->viewport();
         sendMouseButton(viewport, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::NoModifier);
         sendMouseButton(viewport, QEvent::MouseMove, (start + target) / 2, Qt::LeftButton, Qt::NoModifier);
         sendMouseButton(viewport, QEvent::MouseMove, target, Qt::LeftButton, Qt::NoModifier);
         sendMouseButton(viewport, QEvent::MouseButtonRelease, target, Qt::NoButton, Qt::NoModifier);
       }},
  };
  const std::vector<std::pair<const char*, std::function<void(TableEditor&)>>> edits = {
      {"Backspace", [](TableEditor& editor) { keyClick(editor.live.view(), Qt::Key_Backspace); }},
      {"a letter", [](TableEditor& editor) { keyClicks(editor.live.view(), "Z"); }},
      {"Cut", [](TableEditor& editor) { editor.live.view()->perform(EditorCommand::cut); }},
  };
  for (const Gesture& gesture : gestures) {
    for (const auto& [editName, edit] : edits) {
      SCOPED_TRACE(std::string(gesture.name) + ", then " + editName);
      // The long table in parts, and a short one (one text table) holding
      // the same rows around the joint.
      TableEditor longTable(0, rows, columns);
      TableEditor shortTable(at - 4, 12, columns);
      ASSERT_GT(longTable.live.view()->document()->rootFrame()->childFrames().size(), 1);
      gesture.select(longTable, at);
      gesture.select(shortTable, at);
      ASSERT_FALSE(shortTable.selectedText().isEmpty());
      EXPECT_EQ(longTable.selectedText(), shortTable.selectedText());
      const auto copied = [](TableEditor& editor) {
        editor.live.view()->perform(EditorCommand::copy);
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        return std::pair(data->text(), data->html());
      };
      EXPECT_EQ(copied(longTable), copied(shortTable));
      edit(longTable);
      edit(shortTable);
      longTable.live.settle();
      shortTable.live.settle();
      EXPECT_EQ(longTable.rowsNamed(at - 4, at + 7), shortTable.rowsNamed(at - 4, at + 7));
      // Undone, the rows and the selection come back alike.
      for (TableEditor* editor : {&longTable, &shortTable}) {
        editor->live.store->transactions().undo();
        editor->live.settle();
      }
      EXPECT_EQ(longTable.rowsNamed(at - 4, at + 7), shortTable.rowsNamed(at - 4, at + 7));
      EXPECT_EQ(longTable.selectedText(), shortTable.selectedText()) << "the selection the undo brings back";
      for (TableEditor* editor : {&longTable, &shortTable}) {
        editor->live.store->transactions().redo();
        editor->live.settle();
      }
      const std::vector<Block> stored = longTable.live.stored();
      EXPECT_EQ(std::ranges::find(stored, BlockKind::table, &Block::kind)->cells.size(), std::size_t(rows))
          << "the long table keeps its rows";
    }
  }
}

// Random gestures and edits around a joint, the same on a long table and on
// a short one holding the rows around it: after every step both select the
// same text, copy the same clipboard and keep the same rows; undo and redo
// come in between. The gestures stay within the short table's rows.
TEST_P(LongTableSelection, ARandomWalkAroundAJointMatchesAShortTable) {
  const auto [rows, columns] = GetParam();
  const int at = kCellsPerTextTable / columns - 2;
  for (const unsigned seed : {1u, 2u, 3u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    const auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    TableEditor longTable(0, rows, columns);
    TableEditor shortTable(at - 4, 12, columns);
    const auto both = [&](const std::function<void(TableEditor&)>& gesture) {
      gesture(longTable);
      gesture(shortTable);
      longTable.live.settle();
      shortTable.live.settle();
    };
    // A copy of nothing leaves the clipboard as it was: emptied first.
    const auto copied = [](TableEditor& editor) {
      QGuiApplication::clipboard()->clear();
      editor.live.view()->perform(EditorCommand::copy);
      const QMimeData* data = QGuiApplication::clipboard()->mimeData();
      return data ? std::pair(data->text(), data->html()) : std::pair(QString(), QString());
    };
    std::string steps;
    for (int step = 0; step < 24; ++step) {
      // A caret in a cell two rows inside the short table's ends, then a
      // selection made from it by keys or a Shift+click.
      const int row = pick(at - 2, at + 5);
      const int column = pick(0, columns - 1);
      const bool atEnd = pick(0, 1) == 1;
      both([&](TableEditor& editor) {
        const TextRange cell = editor.cell(row, column);
        editor.live.caretAt(atEnd ? cell.end() : cell.location);
      });
      steps += "caret in r" + std::to_string(row) + "c" + std::to_string(column) + (atEnd ? " at its end" : "");
      switch (pick(0, 2)) {
      case 0: {
        // Sideways once: a second step sideways, once a selection spans
        // cells, moves a cell at a time in a short table and a character
        // here (docs/departures.md).
        const Qt::Key key = std::array{Qt::Key_Up, Qt::Key_Down, Qt::Key_Left, Qt::Key_Right}[std::size_t(pick(0, 3))];
        const int times = key == Qt::Key_Up || key == Qt::Key_Down ? pick(1, 2) : 1;
        both([&](TableEditor& editor) {
          for (int i = 0; i < times; ++i) keyClick(editor.live.view(), key, {}, Qt::ShiftModifier);
        });
        steps += ", Shift+key " + std::to_string(int(key)) + " x" + std::to_string(times);
        break;
      }
      case 1: {
        const int toRow = pick(at - 2, at + 5);
        const int toColumn = pick(0, columns - 1);
        both([&](TableEditor& editor) {
          const QPoint target = editor.pointOf(toRow, toColumn);
          sendMouseButton(editor.live.view()->viewport(), QEvent::MouseButtonPress, target, Qt::LeftButton,
                          Qt::ShiftModifier);
          sendMouseButton(editor.live.view()->viewport(), QEvent::MouseButtonRelease, target, Qt::NoButton,
                          Qt::ShiftModifier);
        });
        steps += ", Shift+click r" + std::to_string(toRow) + "c" + std::to_string(toColumn);
        break;
      }
      default: break;
      }
      SCOPED_TRACE(steps);
      ASSERT_EQ(longTable.selectedText(), shortTable.selectedText());
      ASSERT_EQ(copied(longTable), copied(shortTable));
      switch (pick(0, 4)) {
      case 0:
        both([](TableEditor& editor) { keyClick(editor.live.view(), Qt::Key_Backspace); });
        steps += ", Backspace";
        break;
      case 1:
        both([](TableEditor& editor) { keyClicks(editor.live.view(), "Z"); });
        steps += ", Z";
        break;
      case 2:
        both([](TableEditor& editor) { editor.live.view()->perform(EditorCommand::cut); });
        steps += ", Cut";
        break;
      case 3:
        both([](TableEditor& editor) { editor.live.store->transactions().undo(); });
        steps += ", undo";
        break;
      default:
        both([](TableEditor& editor) { editor.live.store->transactions().redo(); });
        steps += ", redo";
        break;
      }
      steps += "; ";
      ASSERT_EQ(longTable.rowsNamed(at - 4, at + 7), shortTable.rowsNamed(at - 4, at + 7)) << steps;
      const std::vector<Block> stored = longTable.live.stored();
      ASSERT_EQ(std::ranges::find(stored, BlockKind::table, &Block::kind)->cells.size(), std::size_t(rows))
          << "the long table keeps its rows";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Tables, LongTableSelection, ::testing::Values(std::pair(3 * 66, 3), std::pair(250, 1)),
                         [](const ::testing::TestParamInfo<std::pair<int, int>>& shape) {
                           return std::to_string(shape.param.first) + "x" + std::to_string(shape.param.second);
                         });

} // namespace
} // namespace velmora::testing
