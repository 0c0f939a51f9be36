#pragma once
// The controls around one simple table at a time, while the pointer is over
// it (or within 28 points of it) or the caret is in one of its cells with
// the keyboard in the editor: a table button above its top-left corner
// (the table menu; dragged, it moves the table like a block handle), a row
// button left of the active cell's row, a column button above its column,
// an add-row bar under the table, an add-column bar at its right, and a
// resize handle on the right edge of every column.
//
// Which table: the hovered one, else (the pointer near it) the one served
// now, else the caret's. Which cell: the one under the pointer, else (near)
// the one served last, else the caret's, else the first. Nothing shows while
// block controls may not edit, in a task row's editor, without a window, or
// for a table scrolled out of sight. While a menu is open or a column is
// dragged the controls stay where they are.
//
// Every click and menu item acts through a snapshot of the writing taken
// when the controls were placed or the menu opened (TableControlScope): a
// stale one does nothing. A menu opens without an event loop of its own; its
// chosen item runs after the menu has closed, on the next event-loop turn. A
// column drag shows the dragged widths at once (the layout's preview) and
// changes the library once, at the release, as one "Resize table column"
// step (nothing when the width is as it was, on Escape or when the writing
// changed meanwhile).
//
// Geometry is in document coordinates; the controls are children of the
// viewport. GUI thread only.

#include "Velmora/blocks/TableCellGeometry.h"
#include "Velmora/blocks/TableControlScope.h"
#include "Velmora/blocks/TableEdits.h"
#include "Velmora/blocks/TableMenus.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QAction;
class QMenu;

namespace velmora {

class EditorControlButton;
class EditorControls;
class TableControls;
class TableWidths;
struct OverlayPass;

namespace TableControlRules {

inline constexpr double kNearDistance = 28;

struct ButtonPlace {
  QString key; // "table", "row", "column", "addRow", "addColumn"
  QString label;
  QRectF frame;
};
// The five buttons for table rectangle `table` and active cell `cell` at
// (row, column).
std::vector<ButtonPlace> buttons(const QRectF& table, const QRectF& cell, int row, int column);
// One handle per column of the first row, on its right edge, as high as the
// table.
QRectF handle(const QRectF& table, const QRectF& firstRowCell);
QString handleLabel(int column);

} // namespace TableControlRules

// A thin handle over a column's right edge; pressing and dragging it
// resizes the column.
class TableResizeHandle final : public QWidget {
  Q_OBJECT
public:
  TableResizeHandle(TableControls& controls, QWidget* parent);
  int column = 0;

protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

private:
  TableControls& controls_;
  bool hovered_ = false;
};

class TableControls final : public QObject {
  Q_OBJECT
public:
  // Pops a menu up at a global point and returns; the program's is
  // QMenu::popup. The menu is the view's, and goes once it closes.
  using MenuRunner = std::function<void(QMenu& menu, QPoint at)>;

  TableControls(EditorControls& controls, TableWidths& widths);
  ~TableControls() override;

  // Re-evaluates and places (or hides) everything.
  void update();
  void hide();
  // The pointer over the editor, in document coordinates; none when it left.
  void pointerMoved(std::optional<QPointF> point);

  void setMenuRunner(MenuRunner runner) { runMenu_ = std::move(runner); }
  void showMenu(TableMenuAxis axis, int row, int column);

  // A column drag, from a handle's press (positions in global coordinates).
  void beginResize(int column, QPointF globalPoint);
  void dragResize(QPointF globalPoint);
  void endResize(bool commit);
  bool resizing() const { return drag_.has_value(); }

  const std::optional<QString>& activeID() const { return activeID_; }
  const std::optional<TableCellPosition>& lastCell() const { return lastCell_; }
  bool menuOpen() const { return menuOpen_; }
  EditorControlButton* button(const QString& key) const { return buttons_.value(key); }
  const std::vector<QPointer<TableResizeHandle>>& handles() const { return dividers_; }
  // The visible buttons, then the visible handles.
  std::vector<QWidget*> accessibilityElements() const;
  TableCellGeometry& geometry() { return geometry_; }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  EditorControlButton& place(const TableControlRules::ButtonPlace& place, std::function<void()> click);
  void addRow(const Block& captured);
  void addColumn(const Block& captured, int row);
  void hideGutterFor(const QString& tableID);
  // The open menu hides or goes: the controls are free to move again.
  void menuClosed(const QMenu* menu);

  EditorControls& controls_;
  TableWidths& widths_;
  TableCellGeometry geometry_;
  std::optional<QString> activeID_;
  std::optional<QPointF> pointer_;
  std::optional<TableCellPosition> lastCell_;
  bool menuOpen_ = false;
  // The menu open now, only ever compared (it may be gone).
  const QMenu* openMenu_ = nullptr;
  bool updating_ = false;
  QHash<QString, QPointer<EditorControlButton>> buttons_;
  // What each button's click runs, wrapped by the scope it was placed with.
  QHash<QString, std::function<void()>> clicks_;
  std::vector<QPointer<TableResizeHandle>> dividers_;
  MenuRunner runMenu_;
  QString lastSaid_;
  struct Drag {
    ColumnDrag columns;
    QString tableID;
    TableControlScope scope;
  };
  std::optional<Drag> drag_;
};

} // namespace velmora
