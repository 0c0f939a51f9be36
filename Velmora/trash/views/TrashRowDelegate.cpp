/*
 * Lays out, paints and hit-tests the rows from one function, parts(), so what is drawn and what
 * can be clicked agree. sizeHint() and parts() both take the height from rowHeight(), which must
 * wrap the title at the same width as parts() does. The row, the action under the pointer and
 * whether it is pressed are one shared state: eventFilter() and editorEvent() change it through
 * setPointer(), which asks for a repaint, and paint() reads it. A press followed by a release over
 * the same action ends in a signal with the item's ID.
 */
#include "Velmora/trash/views/TrashRowDelegate.h"

#include "Velmora/controls/look/ControlSurface.h"
#include "Velmora/controls/look/SymbolCatalog.h"
#include "Velmora/controls/look/WrappedLines.h"
#include "Velmora/trash/TrashListModel.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>

namespace velmora {

namespace {

// Off unless asked for ("velmora.window.info=true" in QT_LOGGING_RULES):
// tests that click a row's Restore from outside read where it shows.
Q_LOGGING_CATEGORY(trashRowLog, "velmora.window", QtWarningMsg)

const QString kRestore = QStringLiteral("Restore");

QColor secondaryLabel(Appearance appearance) {
  QColor color = primaryLabelColor(appearance);
  color.setAlphaF(0.5F);
  return color;
}

// Rows show one paragraph of text: line breaks read as spaces.
QString flattened(QString text) {
  // Replaces one character at a time, so a carriage return with a line feed becomes two spaces.
  for (QChar& c : text)
    if (c == u'\n' || c == u'\r' || c == QChar(0x2028) || c == QChar(0x2029)) c = u' ';
  return text;
}

// The drawn shape is 2 px smaller on each side than the rectangle that takes clicks: a 32 px
// button shows a 28 px plate. A look with a fully transparent fill draws no plate.
void paintButton(QPainter* painter, const QRect& rect, const SurfaceLook& look) {
  if (look.fill.alpha() == 0) return;
  painter->setPen(Qt::NoPen);
  painter->setBrush(look.fill);
  painter->drawRoundedRect(QRectF(rect).adjusted(2, 2, -2, -2), 10, 10);
}

} // namespace

// The fonts are taken from the view once, here; a later change of the view's font does not reach
// the rows.
TrashRowDelegate::TrashRowDelegate(Appearance appearance, QAbstractItemView* view)
    : QStyledItemDelegate(view), appearance_(appearance), view_(view) {
  titleFont_ = view->font();
  titleFont_.setPixelSize(14);
  detailFont_ = view->font();
  detailFont_.setPixelSize(12);
  buttonFont_ = view->font();
  buttonFont_.setPixelSize(13);
  buttonFont_.setWeight(QFont::Medium);
  viewportFilter_.install(*this, *view->viewport());
}

void TrashRowDelegate::setReadOnly(bool readOnly) {
  if (readOnly == readOnly_) return;
  readOnly_ = readOnly;
  // Drops a hover or a half-made click, so a press begun before the switch cannot complete after
  // it. setPointer() repaints only when there was something to drop, hence the update that
  // follows.
  setPointer({}, Action::none, false);
  view_->viewport()->update();
}

// The label is drawn centred, so the 22 extra pixels leave 11 on either side.
int TrashRowDelegate::restoreWidth() const {
  return QFontMetrics(buttonFont_).horizontalAdvance(kRestore) + 22;
}

// Only decides whether one line is enough; longer titles count as two lines however long they are,
// the same limit paint() gives to wrappedLines().
int TrashRowDelegate::titleLines(const QString& title, int width) const {
  return QFontMetrics(titleFont_).horizontalAdvance(flattened(title)) <= width ? 1 : 2;
}

TrashRowDelegate::Parts TrashRowDelegate::parts(const QRect& item, const QModelIndex& index) const {
  const int viewport = view_->viewport()->width();
  // Never negative, even in a very narrow view. A viewport of 1000 gives the full 880 with the
  // column starting at 60; one of 600 gives 552, starting at 24.
  const int width = std::max(0, std::min(kColumnWidth, viewport - 2 * kSideMargin));
  const int left = (viewport - width) / 2;
  const int height = rowHeight(index, width);

  Parts parts;
  // The height comes from rowHeight(), not from the item's rectangle, which also holds the spacing
  // or bottom margin under the plate.
  parts.plate = QRect(left, item.top(), width, height);
  const QRect inner = parts.plate.adjusted(kPadding, kPadding, -kPadding, -kPadding);
  const int middle = inner.center().y();
  parts.symbol = QRect(inner.left(), inner.top(), kSymbolFrame, inner.height());
  // Placed from the right: first this button, then Restore, and the text gets what is left.
  // QRect::right() is the last pixel inside, so the + 1 gives the true edge.
  parts.more = QRect(inner.right() + 1 - kButtonHeight, middle - kButtonHeight / 2, kButtonHeight, kButtonHeight);
  parts.restore = QRect(parts.more.left() - kGap - restoreWidth(), parts.more.top(), restoreWidth(), kButtonHeight);
  const int textLeft = parts.symbol.right() + 1 + kGap;
  const int textWidth = std::max(0, parts.restore.left() - kGap - textLeft);

  const QFontMetrics title(titleFont_), detail(detailFont_);
  const int titleHeight = titleLines(index.data(Qt::DisplayRole).toString(), textWidth) * title.lineSpacing();
  const int textHeight = titleHeight + 5 + detail.lineSpacing();
  const int textTop = middle - textHeight / 2;
  parts.title = QRect(textLeft, textTop, textWidth, titleHeight);
  parts.detail = QRect(textLeft, textTop + titleHeight + 5, textWidth, detail.lineSpacing());
  return parts;
}

// The text width has to equal the one parts() arrives at, or a title could be measured as one line
// and laid out as two. For a column of 880 and a Restore of 70: 880 - 20 - 28 - 36 - 70 - 32 =
// 694.
int TrashRowDelegate::rowHeight(const QModelIndex& index, int columnWidth) const {
  const int textWidth = columnWidth - 2 * kPadding - kSymbolFrame - 3 * kGap - restoreWidth() - kButtonHeight;
  const QFontMetrics title(titleFont_), detail(detailFont_);
  const int text = titleLines(index.data(Qt::DisplayRole).toString(), std::max(0, textWidth)) * title.lineSpacing() +
                   5 + detail.lineSpacing();
  // With line spacings of 17 for the title and 15 for the detail, one title line gives 17 + 5 + 15
  // = 37, so a row of 57; two lines give 74. The buttons' 32 is the least the content can be.
  return std::max(kButtonHeight, text) + 2 * kPadding;
}

QSize TrashRowDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const {
  const int viewport = view_->viewport()->width();
  const int width = std::max(0, std::min(kColumnWidth, viewport - 2 * kSideMargin));
  // A row of 57 asks for 61 with its spacing; as the last row it asks for 85, the bottom margin
  // replacing the spacing.
  int height = rowHeight(index, width) + kRowSpacing;
  // The list's bottom margin belongs to its last row, so it scrolls with it.
  if (index.row() == index.model()->rowCount() - 1) height += kBottomMargin - kRowSpacing;
  return {viewport, height};
}

// Cached by name alone, which holds because the appearance never changes after construction. The
// reference points into the hash and a later insertion may move it, so use it at once.
const QIcon& TrashRowDelegate::symbol(const QString& name) const {
  auto found = symbols_.find(name);
  if (found == symbols_.end()) found = symbols_.insert(name, symbolIcon(name, secondaryLabel(appearance_)));
  return *found;
}

void TrashRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const Parts row = parts(option.rect, index);
  const bool live = !readOnly_;
  const bool windowActive = view_->window() && view_->window()->isActiveWindow();
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  if (!live) painter->setOpacity(0.5);

  if (live && (option.state & QStyle::State_MouseOver)) {
    QColor hover = primaryLabelColor(appearance_);
    hover.setAlphaF(0.025F);
    painter->setPen(Qt::NoPen);
    painter->setBrush(hover);
    painter->drawRoundedRect(QRectF(row.plate), 10, 10);
  }

  // A 16 px glyph centred in the 28 px frame: QRect::center() is 13 from the left, less 7 leaves 6
  // on each side.
  const QRect glyph(row.symbol.center().x() - 7, row.symbol.center().y() - 7, 16, 16);
  symbol(index.data(TrashListModel::SymbolRole).toString()).paint(painter, glyph);

  painter->setPen(primaryLabelColor(appearance_));
  painter->setFont(titleFont_);
  const QStringList lines = wrappedLines(index.data(Qt::DisplayRole).toString(), titleFont_, row.title.width(), 2);
  const int lineHeight = QFontMetrics(titleFont_).lineSpacing();
  for (qsizetype i = 0; i < lines.size(); ++i)
    painter->drawText(QRect(row.title.left(), row.title.top() + int(i) * lineHeight, row.title.width(), lineHeight),
                      Qt::AlignLeft | Qt::AlignVCenter, lines[i]);

  painter->setPen(secondaryLabel(appearance_));
  painter->setFont(detailFont_);
  const QString detail = flattened(index.data(TrashListModel::DetailRole).toString());
  painter->drawText(row.detail, Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(detailFont_).elidedText(detail, Qt::ElideRight, row.detail.width()));

  // Read-only rows show neither hover nor press, whatever the pointer state says.
  const bool pointed = live && pointerIndex_ == index;
  SurfaceInput restore;
  restore.emphasis = ControlEmphasis::secondary;
  restore.hovered = pointed && pointerAction_ == Action::restore;
  restore.pressed = restore.hovered && pressed_;
  restore.enabled = live;
  restore.windowActive = windowActive;
  restore.appearance = appearance_;
  const SurfaceLook restoreLook = surfaceLook(restore);
  paintButton(painter, row.restore, restoreLook);
  painter->setPen(restoreLook.label);
  painter->setFont(buttonFont_);
  painter->drawText(row.restore, Qt::AlignCenter, kRestore);
  if (trashRowLog().isInfoEnabled() && view_->window()) {
    const QString id = index.data(TrashListModel::IdRole).toString();
    const QPoint at = view_->viewport()->mapTo(view_->window(), row.restore.center());
    // Written only when the spot differs from the last one noted for this item, so plain repaints
    // do not repeat the line.
    if (saidRestore_.value(id) != at)
      qCInfo(trashRowLog, "trash row %s: restore at %d,%d in the window", qUtf8Printable(id), at.x(), at.y());
    saidRestore_.insert(id, at);
  }

  // Copied for the enabled state, window activity and appearance; emphasis and pointer state are
  // then set for this button.
  SurfaceInput more = restore;
  more.emphasis = ControlEmphasis::quiet;
  more.hovered = pointed && pointerAction_ == Action::more;
  more.pressed = more.hovered && pressed_;
  paintButton(painter, row.more, surfaceLook(more));
  const QRect dots(row.more.center().x() - 7, row.more.center().y() - 7, 16, 16);
  symbolIcon(QStringLiteral("ellipsis"), secondaryLabel(appearance_)).paint(painter, dots);
  painter->restore();
}

TrashRowDelegate::Action TrashRowDelegate::actionAt(const QPoint& point, const QRect& item,
                                                    const QModelIndex& index) const {
  const Parts row = parts(item, index);
  if (row.restore.contains(point)) return Action::restore;
  if (row.more.contains(point)) return Action::more;
  return Action::none;
}

void TrashRowDelegate::setPointer(const QModelIndex& index, Action action, bool pressed) {
  // Mouse moves within one button end here, without a repaint for each.
  if (QModelIndex(pointerIndex_) == index && pointerAction_ == action && pressed_ == pressed) return;
  pointerIndex_ = index;
  pointerAction_ = action;
  pressed_ = pressed;
  // Goes through the filter's own viewport, not view_, because a Leave may still arrive while the
  // view is being destroyed.
  if (QWidget* viewport = viewportFilter_.viewport()) viewport->update();
}

bool TrashRowDelegate::editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) {
  const auto type = event->type();
  if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease && type != QEvent::MouseButtonDblClick)
    return false;
  const auto* mouse = static_cast<QMouseEvent*>(event);
  const Action action = readOnly_ ? Action::none : actionAt(mouse->position().toPoint(), option.rect, index);
  if (mouse->button() != Qt::LeftButton) return false;
  // Qt sends a double-click in place of the second press, so it counts as a press here; otherwise
  // every second click of a fast series would be lost.
  if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) {
    setPointer(index, action, action != Action::none);
    return action != Action::none;
  }
  // A click is a press and a release over the same action.
  const bool clicked = pressed_ && QModelIndex(pointerIndex_) == index && pointerAction_ == action;
  setPointer(index, action, false);
  if (!clicked || action == Action::none) return false;
  // Copied before the signal, whose receiver may change the model; the index is not used after it.
  const QString id = index.data(TrashListModel::IdRole).toString();
  if (action == Action::restore) {
    Q_EMIT restoreRequested(id);
  } else {
    const QRect more = parts(option.rect, index).more;
    Q_EMIT moreActionsRequested(id, QRect(view_->viewport()->mapToGlobal(more.topLeft()), more.size()));
  }
  return true;
}

bool TrashRowDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) {
  if (event->type() != QEvent::ToolTip) return QStyledItemDelegate::helpEvent(event, view, option, index);
  // Tips also show while read-only, since readOnly_ is not asked here.
  const Parts row = parts(option.rect, index);
  QString tip;
  if (row.more.contains(event->pos()))
    tip = QStringLiteral("More actions");
  else if (row.title.contains(event->pos()))
    tip = index.data(Qt::ToolTipRole).toString();
  if (tip.isEmpty())
    QToolTip::hideText();
  else
    QToolTip::showText(event->globalPos(), tip, view->viewport());
  return true;
}

bool TrashRowDelegate::eventFilter(QObject* watched, QEvent* event) {
  // The view hands presses and releases to the delegate, but not moves: the
  // button under the pointer is followed here. The view is asked what it is
  // now: while it is torn down, its viewport going with it, it is no item
  // view any more (only a widget) and is left alone.
  const auto* viewport = viewportFilter_.watches(watched) ? static_cast<QWidget*>(watched) : nullptr;
  if (const auto* view = viewport ? qobject_cast<const QAbstractItemView*>(viewport->parentWidget()) : nullptr) {
    if (event->type() == QEvent::Leave) {
      setPointer({}, Action::none, false);
    } else if (event->type() == QEvent::MouseMove) {
      const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
      const QModelIndex index = view->indexAt(at);
      const Action action = readOnly_ || !index.isValid() ? Action::none : actionAt(at, view->visualRect(index), index);
      // A press lasts only while the pointer stays on the button where it began. Sliding off
      // clears it, and sliding back does not bring it back, so that release is no click.
      setPointer(index, action, pressed_ && action == pointerAction_ && QModelIndex(pointerIndex_) == index);
    }
  }
  return QStyledItemDelegate::eventFilter(watched, event);
}

} // namespace velmora
