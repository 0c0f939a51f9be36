#pragma once
// Paints every row of the Trash list and answers clicks on its two actions,
// so a long Trash costs one delegate, not widgets per row. A row, in a column
// at most 880 wide centred in the list (24 from its sides, 28 below the last
// row, 4 between rows): on a plate (radius 10, the primary colour at 2.5 %
// under the pointer), 10 inside it and 12 between parts, the item's symbol in
// a 28-wide frame, the title (14 px, at most two lines) over the detail
// (12 px, secondary, one line), a "Restore" button and a 32 px "More actions"
// button. While the library is read-only the rows are dimmed and ignore
// clicks.

#include "Velmora/controls/look/ViewportFilter.h"

#include "Velmora/controls/look/ControlPalette.h"

#include <QFont>
#include <QHash>
#include <QIcon>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QStyledItemDelegate>

class QAbstractItemView;

namespace velmora {

class TrashRowDelegate final : public QStyledItemDelegate {
  Q_OBJECT
public:
  static constexpr int kColumnWidth = 880;
  static constexpr int kSideMargin = 24;
  static constexpr int kBottomMargin = 28;
  static constexpr int kRowSpacing = 4;
  static constexpr int kPadding = 10;
  static constexpr int kGap = 12;
  static constexpr int kSymbolFrame = 28;
  static constexpr int kButtonHeight = 32;

  // Where a row's parts lie, in the view's viewport coordinates.
  struct Parts {
    QRect plate;
    QRect symbol;
    QRect title;
    QRect detail;
    QRect restore;
    QRect more;
  };

  TrashRowDelegate(Appearance appearance, QAbstractItemView* view);

  void setReadOnly(bool readOnly);
  Parts parts(const QRect& item, const QModelIndex& index) const;

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
  bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                 const QModelIndex& index) override;

Q_SIGNALS:
  void restoreRequested(const QString& itemID);
  // `anchor`: the global point under the button's lower left corner.
  // `anchor` is the row's "More actions" button on the screen.
  void moreActionsRequested(const QString& itemID, const QRect& anchor);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  enum class Action { none, restore, more };

  int restoreWidth() const;
  int titleLines(const QString& title, int width) const;
  int rowHeight(const QModelIndex& index, int columnWidth) const;
  Action actionAt(const QPoint& point, const QRect& item, const QModelIndex& index) const;
  void setPointer(const QModelIndex& index, Action action, bool pressed);
  const QIcon& symbol(const QString& name) const;

  Appearance appearance_;
  QPointer<QAbstractItemView> view_;
  bool readOnly_ = false;
  QFont titleFont_;
  QFont detailFont_;
  QFont buttonFont_;
  QPersistentModelIndex pointerIndex_;
  Action pointerAction_ = Action::none;
  bool pressed_ = false;
  mutable QHash<QString, QIcon> symbols_;
  // Where each row's Restore was last said to show (the window's log).
  mutable QHash<QString, QPoint> saidRestore_;
  // The view's viewport, kept as it was when watching began: its last events
  // come while the view around it is already being destroyed, when asking
  // the view for its viewport is no longer valid. Last, so it goes first.
  ViewportFilter viewportFilter_;
};

} // namespace velmora
