// The controls around a table in a live editor: where they stand and what
// they say, which table and cell they serve, the add bars, the menus (what
// they enable, and their chosen edit running after they close, only on the
// writing they were opened for) and the column drag.
#include "BlockControlsFixture.h"
#include "tests/support/EventLoop.h"
#include "tests/support/NestedLoopWatch.h"

#include "Velmora/blocks/TableControls.h"
#include "Velmora/blocks/TableWidths.h"
#include "Velmora/controls/look/EditorControlButton.h"
#include "Velmora/editor/KindChanges.h"
#include "Velmora/editor/TableCommands.h"
#include "Velmora/editor/controls/EditorAccessibility.h"
#include "Velmora/editor/document/CodeFrame.h"
#include "Velmora/editor/input/EditorInput.h"

#include <QAbstractTextDocumentLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QTextBlock>

#include "Velmora/editor/document/DocumentEditorText.h"

#include <gtest/gtest.h>

namespace velmora::testing {
namespace {

std::vector<Block> writingWithATable() {
  return {paragraph("P", "Intro"), tableOfCells("T", {{"Name", "Kind", "Size"}, {"a", "b", "c"}, {"d", "e", "f"}}),
          paragraph("Z", "after")};
}

TableControls& controlsOf(BlockControlsPage& page) {
  return *page.blocks->tableControls();
}

// The caret in a cell, the keyboard in the editor.
void caretInCell(BlockControlsPage& page, int row, int column) {
  page.view().setFocus();
  TableCommands::selectTableCell(page.coordinator(), "T", row, column);
  page.coordinator().setSelectedRange({page.coordinator().selectedRange().location, 0});
  page.refresh();
}

QRectF cellRect(BlockControlsPage& page, int row, int column) {
  for (const TableCellGeometry::Cell& cell : controlsOf(page).geometry().cells(page.view(), "T"))
    if (cell.position.row == row && cell.position.column == column) return cell.rect;
  return {};
}

QRectF tableRect(BlockControlsPage& page) {
  QRectF bounds;
  for (const TableCellGeometry::Cell& cell : controlsOf(page).geometry().cells(page.view(), "T"))
    bounds = bounds.united(cell.rect);
  return bounds;
}

// Document rectangle of a viewport child.
QRectF documentFrame(const BlockControlsPage& page, const QWidget& widget) {
  return QRectF(widget.geometry()).translated(page.view().scrollOffset());
}

struct MenuSeen {
  QStringList titles;
  QStringList disabled;
  QStringList checked;
};

void press(QWidget* widget, Qt::Key key) {
  QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
  QApplication::sendEvent(widget, &event);
}

// Pops the menu up and answers it as a person does, with Return on the
// item titled `choose` (none: Escape), noting what it showed; `meanwhile`
// runs while it is open.
TableControls::MenuRunner answering(const QString& choose, MenuSeen* seen = nullptr,
                                    std::function<void()> meanwhile = {}) {
  return [choose, seen, meanwhile](QMenu& menu, QPoint at) {
    menu.popup(at);
    QAction* chosen = nullptr;
    for (QAction* action : menu.actions()) {
      if (action->isSeparator()) continue;
      if (seen) {
        seen->titles << action->text();
        if (!action->isEnabled()) seen->disabled << action->text();
        if (action->isChecked()) seen->checked << action->text();
      }
      if (action->text() == choose && action->isEnabled()) chosen = action;
    }
    if (meanwhile) meanwhile();
    if (chosen) menu.setActiveAction(chosen);
    press(&menu, chosen ? Qt::Key_Return : Qt::Key_Escape);
  };
}

TEST(TableControlRules, ButtonsAndHandlesAroundTheTable) {
  const QRectF table(100, 200, 300, 90);
  const QRectF cell(200, 230, 100, 30);
  const std::vector<TableControlRules::ButtonPlace> buttons = TableControlRules::buttons(table, cell, 2, 1);
  ASSERT_EQ(buttons.size(), 5u);
  const std::vector<std::tuple<QString, QString, QRectF>> expected = {
      {"table", "Table options", QRectF(74, 174, 24, 24)},      {"row", "Row 3 options", QRectF(74, 233, 24, 24)},
      {"column", "Column 2 options", QRectF(238, 174, 24, 24)}, {"addRow", "Add row", QRectF(100, 292, 300, 22)},
      {"addColumn", "Add column", QRectF(402, 200, 22, 90)},
  };
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(buttons[i].key, std::get<0>(expected[i]));
    EXPECT_EQ(buttons[i].label, std::get<1>(expected[i]));
    EXPECT_EQ(buttons[i].frame, std::get<2>(expected[i]));
  }
  EXPECT_EQ(TableControlRules::handle(table, QRectF(100, 200, 120, 30)), QRectF(217, 200, 6, 90));
  EXPECT_EQ(TableControlRules::handleLabel(0), "Resize column 1");
}

TEST(TableControls, TheCaretsCellPlacesTheControls) {
  BlockControlsPage page(writingWithATable());
  TableControls& controls = controlsOf(page);
  EXPECT_FALSE(controls.activeID());
  caretInCell(page, 2, 1);
  ASSERT_EQ(controls.activeID(), QString("T"));
  const QRectF table = tableRect(page);
  const QRectF cell = cellRect(page, 2, 1);
  for (const TableControlRules::ButtonPlace& place : TableControlRules::buttons(table, cell, 2, 1)) {
    EditorControlButton* button = controls.button(place.key);
    ASSERT_TRUE(button) << place.key.toStdString();
    EXPECT_TRUE(button->isVisible()) << place.key.toStdString();
    EXPECT_EQ(button->accessibleName(), place.label);
    EXPECT_EQ(documentFrame(page, *button), place.frame.toRect()) << place.key.toStdString();
  }
  EXPECT_EQ(controls.button("table")->toolTip(), "Table options · Drag to move table");
  std::vector<QString> handles;
  for (const QPointer<TableResizeHandle>& handle : controls.handles())
    if (handle && handle->isVisible()) handles.push_back(handle->accessibleName());
  EXPECT_EQ(handles, (std::vector<QString>{"Resize column 1", "Resize column 2", "Resize column 3"}));
  EXPECT_EQ(controls.accessibilityElements().size(), 8u);

  // Assistive technology hears of every one of them, once, in that order.
  QStringList described;
  for (QObject* element : editorAccessibleControls(page.page.controls))
    if (auto* widget = qobject_cast<QWidget*>(element)) described << widget->accessibleName();
  for (const QString& name : {u"Table options"_qs, u"Row 3 options"_qs, u"Column 2 options"_qs, u"Add row"_qs,
                              u"Add column"_qs, u"Resize column 1"_qs, u"Resize column 2"_qs, u"Resize column 3"_qs})
    EXPECT_EQ(described.count(name), 1) << name.toStdString();
  EXPECT_LT(described.indexOf(u"Add column"_qs), described.indexOf(u"Resize column 1"_qs));

  // The keyboard elsewhere, the pointer far away: nothing.
  page.view().clearFocus();
  controls.pointerMoved(QPointF(5, 5));
  EXPECT_FALSE(controls.activeID());
  EXPECT_FALSE(controls.button("table")->isVisible());
  for (QObject* element : editorAccessibleControls(page.page.controls)) {
    if (auto* widget = qobject_cast<QWidget*>(element)) {
      EXPECT_FALSE(widget->accessibleName().startsWith(u"Resize column"_qs)) << widget->accessibleName().toStdString();
    }
  }
}

TEST(TableControls, ThePointerChoosesTheCellAndStaysNearTheTable) {
  BlockControlsPage page(writingWithATable());
  TableControls& controls = controlsOf(page);
  page.page.controls.setHoveredBlock(QString("T"));
  controls.pointerMoved(cellRect(page, 1, 2).center());
  ASSERT_EQ(controls.activeID(), QString("T"));
  EXPECT_EQ(controls.lastCell(), (TableCellPosition{"T", 1, 2}));
  EXPECT_EQ(controls.button("row")->accessibleName(), "Row 2 options");
  // Over the table button (outside the table, within 28 points of it): the
  // last cell holds.
  page.page.controls.setHoveredBlock(std::nullopt);
  const QRectF table = tableRect(page);
  controls.pointerMoved(QPointF(table.left() - 14, table.top() - 14));
  EXPECT_EQ(controls.activeID(), QString("T"));
  EXPECT_EQ(controls.button("column")->accessibleName(), "Column 3 options");
  // 29 points from every cell, the editor unfocused: gone.
  page.view().clearFocus();
  controls.pointerMoved(QPointF(table.left() - 29, table.top() - 29));
  EXPECT_FALSE(controls.activeID());
}

TEST(TableControls, NoneWhileBlockControlsMayNotEdit) {
  const std::vector<std::pair<const char*, std::function<void(BlockControlsPage&)>>> cases = {
      {"read-only view", [](BlockControlsPage& page) { page.view().setReadOnly(true); }},
      {"task editing", [](BlockControlsPage& page) { page.coordinator().taskEditing = true; }},
      {"marked text", [](BlockControlsPage& page) { sendPreedit(&page.view(), "ka"); }},
  };
  for (const auto& [name, prepare] : cases) {
    BlockControlsPage page(writingWithATable());
    caretInCell(page, 0, 0);
    ASSERT_TRUE(controlsOf(page).activeID()) << name;
    prepare(page);
    page.refresh();
    EXPECT_FALSE(controlsOf(page).activeID()) << name;
  }
}

TEST(TableControls, TheAddBarsAddARowAndAColumnAsOneStepEach) {
  BlockControlsPage page(writingWithATable());
  caretInCell(page, 1, 0);
  TableControls& controls = controlsOf(page);
  controls.button("addRow")->click();
  page.live().settle();
  ASSERT_EQ(page.live().steps(), 1u);
  EXPECT_EQ(page.live().newestStep().label, "Add table row");
  EXPECT_EQ(page.live().stored()[1].cells.size(), 4u);
  EXPECT_EQ(page.view().input().tablesAndCode().tableCell(), (TableCellPosition{"T", 3, 0}));

  caretInCell(page, 2, 1);
  controls.button("addColumn")->click();
  page.live().settle();
  ASSERT_EQ(page.live().steps(), 2u);
  EXPECT_EQ(page.live().newestStep().label, "Add table column");
  EXPECT_EQ(page.live().stored()[1].cells[0].size(), 4u);
  EXPECT_EQ(page.view().input().tablesAndCode().tableCell(), (TableCellPosition{"T", 2, 3}));
}

TEST(TableControls, AClickAfterTheWritingChangedDoesNothing) {
  BlockControlsPage page(writingWithATable());
  caretInCell(page, 0, 0);
  EditorControlButton* add = controlsOf(page).button("addRow");
  // Another window changes the writing; the controls are not placed again
  // before the click.
  Block changed = page.live().stored()[0];
  changed.text = "Changed";
  commitBlock(*page.live().store, changed);
  const std::size_t steps = page.live().steps();
  add->click();
  drainEvents();
  EXPECT_EQ(page.live().steps(), steps);
  EXPECT_EQ(page.live().stored()[1].cells.size(), 3u);
}

TEST(TableControls, MenusEnableWhatTheCellAllowsAndRunTheirChoiceAfterClosing) {
  struct Case {
    const char* name;
    QString button;
    int row, column;
    QString choose;
    QStringList disabled;
    QString label;
  };
  const std::vector<Case> cases = {
      {"first row", "row", 0, 1, "Insert row below", {"Move row up"}, "Insert table row"},
      {"last row", "row", 2, 1, "Delete row", {"Move row down"}, "Delete table row"},
      {"last column", "column", 1, 2, "Make column wider", {"Move column right"}, "Resize table column"},
      {"table", "table", 0, 0, "Header column", {}, "Toggle table header"},
  };
  for (const Case& c : cases) {
    BlockControlsPage page(writingWithATable());
    caretInCell(page, c.row, c.column);
    MenuSeen seen;
    controlsOf(page).setMenuRunner(answering(c.choose, &seen));
    controlsOf(page).button(c.button)->click();
    EXPECT_EQ(seen.disabled, c.disabled) << c.name;
    // Not yet: the edit waits for the menu to have closed.
    EXPECT_EQ(page.live().steps(), 0u) << c.name;
    page.live().settle();
    ASSERT_EQ(page.live().steps(), 1u) << c.name;
    EXPECT_EQ(page.live().newestStep().label, c.label) << c.name;
    if (c.button == u"table") {
      EXPECT_EQ(seen.checked, QStringList{"Header row"});
      EXPECT_TRUE(seen.titles.contains("Continue below table"));
    }
  }
}

// The table menu shows Ctrl+Return beside "Continue below table": pressed
// while the menu is open (no item highlighted), it closes the menu and
// takes the caret to the paragraph after the table, as choosing the item.
TEST(TableControls, CtrlReturnInTheOpenTableMenuContinuesBelowTheTable) {
  for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
    BlockControlsPage page(writingWithATable());
    caretInCell(page, 1, 1);
    bool shown = true;
    controlsOf(page).setMenuRunner([&](QMenu& menu, QPoint at) {
      menu.popup(at);
      QKeyEvent event(QEvent::KeyPress, key,
                      Qt::ControlModifier | (key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier));
      QApplication::sendEvent(&menu, &event);
      shown = menu.isVisible();
    });
    controlsOf(page).button("table")->click();
    EXPECT_FALSE(shown) << "the menu stayed open";
    page.live().settle();
    EXPECT_EQ(page.coordinator().currentID(), "Z");
    EXPECT_EQ(page.live().stored()[1].cells.size(), 3u) << "the table changed";
  }
}

// Where the table's cells stand: the document's paragraphs and the
// controls' cells, top to bottom.
struct TablePlaces {
  std::vector<QRectF> paragraphs;
  std::vector<QRectF> cells;
  friend bool operator==(const TablePlaces&, const TablePlaces&) = default;
};

std::ostream& operator<<(std::ostream& out, const TablePlaces& places) {
  for (const QRectF& rect : places.paragraphs) out << "p " << rect.y() << "+" << rect.height() << "; ";
  for (const QRectF& rect : places.cells) out << "c " << rect.y() << "+" << rect.height() << "; ";
  return out;
}

TablePlaces tablePlaces(BlockControlsPage& page) {
  page.refresh();
  TablePlaces places;
  QTextDocument& document = *page.view().document();
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
    places.paragraphs.push_back(document.documentLayout()->blockBoundingRect(block));
  for (const TableCellGeometry::Cell& cell : controlsOf(page).geometry().cells(page.view(), "T"))
    places.cells.push_back(cell.rect);
  return places;
}

TEST(TableControls, AnInsertedRowStandsWhereAFreshPageWouldPutIt) {
  SimpleTableStyle headed;
  headed.headerRow = true;
  for (int row = 0; row < 3; ++row)
    for (const QString& choice : {QString("Insert row below"), QString("Insert row above")}) {
      const std::string name = choice.toStdString() + " row " + std::to_string(row);
      BlockControlsPage page({paragraph("P", "Intro"),
                              tableOfCells("T",
                                           {{"Planet", "Distance", "Moons"},
                                            {"Mercury", "58 million km", "0"},
                                            {"Neptune", "4.5 billion km", "16"}},
                                           headed),
                              paragraph("Z", "after")});
      // Shown anew (as after opening it again): the cells' table is the
      // same as the next rendering's, only another copy of it.
      page.coordinator().render(page.coordinator().lastBlocks(), false);
      caretInCell(page, row, 1);
      controlsOf(page).setMenuRunner(answering(choice));
      controlsOf(page).button("row")->click();
      page.live().settle();
      ASSERT_EQ(page.live().stored()[1].cells.size(), 4u) << name;
      const TablePlaces inserted = tablePlaces(page);
      // A full render lays the page out from nothing.
      page.coordinator().render(page.coordinator().lastBlocks(), false);
      EXPECT_EQ(inserted, tablePlaces(page)) << name;
    }
}

// A long table stands as several joined text tables. A row inserted from a
// row's menu, in its first stretch, across a joint or in its last stretch,
// leaves every row where a fresh page would put it: its cells side by side,
// not one under another.
TEST(TableControls, ARowInsertedIntoALongTableKeepsItsRowsWhole) {
  std::vector<std::vector<QString>> rows;
  for (int row = 1; row <= 150; ++row) rows.push_back({QString("r%1").arg(row), QString("v%1").arg(row)});
  for (const int row : {3, 99, 100, 142, 149})
    for (const QString& choice : {QString("Insert row below"), QString("Insert row above")}) {
      const std::string name = choice.toStdString() + " row " + std::to_string(row);
      BlockControlsPage page({paragraph("P", "Intro"), tableOfCells("T", rows), paragraph("Z", "after")});
      caretInCell(page, row, 1);
      controlsOf(page).setMenuRunner(answering(choice));
      controlsOf(page).button("row")->click();
      page.live().settle();
      ASSERT_EQ(page.live().stored()[1].cells.size(), 151u) << name;
      const TablePlaces inserted = tablePlaces(page);
      page.coordinator().render(page.coordinator().lastBlocks(), false);
      EXPECT_EQ(inserted, tablePlaces(page)) << name;
    }
}

// A table right under a code block keeps the room its column buttons need
// above it between the code block's painted frame and its top edge, as
// first shown, after an edit of the table and after the code block above
// came or went: a column's button never covers the code block.
TEST(TableControls, AColumnsButtonStaysClearOfACodeBlockAboveAfterAnEdit) {
  BlockControlsPage page({codeOf("C", "let x = 1"), tableOfCells("T", {{"a", "b"}, {"c", "d"}}), paragraph("Z", "z")});
  const auto codeBottom = [&] { return page.view().codeBlockRect("C").value_or(QRectF()).bottom(); };
  const auto columnTop = [&] {
    caretInCell(page, 1, 0);
    const QWidget* column = controlsOf(page).button("column");
    return column && column->isVisible() ? documentFrame(page, *column).top() : -1.0;
  };
  ASSERT_GT(codeBottom(), 0);
  const double fresh = tableRect(page).top() - codeBottom();
  EXPECT_GE(columnTop(), codeBottom()) << "as first shown";
  controlsOf(page).button("addRow")->click();
  page.live().settle();
  ASSERT_EQ(page.live().stored()[1].cells.size(), 3u);
  EXPECT_GE(columnTop(), codeBottom()) << "after adding a row";
  EXPECT_EQ(tableRect(page).top() - codeBottom(), fresh) << "the table keeps its place under the code";
  // A word typed into a cell.
  caretInCell(page, 0, 0);
  QKeyEvent typed(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
  QApplication::sendEvent(&page.view(), &typed);
  page.live().settle();
  EXPECT_GE(columnTop(), codeBottom()) << "after typing in a cell";
  EXPECT_EQ(tableRect(page).top() - codeBottom(), fresh) << "the table keeps its place after typing, fresh " << fresh;
}

// The room above a table follows the block over it: a paragraph turned into
// code or a callout moves the table down to clear the painted frame or
// background, and back to text the table moves up again to where it stands
// under a paragraph.
TEST(TableControls, TheRoomAboveATableFollowsTheBlockOverIt) {
  for (const BlockKind kind : {BlockKind::code, BlockKind::callout}) {
    const std::string name(rawString(kind));
    BlockControlsPage page({paragraph("C", "let x = 1"), tableOfCells("T", {{"a", "b"}, {"c", "d"}})});
    const auto lineBottom = [&] { return page.view().lineRect("C").value_or(QRectF()).bottom(); };
    const auto gap = [&] { return tableRect(page).top() - lineBottom(); };
    const double underText = gap();
    KindChanges::turnInto(page.coordinator(), kind, {QStringLiteral("C")});
    page.live().settle();
    ASSERT_EQ(page.live().stored()[0].kind, kind) << name;
    // The code block's frame, the callout's background.
    const std::optional<QRectF> painted = page.view().blockSelectionRect("C");
    ASSERT_TRUE(painted) << name;
    caretInCell(page, 1, 0);
    for (const char* key : {"table", "column"}) {
      const QWidget* button = controlsOf(page).button(key);
      ASSERT_TRUE(button && button->isVisible()) << name << " " << key;
      EXPECT_GE(documentFrame(page, *button).top(), painted->bottom()) << name << " " << key;
    }
    KindChanges::turnInto(page.coordinator(), BlockKind::paragraph, {QStringLiteral("C")});
    page.live().settle();
    EXPECT_EQ(gap(), underText) << name << " under text again";
  }
}

TEST(TableControls, AMenuChoiceOvertakenByAnEditAppliesNothing) {
  BlockControlsPage page(writingWithATable());
  caretInCell(page, 1, 1);
  controlsOf(page).setMenuRunner(answering("Delete row"));
  controlsOf(page).button("row")->click();
  // Typing lands before the queued choice runs.
  keyClicks(&page.view(), "x");
  page.live().settle();
  EXPECT_EQ(page.live().stored()[1].cells.size(), 3u);
  EXPECT_NE(page.live().newestStep().label, "Delete table row");
}

TEST(TableControls, DraggingAHandleResizesTheColumnOnceAtTheRelease) {
  struct Case {
    const char* name;
    double dx;
    bool escape;
    std::optional<double> change;
  };
  const std::vector<Case> cases = {
      {"30 to the right", 30, false, 30},
      {"back where it began", 0, false, std::nullopt},
      {"Escape", 30, true, std::nullopt},
      {"far left", -5000, false, -1},
  };
  for (const Case& c : cases) {
    BlockControlsPage page(writingWithATable());
    caretInCell(page, 0, 0);
    TableControls& controls = controlsOf(page);
    TableResizeHandle* handle = controls.handles().at(1);
    ASSERT_TRUE(handle && handle->isVisible()) << c.name;
    const std::vector<double> before =
        page.blocks->tableWidths().shown(page.coordinator().lastBlocks()[1], page.view().writingWidth());
    const QPointF start = handle->mapToGlobal(QPointF(3, 10));
    controls.beginResize(1, start);
    controls.dragResize(start + QPointF(c.dx, 0));
    // The table follows the drag before anything is stored.
    ASSERT_TRUE(page.blocks->tableWidths().preview()) << c.name;
    if (c.escape) {
      QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
      QApplication::sendEvent(&page.view(), &escape);
    } else {
      controls.endResize(true);
    }
    page.live().settle();
    EXPECT_FALSE(page.blocks->tableWidths().preview()) << c.name;
    EXPECT_FALSE(controls.menuOpen()) << c.name;
    if (!c.change) {
      EXPECT_EQ(page.live().steps(), 0u) << c.name;
      continue;
    }
    ASSERT_EQ(page.live().steps(), 1u) << c.name;
    EXPECT_EQ(page.live().newestStep().label, "Resize table column");
    const std::vector<double> stored = *page.live().stored()[1].tablePresentation->columnPointWidths;
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_DOUBLE_EQ(stored[0], before[0]);
    EXPECT_DOUBLE_EQ(stored[1], *c.change < 0 ? 40 : before[1] + *c.change) << c.name;
    EXPECT_DOUBLE_EQ(stored[2], before[2]);
  }
}

TEST(TableControls, MenusAndDragsHoldTheControlsInPlace) {
  BlockControlsPage page(writingWithATable());
  caretInCell(page, 1, 1);
  TableControls& controls = controlsOf(page);
  bool heldDuringMenu = false;
  controls.setMenuRunner(answering(QString(), nullptr, [&] {
    page.view().clearFocus();
    controls.pointerMoved(QPointF(1, 1));
    heldDuringMenu = controls.activeID().has_value() && controls.button("row")->isVisible();
  }));
  controls.button("row")->click();
  EXPECT_TRUE(heldDuringMenu);
  // Once the menu has closed they follow the pointer again.
  EXPECT_TRUE(spinUntil([&] { return !controls.activeID(); }));
  EXPECT_FALSE(controls.menuOpen());
}

// The menu opens and the button's click is over: no loop of its own runs
// inside it. It stays until chosen or dismissed, and goes with the editor
// closed meanwhile.
TEST(TableControls, TheMenuOpensWithoutALoopOfItsOwnAndGoesWithTheEditor) {
  BlockControlsPage page(writingWithATable());
  TableControls& controls = controlsOf(page);
  const auto openMenu = [&]() -> QPointer<QMenu> {
    // A closed pop-up leaves no window active offscreen: the editor's is
    // made active again, as the desktop does.
    page.view().window()->activateWindow();
    caretInCell(page, 1, 1);
    NestedLoopWatch watch;
    controls.button("row")->click();
    EXPECT_FALSE(watch.closedInside()) << "the menu ran a loop of its own inside the click";
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
  };

  QPointer<QMenu> menu = openMenu();
  ASSERT_TRUE(menu);
  EXPECT_EQ(menu->objectName(), QStringLiteral("table-menu"));
  EXPECT_TRUE(controls.menuOpen());
  QAction* remove = nullptr;
  for (QAction* action : menu->actions())
    if (action->text() == QStringLiteral("Delete row")) remove = action;
  ASSERT_NE(remove, nullptr);
  menu->setActiveAction(remove);
  press(menu, Qt::Key_Return);
  page.live().settle();
  ASSERT_EQ(page.live().steps(), 1u);
  EXPECT_EQ(page.live().newestStep().label, "Delete table row");
  EXPECT_TRUE(spinUntil([&] { return menu.isNull() && !controls.menuOpen(); })) << "the closed menu stays";

  menu = openMenu();
  ASSERT_TRUE(menu);
  page.live().editor.reset();
  EXPECT_TRUE(spinUntil([&] { return menu.isNull(); })) << "the menu outlives its editor";
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

// The blocks a long table needs beside its parts are read from the document
// once its edit has ended: a thought that opens with a long table, after a
// row added below its last and the whole writing shown again, reads as the
// document does (the text lost its last row's two cells before).
TEST(TableControls, ALongTableShownAgainAfterARowAddedReadsAsItsDocument) {
  std::vector<std::vector<QString>> rows;
  for (int row = 1; row <= 150; ++row) rows.push_back({QString("r%1").arg(row), QString("v%1").arg(row)});
  BlockControlsPage page({tableOfCells("T", rows), paragraph("Z", "")});
  caretInCell(page, 150, 1);
  controlsOf(page).setMenuRunner(answering(QString("Insert row below")));
  controlsOf(page).button("row")->click();
  page.live().settle();
  ASSERT_EQ(page.live().stored()[0].cells.size(), 151u);
  page.coordinator().render(page.coordinator().lastBlocks(), false);
  page.live().settle();
  const DocumentEditorText fresh(page.view().document());
  EXPECT_EQ(page.view().editorText().length(), fresh.length());
  EXPECT_EQ(page.view().editorText().string(), fresh.string());
}

} // namespace
} // namespace velmora::testing
