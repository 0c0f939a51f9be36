/*
 * Feeds the Library list and paints its rows. The model points into the caller's vector and
 * answers each role from the match in place; the delegate gets that match back through matchRole
 * and reads the highlight, pin and detail through their own roles. setRows derives two list-wide
 * flags, from which sizeHint gives one common height, while paint centres each row's own text
 * within it. Changes of highlight, pins or enabling emit restyle signals instead of dataChanged,
 * so the view has to be connected to them to repaint.
 */
#include "Velmora/library/views/page/LibraryRows.h"

#include "Velmora/library/LibrarySession.h"

#include <QAbstractItemView>

#include <QFontMetrics>
#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QToolTip>
#include <algorithm>

namespace velmora {

namespace {

// Black or white with partial alpha, so the text blends with the background or highlight beneath
// it: 217 of 255 is about 85 percent.
QColor libraryPrimaryText(Appearance appearance) {
  return appearance == Appearance::dark ? QColor(255, 255, 255, 217) : QColor(0, 0, 0, 217);
}
QColor librarySecondaryText(Appearance appearance) {
  return appearance == Appearance::dark ? QColor(255, 255, 255, 140) : QColor(0, 0, 0, 128);
}

// Sizes are set in pixels, so the base font gives its family and style but its own size has no
// effect on the rows.
QFont rowFont(const QFont& base, int pixels, QFont::Weight weight) {
  QFont font = base;
  font.setPixelSize(pixels);
  font.setWeight(weight);
  return font;
}

// Up to `lines` lines of `text` in `rect`, the last one elided.
void drawWrapped(QPainter& painter, const QRect& rect, const QString& text, const QFont& font, int lines) {
  const QFontMetrics metrics(font);
  QTextLayout layout(text, font);
  layout.beginLayout();
  int y = rect.top();
  for (int line = 0; line < lines; ++line) {
    QTextLine textLine = layout.createLine();
    if (!textLine.isValid()) break;
    textLine.setLineWidth(rect.width());
    // A line is the last one when the limit is reached or when it runs to the end of the text, so
    // a short title stops early.
    const bool last = line == lines - 1 || textLine.textStart() + textLine.textLength() >= text.size();
    if (last) {
      // Takes everything from this line's start, not just what fits on it, so that elidedText sees
      // the overflow and adds the ellipsis. simplified() turns line breaks in that remainder into
      // spaces.
      const QString rest = text.mid(textLine.textStart()).simplified();
      painter.drawText(QRect(rect.left(), y, rect.width(), metrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                       metrics.elidedText(rest, Qt::ElideRight, rect.width()));
      break;
    }
    painter.drawText(QRect(rect.left(), y, rect.width(), metrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     text.mid(textLine.textStart(), textLine.textLength()));
    y += metrics.height();
  }
  layout.endLayout();
}

// The two glyphs of a row, drawn rather than taken from an icon theme.
void drawRowIcon(QPainter& painter, const QRectF& box, bool workspace, const QColor& colour) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  QPen pen(colour, 1.4);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  const QPointF centre = box.center();
  if (workspace) {
    // Two squares and the gap span 5.5 + 1.6 + 5.5 = 12.6, so the first starts 6.3 left of and
    // above the centre and the grid sits evenly around it.
    const double side = 5.5, gap = 1.6;
    for (int row = 0; row < 2; ++row)
      for (int column = 0; column < 2; ++column)
        painter.drawRoundedRect(QRectF(centre.x() - side - gap / 2 + column * (side + gap),
                                       centre.y() - side - gap / 2 + row * (side + gap), side, side),
                                1.2, 1.2);
  } else {
    const double widths[] = {12, 8, 12, 8};
    for (int line = 0; line < 4; ++line) {
      // The four strokes lie at -5, -1.6, 1.8 and 5.2 from the centre, all starting at the same
      // left edge.
      const double y = centre.y() - 5 + line * 3.4;
      painter.drawLine(QPointF(centre.x() - 6, y), QPointF(centre.x() - 6 + widths[line], y));
    }
  }
  painter.restore();
}

void drawPin(QPainter& painter, const QRectF& box, const QColor& colour) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(colour);
  const QPointF c = box.center();
  // The head reaches 0.7 below the box's centre and the needle starts at the centre, so the two
  // overlap without a gap.
  painter.drawEllipse(QPointF(c.x(), c.y() - 2.5), 3.2, 3.2);
  painter.setPen(QPen(colour, 1.3));
  painter.drawLine(QPointF(c.x(), c.y()), QPointF(c.x(), c.y() + 5));
  painter.restore();
}

} // namespace

QString libraryRowDetail(const SearchMatch& match) {
  QString detail = match.detail();
  // The pair goes first so that "a\r\nb" becomes "a b"; replacing the single characters first
  // would leave two spaces.
  detail.replace(QLatin1String("\r\n"), QLatin1String(" "));
  for (QChar breakChar : {QChar(u'\n'), QChar(u'\r'), QChar(0x2028), QChar(0x2029)}) detail.replace(breakChar, u' ');
  return detail;
}

bool libraryRowHasDetail(const SearchMatch& match) {
  // What detail() would join, without joining it: this runs for every row
  // the list measures.
  if (match.workspaceID) return match.context && !match.context->isEmpty();
  return (!match.isContentPreview && !match.preview.isEmpty()) || (match.context && !match.context->isEmpty());
}

// The pointer and both flags change inside the reset, so the size queries that follow it see
// values that belong together. The highlight is kept as an ID, not a row number, and so needs no
// translation for the new list.
void LibraryRowModel::setRows(const std::vector<SearchMatch>& rows) {
  beginResetModel();
  rows_ = &rows;
  anyPreview_ = std::any_of(rows.begin(), rows.end(), [](const SearchMatch& row) { return row.isContentPreview; });
  anyDetail_ = std::any_of(rows.begin(), rows.end(), [](const SearchMatch& row) { return libraryRowHasDetail(row); });
  endResetModel();
}

int LibraryRowModel::rowOf(const QString& id) const {
  // A scan that makes no strings: cheaper than an index built per list.
  const auto found =
      std::find_if(rows_->begin(), rows_->end(), [&](const SearchMatch& row) { return searchMatchHasID(row, id); });
  return found == rows_->end() ? -1 : static_cast<int>(found - rows_->begin());
}

void LibraryRowModel::touch(int row) {
  // rowOf gives -1 for an ID the list does not hold, and there is then nothing to repaint.
  if (row >= 0) Q_EMIT rowsRestyled(row);
}

void LibraryRowModel::setHighlight(const std::optional<QString>& id) {
  if (id == highlight_) return;
  const int before = highlight_ ? rowOf(*highlight_) : -1;
  // Set after the old row is looked up and before either signal, so a slot that repaints at once
  // draws the old row plain and the new one marked.
  highlight_ = id;
  touch(before);
  touch(id ? rowOf(*id) : -1);
}

void LibraryRowModel::setPinned(QSet<QString> workspaceIDs) {
  // An unchanged set emits nothing, which spares a repaint of all rows when the same pins are
  // handed over again.
  if (workspaceIDs == pinned_) return;
  pinned_ = std::move(workspaceIDs);
  Q_EMIT allRowsRestyled();
}

void LibraryRowModel::setEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  Q_EMIT allRowsRestyled();
}

int LibraryRowModel::rowCount(const QModelIndex& parent) const {
  // A flat list: a valid parent is a row, and rows have no children.
  return parent.isValid() ? 0 : static_cast<int>(rows_->size());
}

QVariant LibraryRowModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const SearchMatch& match = (*rows_)[static_cast<std::size_t>(index.row())];
  switch (role) {
  case Qt::DisplayRole: return match.title;
  case Qt::AccessibleTextRole: return match.title;
  case Qt::AccessibleDescriptionRole: return libraryRowHasDetail(match) ? libraryRowDetail(match) : QString();
  // The address of the element in the caller's vector, passed as an integer. It holds only as long
  // as that vector is unchanged, so use it at once and do not store it.
  case matchRole: return QVariant::fromValue(reinterpret_cast<quintptr>(&match));
  case highlightedRole: return highlight_ && *highlight_ == match.id();
  case pinnedRole: return match.workspaceID && pinned_.contains(*match.workspaceID);
  case detailRole: return libraryRowHasDetail(match) ? libraryRowDetail(match) : QString();
  default: return {};
  }
}

Qt::ItemFlags LibraryRowModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  // Without flags the view offers no selection and clears State_Enabled in the option, which is
  // what makes paint dim the row and drop its hover fill.
  return enabled_ ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

LibraryRowDelegate::LibraryRowDelegate(Appearance appearance, QObject* parent)
    : QStyledItemDelegate(parent), appearance_(appearance) {}

void LibraryRowDelegate::measure(const QFont& base) const {
  // titleLine_ starts at 0, which forces the first measurement; later calls return here until the
  // base font differs.
  if (titleLine_ > 0 && base == measuredFont_) return;
  measuredFont_ = base;
  titleLine_ = QFontMetrics(rowFont(base, 14, QFont::Medium)).height();
  detailLine_ = QFontMetrics(rowFont(base, 13, QFont::Normal)).height();
}

QSize LibraryRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  // Heights come from the row's kind, never from measuring its text: the
  // list asks for every row's size.
  measure(option.font);
  // Every row is as tall as the tallest the list holds (see the model).
  const auto* model = qobject_cast<const LibraryRowModel*>(index.model());
  int height = titleLine_ * (model && model->anyTwoLineTitle() ? 2 : 1);
  if (model && model->anyDetail()) height += 6 + detailLine_;
  return {option.rect.width(), std::max(50, height + 2 * kPadding)};
}

void LibraryRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  // An invalid index yields an empty variant, which converts to 0 and so to a null match.
  const auto* match = reinterpret_cast<const SearchMatch*>(index.data(LibraryRowModel::matchRole).value<quintptr>());
  if (!match) return;
  const bool enabled = option.state & QStyle::State_Enabled;
  const bool highlighted = index.data(LibraryRowModel::highlightedRole).toBool();
  const bool hovered = enabled && (option.state & QStyle::State_MouseOver);
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  if (highlighted || hovered) {
    QColor fill = appearance_ == Appearance::dark ? QColor(255, 255, 255) : QColor(0, 0, 0);
    // The highlight wins over hover, and since hover alone requires an enabled row, a disabled row
    // can still show its highlight.
    fill.setAlphaF(highlighted ? 0.08 : 0.04);
    QPainterPath path;
    path.addRoundedRect(QRectF(option.rect).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    painter->fillPath(path, fill);
  }
  // Set after the background is filled, so the icon, text and pin fade but the highlight keeps its
  // strength.
  if (!enabled) painter->setOpacity(0.5);
  const QColor primary = libraryPrimaryText(appearance_);
  const QColor secondary = librarySecondaryText(appearance_);
  QRect inner = option.rect.adjusted(kPadding, kPadding, -kPadding, -kPadding);
  drawRowIcon(*painter, QRectF(inner.left(), option.rect.center().y() - 11, kIconWidth, 22),
              match->workspaceID.has_value(), secondary);
  // Text starts 14 + 22 + 14 = 50 pixels from the row's left edge. A pin takes another 26 off the
  // right, so only pinned rows lose that width.
  inner.setLeft(inner.left() + kIconWidth + 14);
  const bool pinned = index.data(LibraryRowModel::pinnedRole).toBool();
  if (pinned) {
    drawPin(*painter, QRectF(inner.right() - 12, option.rect.center().y() - 6, 12, 12), secondary);
    inner.setRight(inner.right() - 12 - 14);
  }
  const QFont titleFont = rowFont(option.font, 14, match->isContentPreview ? QFont::Normal : QFont::Medium);
  const QFont detailFont = rowFont(option.font, 13, QFont::Normal);
  const QString detail = index.data(LibraryRowModel::detailRole).toString();
  const int titleLines = match->isContentPreview ? 2 : 1;
  const int titleHeight = QFontMetrics(titleFont).height() * titleLines;
  const int detailHeight = detail.isEmpty() ? 0 : 6 + QFontMetrics(detailFont).height();
  // Title and detail are centred as one block: with lines of 17 and 16 pixels, a one-line title
  // and its detail take 17 + 6 + 16 = 39, so the block starts 19 above the centre.
  int top = option.rect.center().y() - (titleHeight + detailHeight) / 2;
  // A one-line title that needs fewer lines than it may take is centred as
  // the lines it uses.
  painter->setPen(primary);
  painter->setFont(titleFont);
  drawWrapped(*painter, QRect(inner.left(), top, inner.width(), titleHeight), match->title, titleFont, titleLines);
  if (!detail.isEmpty()) {
    painter->setPen(secondary);
    painter->setFont(detailFont);
    const QFontMetrics metrics(detailFont);
    painter->drawText(QRect(inner.left(), top + titleHeight + 6, inner.width(), metrics.height()),
                      Qt::AlignLeft | Qt::AlignVCenter, metrics.elidedText(detail, Qt::ElideRight, inner.width()));
  }
  painter->restore();
}

bool LibraryRowDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) {
  if (!event || !view || event->type() != QEvent::ToolTip)
    return QStyledItemDelegate::helpEvent(event, view, option, index);
  // The full title is shown here because paint may have elided it. The span makes Qt treat the
  // tooltip as rich text, which wraps long titles.
  const QString title = index.data(Qt::DisplayRole).toString();
  if (title.isEmpty()) return false;
  // The title is the user's text: escaped inside markup of our own, so it
  // shows as written and never as markup.
  QToolTip::showText(event->globalPos(), QStringLiteral("<span>%1</span>").arg(title.toHtmlEscaped()), view);
  return true;
}

} // namespace velmora
