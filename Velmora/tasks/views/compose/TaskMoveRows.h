#pragma once
// How the move picker draws a destination: the thought's title in 13-pixel
// medium type, and, while the user is searching, its preview beneath in the
// smaller 12-pixel secondary (grey) type; each at most two lines, the
// second ending in "…" when more remains, with 9 pixels of padding around the
// pair and 4 between the lines.

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>
#include <QStyledItemDelegate>

namespace velmora {

struct TaskMoveRowLook {
  QFont title;
  QFont preview;
  QColor titleColour;
  QColor previewColour;

  static TaskMoveRowLook of(const QFont& base, const QPalette& palette);
};

// The item data the rows are drawn from (the display text keeps both lines
// for assistive technology).
inline constexpr int kTaskMoveTitleRole = Qt::UserRole + 2;
inline constexpr int kTaskMovePreviewRole = Qt::UserRole + 3;

// A row's height for this width; an empty preview takes no line.
int taskMoveRowHeight(const TaskMoveRowLook& look, const QString& title, const QString& preview, int width);

class TaskMoveRowDelegate final : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

} // namespace velmora
