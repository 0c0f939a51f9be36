/*
 * Places buttons and column handles around the table being pointed at or edited, and turns their
 * use into table edits. Refresh passes and pointer movements lead to update(), which picks a
 * table, asks for its cells, picks an active cell and places the controls by it. Clicks and menu
 * choices run through a TableControlScope, so they do nothing once the writing has changed. A
 * column drag goes from beginResize() through dragResize() to endResize(), showing a preview until
 * the release. While menuOpen_ is set, by a menu or a drag, update() leaves the controls where
 * they are.
 */
#include "Velmora/blocks/TableControls.h"

#include "Velmora/blocks/BlockSymbols.h"
#include "Velmora/blocks/TableWidths.h"
#include "Velmora/controls/look/ControlSurface.h"
#include "Velmora/controls/look/EditorControlButton.h"
#include "Velmora/controls/look/MenuKeyEquivalents.h"
#include "Velmora/controls/look/WindowPointer.h"
#include "Velmora/editor/BlockEditorCoordinator.h"
#include "Velmora/editor/BlockTextView.h"
#include "Velmora/editor/TableCommands.h"
#include "Velmora/editor/controls/EditorControls.h"
#include "Velmora/editor/controls/EditorHover.h"
#include "Velmora/editor/controls/GutterControls.h"
#include "Velmora/editor/controls/OverlayGeometry.h"
#include "Velmora/editor/controls/OverlayRefresh.h"
#include "Velmora/editor/input/EditorInput.h"

#include "core/foundation/NextTurn.h"
#include "core/model/SimpleTables.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace velmora {

namespace TableControlRules {

// For a table at (100, 100), 300 wide and 80 high, and a 100 by 40 cell at (200, 140), the table
// button starts at (74, 74), the row's at (74, 148) and the column's at (238, 74). The row bar
// lies at (100, 182) across the table's width, the column bar at (402, 100) down its height.
// Labels count from 1, rows and columns from 0.
std::vector<ButtonPlace> buttons(const QRectF& t, const QRectF& c, int row, int column) {
  return {
      {u"table"_qs, u"Table options"_qs, QRectF(t.left() - 26, t.top() - 26, 24, 24)},
      {u"row"_qs, u"Row %1 options"_qs.arg(row + 1), QRectF(t.left() - 26, c.center().y() - 12, 24, 24)},
      {u"column"_qs, u"Column %1 options"_qs.arg(column + 1), QRectF(c.center().x() - 12, t.top() - 26, 24, 24)},
      {u"addRow"_qs, u"Add row"_qs, QRectF(t.left(), t.bottom() + 2, t.width(), 22)},
      {u"addColumn"_qs, u"Add column"_qs, QRectF(t.right() + 2, t.top(), 22, t.height())},
  };
}

// Six wide and centred on the column's right edge: an edge at 200 gives 197 to 203. It runs down
// the whole table though only the first row's cell is passed.
QRectF handle(const QRectF& table, const QRectF& firstRowCell) {
  return {firstRowCell.right() - 3, table.top(), 6, table.height()};
}

QString handleLabel(int column) {
  return u"Resize column %1"_qs.arg(column + 1);
}

} // namespace TableControlRules

namespace {

// Where the controls stand (for tests of the program, which drive it from
// outside).
Q_LOGGING_CATEGORY(tableControlsLog, "velmora.blocks", QtWarningMsg)

BlockSymbol symbolOf(const QString& key) {
  if (key == u"table") return BlockSymbol::table;
  if (key == u"row" || key == u"column") return BlockSymbol::ellipsis;
  return BlockSymbol::plus;
}

// Null for a missing editor, an unknown id and a block of another kind alike, so callers need one
// test.
const Block* tableBlock(const BlockEditorCoordinator* editor, const QString& id) {
  const Block* block = editor ? editor->lastBlock(id) : nullptr;
  return block && block->kind == BlockKind::table ? block : nullptr;
}

// Clears a flag however the scope is left.
struct Raised {
  explicit Raised(bool& raised) : flag(raised) { flag = true; }
  ~Raised() { flag = false; }
  bool& flag;
};

} // namespace

TableResizeHandle::TableResizeHandle(TableControls& controls, QWidget* parent) : QWidget(parent), controls_(controls) {
  setObjectName(QStringLiteral("table-resize-handle"));
  setCursor(Qt::SplitHCursor);
  setAttribute(Qt::WA_NoSystemBackground);
}

void TableResizeHandle::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  event->accept();
  // This may decline, for example when the table can't be changed now, so the move and release
  // handlers ask resizing() before they act.
  controls_.beginResize(column, event->globalPosition());
  update();
}

void TableResizeHandle::mouseMoveEvent(QMouseEvent* event) {
  if (!(event->buttons() & Qt::LeftButton) || !controls_.resizing()) return QWidget::mouseMoveEvent(event);
  event->accept();
  controls_.dragResize(event->globalPosition());
}

void TableResizeHandle::mouseReleaseEvent(QMouseEvent* event) {
  // Escape may have ended the drag while the button was still down; the release then passes on as
  // an ordinary one.
  if (event->button() != Qt::LeftButton || !controls_.resizing()) return QWidget::mouseReleaseEvent(event);
  event->accept();
  controls_.endResize(true);
  update();
}

void TableResizeHandle::enterEvent(QEnterEvent* event) {
  hovered_ = true;
  update();
  QWidget::enterEvent(event);
}

void TableResizeHandle::leaveEvent(QEvent* event) {
  hovered_ = false;
  update();
  QWidget::leaveEvent(event);
}

void TableResizeHandle::paintEvent(QPaintEvent*) {
  // A thin rule over the column's edge, only while it is pointed at or
  // dragged.
  if (!hovered_ && !controls_.resizing()) return;
  QPainter painter(this);
  const bool dark = palette().color(QPalette::Base).lightness() < 128;
  QColor ink = primaryLabelColor(dark ? Appearance::dark : Appearance::light);
  ink.setAlphaF(0.35f);
  painter.fillRect(QRectF(width() / 2.0 - 1, 0, 2, height()), ink);
}

TableControls::TableControls(EditorControls& controls, TableWidths& widths) : controls_(controls), widths_(widths) {
  // Whatever the pass follows (renders, layout, scrolling) may move cells.
  // The editor's controls may outlive these: their hooks hold them weakly.
  QPointer<TableControls> self(this);
  controls.refresh().addHook(OverlayStage::tableControls, [self](const OverlayPass&) {
    if (!self) return;
    // Cells are kept while a menu is open or a column is dragged; menuClosed() and endResize()
    // bring the controls up to date afterwards.
    if (!self->menuOpen_) self->geometry_.invalidate();
    self->update();
  });
  controls.addPointerHook([self](std::optional<QPointF> point) {
    if (self) self->pointerMoved(point);
  });
  controls.addOverlayButtons([self](const std::function<void(EditorControlButton&)>& visit) {
    if (!self) return;
    for (const QString& key : {u"table"_qs, u"row"_qs, u"column"_qs, u"addRow"_qs, u"addColumn"_qs})
      if (EditorControlButton* button = self->buttons_.value(key)) visit(*button);
  });
  // The buttons reach assistive technology with the overlay buttons; the
  // column handles follow the editor's other elements.
  controls.addAccessibleElements([self](const std::function<void(QObject&)>& visit) {
    if (!self) return;
    for (const QPointer<TableResizeHandle>& handle : self->dividers_)
      if (handle && !handle->isHidden()) visit(*handle);
  });
  // popup() returns at once, so showMenu() is over while the menu is still open, and the clean-up
  // is left to menuClosed().
  runMenu_ = [](QMenu& menu, QPoint at) { menu.popup(at); };
}

TableControls::~TableControls() {
  if (drag_) qApp->removeEventFilter(this);
  // These widgets are children of the viewport and may have gone with it; the pointer is then null
  // and deleting it does nothing. Those still there must go now, because their callbacks hold this
  // object.
  for (const QPointer<EditorControlButton>& button : buttons_) delete button.data();
  for (const QPointer<TableResizeHandle>& handle : dividers_) delete handle.data();
}

void TableControls::hide() {
  for (const QPointer<EditorControlButton>& button : buttons_)
    if (button && !button->isHidden()) button->hide();
  for (const QPointer<TableResizeHandle>& handle : dividers_)
    if (handle && !handle->isHidden()) handle->hide();
  // Without an active table, being near the old cells no longer selects one: the controls come
  // back through a hovered table or the caret. The last cell and the kept geometry stay.
  activeID_.reset();
}

// The fixed order of keys, then the handles by column, is the order callers see. pointerMoved()
// uses the list too, so a hidden control can't hold the pointer.
std::vector<QWidget*> TableControls::accessibilityElements() const {
  std::vector<QWidget*> shown;
  for (const QString& key : {u"table"_qs, u"row"_qs, u"column"_qs, u"addRow"_qs, u"addColumn"_qs})
    if (EditorControlButton* button = buttons_.value(key); button && !button->isHidden()) shown.push_back(button);
  for (const QPointer<TableResizeHandle>& handle : dividers_)
    if (handle && !handle->isHidden()) shown.push_back(handle);
  return shown;
}

void TableControls::pointerMoved(std::optional<QPointF> point) {
  pointer_ = point;
  if (!point) {
    // Leaving the text for one of the controls is no leaving.
    BlockTextView* view = controls_.view();
    const std::optional<QPointF> inWindow = view && view->window() ? WindowPointer::of(view)->position() : std::nullopt;
    if (inWindow) {
      const QPoint at = inWindow->toPoint();
      for (QWidget* control : accessibilityElements())
        if (control->rect().contains(control->mapFrom(view->window(), at))) {
          // Stored as a document position like any other, so update() finds the pointer still near
          // the table instead of hiding the control about to be clicked.
          pointer_ = OverlayGeometry(*view).toDocument(QPointF(view->viewport()->mapFrom(view->window(), at)));
          break;
        }
    }
  }
  // A movement reported while controls are being placed is recorded in pointer_ but starts no
  // second placement.
  if (!updating_) update();
}

// The table is chosen first, since cells can be asked for only by id: the hovered table, else the
// active one while the pointer is near it, else the one holding the caret. Any step that finds
// nothing to show hides the controls and leaves.
void TableControls::update() {
  if (updating_ || menuOpen_) return;
  // Placing and showing widgets can send pointer events back here; the flag turns such nested
  // calls away and falls on each of the returns below.
  Raised guard(updating_);
  BlockTextView* view = controls_.view();
  BlockEditorCoordinator* editor = view ? view->owner() : nullptr;
  if (!view || !view->window() || !view->isVisible() || view->isReadOnly() || (editor && editor->taskEditing)) {
    hide();
    return;
  }
  const bool focused = view->hasFocus();
  std::optional<QString> hovered;
  if (const std::optional<QString>& id = controls_.hoveredBlock(); id && tableBlock(editor, *id)) hovered = id;

  bool near = false;
  std::optional<TableCellPosition> caretCell;
  // With no pointer, a focused editor or a hovered table is still reason enough to go on; the
  // caret may be in a table.
  if (!pointer_) {
    if (!focused && !hovered) {
      hide();
      return;
    }
  } else if (!geometry_.last().empty()) {
    QRectF around;
    // Nearness is measured on the last cells, even invalidated ones: fresh ones need an id, and
    // the id may depend on this answer. The pointer may be kNearDistance outside the table, where
    // the buttons stand.
    for (const TableCellGeometry::Cell& cell : geometry_.last()) around = around.united(cell.rect);
    near = around
               .adjusted(-TableControlRules::kNearDistance, -TableControlRules::kNearDistance,
                         TableControlRules::kNearDistance, TableControlRules::kNearDistance)
               .contains(*pointer_);
  }
  if (focused) caretCell = view->input().tablesAndCode().tableCell();

  std::optional<QString> id = hovered;
  if (!id && near && activeID_) id = activeID_;
  if (!id && caretCell) id = caretCell->id;
  const Block* table = id ? tableBlock(editor, *id) : nullptr;
  if (!table) {
    hide();
    return;
  }
  // Taken anew at each placement, so the buttons act on what the editor shows now. It also refuses
  // states the tests above don't look at, such as a store that can't be written.
  const std::optional<TableControlScope> scope = TableControlScope::capture(*view, *id);
  if (!scope) {
    hide();
    return;
  }
  // `active` and `firstRow` below point into this vector. The raised flag keeps a nested update()
  // from computing cells again and leaving them dangling.
  const std::vector<TableCellGeometry::Cell>& cells = geometry_.cells(*view, *id);
  if (cells.empty()) {
    hide();
    return;
  }
  activeID_ = *id;
  QRectF bounds;
  for (const TableCellGeometry::Cell& cell : cells) bounds = bounds.united(cell.rect);
  const OverlayGeometry placement(*view);
  // A table scrolled wholly out of sight still has cells, so the visible part has to be compared
  // here.
  if (!bounds.intersects(placement.visibleRect())) {
    hide();
    return;
  }

  // The active cell decides which row and column the buttons serve: the one under the pointer,
  // else the last one while the pointer is near, else the caret's, else the first.
  const TableCellGeometry::Cell* active = nullptr;
  if (pointer_)
    for (const TableCellGeometry::Cell& cell : cells)
      if (cell.rect.contains(*pointer_)) {
        active = &cell;
        break;
      }
  const auto at = [&](const std::optional<TableCellPosition>& position) -> const TableCellGeometry::Cell* {
    if (!position) return nullptr;
    const auto found = std::ranges::find(cells, *position, &TableCellGeometry::Cell::position);
    return found == cells.end() ? nullptr : &*found;
  };
  // Moving from a cell to its row button leaves the cells, and this keeps the button on that row.
  // If the last cell no longer exists, the lookup finds nothing and the choice moves on to the
  // caret.
  if (!active && near) active = at(lastCell_);
  if (!active) active = at(caretCell);
  if (!active) active = &cells.front();
  lastCell_ = active->position;
  const int row = active->position.row;
  const int column = active->position.column;

  const QString tableID = *id;
  // A copy, because `table` points into the coordinator's blocks, which a render may replace
  // before the button is clicked.
  const Block captured = *table;
  QPointer<BlockTextView> weakView(view);
  for (const TableControlRules::ButtonPlace& button : TableControlRules::buttons(bounds, active->rect, row, column)) {
    std::function<void()> click;
    if (button.key == u"table")
      click = [this, row, column] { showMenu(TableMenuAxis::table, row, column); };
    else if (button.key == u"row")
      click = [this, row, column] { showMenu(TableMenuAxis::row, row, column); };
    else if (button.key == u"column")
      click = [this, row, column] { showMenu(TableMenuAxis::column, row, column); };
    else if (button.key == u"addRow")
      click = [this, captured] { addRow(captured); };
    else
      click = [this, captured, row] { addColumn(captured, row); };
    // Each placement replaces the click with one bound to the new snapshot. A click that comes
    // after a change and before the next placement therefore does nothing.
    EditorControlButton& placed = place(button, scope->action(std::move(click)));
    if (button.key == u"table") {
      placed.setPointer(QCursor(Qt::OpenHandCursor));
      placed.setToolTip(QStringLiteral("Table options · Drag to move table"));
      // Dragging the table button moves the table, as a block handle does.
      const TableControlScope dragScope = *scope;
      EditorControls* controls = &controls_;
      placed.beginBlockDrag = [dragScope, controls, tableID](const QMouseEvent&) {
        // The drag doesn't go through action(), so it tests the snapshot itself.
        if (!dragScope.isCurrent()) return;
        // beginBlockDrag() takes no block, so the gutter has to be told which one it controls
        // first.
        controls->gutter().setControlBlockID(tableID);
        controls->gutter().beginBlockDrag();
      };
    }
  }
  hideGutterFor(tableID);
  if (tableControlsLog().isInfoEnabled()) {
    const auto centre = [](const QWidget& widget) { return widget.mapTo(widget.window(), widget.rect().center()); };
    const QPoint add = centre(*buttons_.value(u"addRow"_qs));
    const QPoint options = centre(*buttons_.value(u"table"_qs));
    const QPoint rowOptions = centre(*buttons_.value(u"row"_qs));
    const QString said = u"%1 %2,%3 %4,%5 %6 %7,%8"_qs.arg(tableID)
                             .arg(add.x())
                             .arg(add.y())
                             .arg(options.x())
                             .arg(options.y())
                             .arg(row)
                             .arg(rowOptions.x())
                             .arg(rowOptions.y());
    // Said again only when something in it differs; otherwise each pointer movement would repeat
    // the line.
    if (said != lastSaid_)
      qCInfo(tableControlsLog,
             "table controls of %s: add row at %d,%d, options at %d,%d, row %d options at %d,%d in the window",
             qUtf8Printable(tableID), add.x(), add.y(), options.x(), options.y(), row + 1, rowOptions.x(),
             rowOptions.y());
    lastSaid_ = said;
  }

  std::vector<const TableCellGeometry::Cell*> firstRow;
  for (const TableCellGeometry::Cell& cell : cells)
    if (cell.position.row == 0) firstRow.push_back(&cell);
  // Handles are kept for reuse: after a table of four columns, one of two uses the first two
  // handles, and the loop below hides the others.
  while (dividers_.size() < firstRow.size()) {
    auto* handle = new TableResizeHandle(*this, view->viewport());
    handle->hide();
    dividers_.emplace_back(handle);
  }
  for (std::size_t j = 0; j < dividers_.size(); ++j) {
    TableResizeHandle* handle = dividers_[j];
    if (!handle) continue;
    if (j >= firstRow.size()) {
      if (!handle->isHidden()) handle->hide();
      continue;
    }
    // A reused handle may have stood for another column, so this is set at each pass. During a
    // drag update() returns early, and the dragged handle keeps its column.
    handle->column = firstRow[j]->position.column;
    placement.place(*handle, TableControlRules::handle(bounds, firstRow[j]->rect));
    handle->setAccessibleName(TableControlRules::handleLabel(handle->column));
    if (handle->isHidden()) handle->show();
    handle->raise();
  }
}

// A button is made at its key's first placement and kept, or made again if the viewport took it
// along. Later placements renew its click, labels and frame, and raise it above its siblings.
EditorControlButton& TableControls::place(const TableControlRules::ButtonPlace& place, std::function<void()> click) {
  BlockTextView& view = *controls_.view();
  QPointer<EditorControlButton>& slot = buttons_[place.key];
  if (!slot) {
    auto* button = new EditorControlButton(view.viewport());
    button->setObjectName(u"table-"_qs + place.key);
    button->setFocusPolicy(Qt::NoFocus);
    button->setAppearance(controls_.appearance());
    button->setIncreasedContrast(controls_.increasedContrast());
    QColor ink = primaryLabelColor(controls_.appearance());
    ink.setAlphaF(0.5f);
    button->setIcon(blockSymbol(symbolOf(place.key), ink, 14));
    button->setIconSize(QSize(14, 14));
    // The click is looked up by key when it happens, so this one connection runs the action of the
    // latest placement.
    QObject::connect(button, &QAbstractButton::clicked, button, [this, key = place.key] {
      // A copy: running it may place the controls again.
      const std::function<void()> run = clicks_.value(key);
      if (run) run();
    });
    QPointer<EditorControlButton> weak(button);
    button->hoverChanged = [this, weak](bool hovered) {
      // Over a control the table stays near: it keeps the last cell.
      BlockTextView* editor = controls_.view();
      if (!hovered || !weak || !editor) return;
      const QPoint centre = weak->mapTo(editor->viewport(), weak->rect().center());
      // The centre of the button stands in for the pointer, in document coordinates, so the
      // nearness test in update() can hold while the pointer is on the control.
      pointer_ = OverlayGeometry(*editor).toDocument(QPointF(centre));
    };
    button->pointerInteractionEnded = [controls = &controls_] { controls->applyEditorFocus(); };
    slot = button;
  }
  EditorControlButton& button = *slot;
  clicks_.insert(place.key, std::move(click));
  button.setAccessibleName(place.label);
  button.setToolTip(place.label);
  OverlayGeometry(view).place(button, place.frame);
  if (button.isHidden()) button.show();
  button.raise();
  button.refreshHover();
  return button;
}

void TableControls::hideGutterFor(const QString& tableID) {
  GutterControls& gutter = controls_.gutter();
  // Only when the gutter's controls belong to this table do they give way to the table's own
  // button; for another block they stay.
  if (gutter.controlBlockID() != tableID) return;
  for (EditorControlButton* button : {gutter.insertButton(), gutter.handleButton()})
    if (button && !button->isHidden()) button->hide();
}

void TableControls::addRow(const Block& captured) {
  BlockTextView* view = controls_.view();
  BlockEditorCoordinator* editor = view ? view->owner() : nullptr;
  if (!editor) return;
  // Rows count from 0, so the number of rows is the index of the new one: with 3 rows the cell
  // passed on is row 3, column 0. The insertion counts the table it is handed, not this copy.
  const int rows = static_cast<int>(captured.cells.size());
  TableCommands::changeTable(*editor, captured.id, TableCommands::kAddRowLabel, TableCell{rows, 0},
                             [](Block& table) { insertTableRow(table, static_cast<int>(table.cells.size())); });
}

void TableControls::addColumn(const Block& captured, int row) {
  BlockTextView* view = controls_.view();
  BlockEditorCoordinator* editor = view ? view->owner() : nullptr;
  if (!editor) return;
  TableCommands::changeTable(*editor, captured.id, TableCommands::kAddColumnLabel,
                             TableCell{row, tableColumnCount(captured)},
                             [](Block& table) { insertTableColumn(table, tableColumnCount(table)); });
}

void TableControls::showMenu(TableMenuAxis axis, int row, int column) {
  BlockTextView* view = controls_.view();
  if (!view || !activeID_) return;
  // A copy, since committing the composed text may bring a new placement, which can change or
  // clear activeID_.
  const QString id = *activeID_;
  // The snapshot sees the composed text as typed.
  if (view->hasMarkedText()) view->commitMarkedText();
  const std::optional<TableControlScope> scope = TableControlScope::capture(*view, id);
  if (!scope) return;
  const Block& table = scope->table();
  // The row and column date from the button's placement, and the table captured now may be
  // smaller.
  if (row < 0 || row >= std::ssize(table.cells) || column < 0 || column >= tableColumnCount(table)) return;
  const QString anchorKey = axis == TableMenuAxis::table ? u"table"_qs
                            : axis == TableMenuAxis::row ? u"row"_qs
                                                         : u"column"_qs;
  EditorControlButton* anchor = buttons_.value(anchorKey);
  if (!anchor) return;

  // Shown without a loop of its own: the editor may be closed or made again
  // while the menu is open, and nothing of it is still running then. The
  // menu goes once it closes, or with the view.
  auto* menu = new QMenu(view);
  menu->setObjectName(QStringLiteral("table-menu"));
  // From here update() stands still, so the button the menu hangs from isn't moved or hidden under
  // it.
  menuOpen_ = true;
  openMenu_ = menu;
  connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater);
  connect(menu, &QMenu::aboutToHide, this, [this, menu] { menuClosed(menu); });
  // Closing reaches menuClosed() through aboutToHide, and a menu destroyed with its view through
  // this signal. When both come, the second finds openMenu_ already cleared; the pointer is
  // compared there and not followed.
  connect(menu, &QObject::destroyed, this, [this, menu] { menuClosed(menu); });
  QPointer<BlockTextView> weakView(view);
  TableWidths* widths = &widths_;
  for (const TableMenuItem& item : tableMenu(axis, table, row, column)) {
    if (item.separator()) {
      menu->addSeparator();
      continue;
    }
    QAction* action = menu->addAction(item.title);
    action->setEnabled(item.enabled);
    // Three cases: no value gives a plain item, while true or false gives one that shows its check
    // state.
    if (item.checked) {
      action->setCheckable(true);
      action->setChecked(*item.checked);
    }
    if (!item.shortcut.isEmpty()) {
      action->setShortcut(item.shortcut);
      action->setShortcutVisibleInContextMenu(true);
    }
    // Read after separators have been skipped, so there is a command to take. It is copied because
    // the items are gone by the time the action triggers.
    const TableMenuCommand command = *item.command;
    // The chosen edit runs once the menu is gone, and only on the writing
    // the menu was opened for.
    QObject::connect(action, &QAction::triggered, this, [this, scope, weakView, widths, id, command, row, column] {
      onNextTurn(this, scope->action([weakView, widths, id, command, row, column] {
        if (weakView) TableEdits::run(*weakView, *widths, id, command, row, column);
      }));
    });
  }
  // Ctrl+Return chooses "Continue below table" while the menu is open.
  chooseItemsByTheirShortcuts(*menu);
  // Three pixels below the button: for one 24 high the menu starts 27 below the button's top, at
  // its left edge.
  const QPoint at = anchor->mapToGlobal(QPoint(0, anchor->height() + 3));
  qCInfo(tableControlsLog, "table %s menu of row %d, column %d opens at %d,%d on the screen", qUtf8Printable(anchorKey),
         row + 1, column + 1, at.x(), at.y());
  runMenu_(*menu, at);
}

void TableControls::menuClosed(const QMenu* menu) {
  // A late signal from an earlier menu must not lower the flag while a newer menu is open.
  if (menu != openMenu_) return;
  openMenu_ = nullptr;
  menuOpen_ = false;
  // The controls follow the pointer again once the menu's own closing is over.
  onNextTurn(this, [this] { update(); });
}

void TableControls::beginResize(int column, QPointF globalPoint) {
  BlockTextView* view = controls_.view();
  // A drag already under way is kept, so a second press can't replace its starting widths.
  if (!view || !view->window() || !activeID_ || drag_) return;
  if (view->hasMarkedText()) view->commitMarkedText();
  std::optional<TableControlScope> scope = TableControlScope::capture(*view, *activeID_);
  if (!scope) return;
  const Block& table = scope->table();
  if (column < 0 || column >= tableColumnCount(table)) return;
  // Measured in document coordinates, as in dragResize(), so scrolling during the drag doesn't
  // count as a change of width.
  const double x = OverlayGeometry(*view).toDocument(QPointF(view->viewport()->mapFromGlobal(globalPoint))).x();
  // The drag starts from the widths shown at the present writing width and keeps its own table id
  // and snapshot, so it doesn't depend on activeID_ afterwards.
  drag_.emplace(Drag{ColumnDrag(widths_.shown(table, view->writingWidth()), column, x), *activeID_, *scope});
  // The same flag as for a menu: each preview lays the table out again, and the controls must not
  // be placed anew under the pointer.
  menuOpen_ = true;
  // Key presses go to the focused widget, not to the handle under the mouse, so Escape has to be
  // caught for the whole application.
  qApp->installEventFilter(this);
}

void TableControls::dragResize(QPointF globalPoint) {
  BlockTextView* view = controls_.view();
  if (!drag_ || !view) return;
  // If the writing changed during the drag, its columns may no longer match the table, so the drag
  // ends without storing anything.
  if (!drag_->scope.isCurrent()) {
    endResize(false);
    return;
  }
  const double x = OverlayGeometry(*view).toDocument(QPointF(view->viewport()->mapFromGlobal(globalPoint))).x();
  widths_.setPreview(std::pair{drag_->tableID, drag_->columns.moveTo(x)});
  // The table follows the pointer; the library waits for the release.
  view->updateTableLayout(view->writingWidth());
}

void TableControls::endResize(bool commit) {
  if (!drag_) return;
  qApp->removeEventFilter(this);
  // Moved out and cleared before anything else runs, so a call that comes back here while the
  // widths are stored finds no drag and returns.
  const Drag drag = std::move(*drag_);
  drag_.reset();
  // Dropped before the table is laid out again, or the preview would go on covering the stored
  // widths.
  widths_.setPreview(std::nullopt);
  BlockTextView* view = controls_.view();
  const std::optional<std::vector<double>> result = drag.columns.result();
  bool stored = false;
  // Widths are stored only for a release, with a result, on unchanged writing. In the other cases
  // the layout call below undoes the preview.
  if (view && commit && result && drag.scope.isCurrent()) {
    TableEdits::setWidths(*view, drag.tableID, *result);
    stored = true;
  }
  // Without a step the table shows its stored widths again.
  if (view && !stored) view->updateTableLayout(view->writingWidth());
  // Lowered before update(), which would otherwise return at once. The cells are dropped as well,
  // because refresh passes kept them while the columns moved.
  menuOpen_ = false;
  geometry_.invalidate();
  update();
  controls_.hover().invalidateCursor();
}

bool TableControls::eventFilter(QObject* watched, QEvent* event) {
  if (drag_ && event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    endResize(false);
    // The key is used up here, so the Escape that cancels a drag doesn't also act on the editor.
    return true;
  }
  return QObject::eventFilter(watched, event);
}

} // namespace velmora
