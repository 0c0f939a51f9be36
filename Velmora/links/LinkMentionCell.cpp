/*
 * Turns one link mention into a label, place name, icon and size, and paints them. make() reads
 * the address once, refresh() picks the texts and icon from the local title or the store's record,
 * and size() and draw() then work from those stored fields alone. The two must agree on the space
 * around the text: 34 points, of which 26 lie left of the label and 8 at the right edge.
 */
#include "Velmora/links/LinkMentionCell.h"

#include "Velmora/links/LinkMetadataStore.h"
#include "core/interchange/LinkAddress.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTextOption>

#include <algorithm>
#include <cmath>

namespace velmora {

namespace link_cell {

// The offsets are in points from the square's top left corner and assume a side of 14; a larger
// square would not enlarge the symbol. A page is a sheet with its upper right corner cut and two
// text lines, otherwise an arrow points up and to the right. The pen and brush set here are undone
// by restore(), so the caller's painter state survives.
void drawSymbol(QPainter& painter, const QRectF& square, bool page, const QColor& color) {
  painter.save();
  QPen pen(color, 1.4);
  pen.setCapStyle(Qt::RoundCap);
  pen.setJoinStyle(Qt::RoundJoin);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  const double x = square.left();
  const double y = square.top();
  if (page) {
    QPainterPath sheet;
    sheet.moveTo(x + 3, y + 1.5);
    sheet.lineTo(x + 8.5, y + 1.5);
    sheet.lineTo(x + 11.5, y + 4.5);
    sheet.lineTo(x + 11.5, y + 12.5);
    sheet.lineTo(x + 3, y + 12.5);
    sheet.closeSubpath();
    painter.drawPath(sheet);
    painter.drawLine(QPointF(x + 5, y + 7), QPointF(x + 9.5, y + 7));
    painter.drawLine(QPointF(x + 5, y + 9.5), QPointF(x + 9.5, y + 9.5));
  } else {
    painter.drawLine(QPointF(x + 3.5, y + 10.5), QPointF(x + 10.5, y + 3.5));
    painter.drawLine(QPointF(x + 5, y + 3.5), QPointF(x + 10.5, y + 3.5));
    painter.drawLine(QPointF(x + 10.5, y + 3.5), QPointF(x + 10.5, y + 9));
  }
  painter.restore();
}

} // namespace link_cell

LinkMentionCell LinkMentionCell::make(const LinkMention& mention) {
  LinkMentionCell cell;
  cell.mention = mention;
  cell.fallbackTitle = mention.fallbackTitle();
  cell.webDomain = LinkAddress::domain(mention.url);
  cell.label = mention.title ? *mention.title : cell.fallbackTitle;
  cell.domain = cell.webDomain;
  return cell;
}

// The lower bound is applied last, so it wins: 500 gives 330, 200 stays 200, and 20, zero or a
// negative width gives 60.
double LinkMentionCell::widthCap(double available) {
  return std::max(std::min(available, kWidestChip), kNarrowestCap);
}

bool LinkMentionCell::refresh(const LinkMetadataStore* store, double width, bool nowCompleted,
                              const std::optional<QString>& localTitle) {
  // Covers a cell that was filled without make(), whose two texts from the address are still
  // empty.
  if (webDomain.isEmpty() && fallbackTitle.isEmpty()) {
    fallbackTitle = mention.fallbackTitle();
    webDomain = LinkAddress::domain(mention.url);
  }
  QString newLabel;
  QString newDomain = webDomain;
  // A local title keeps the store out of it, so such a chip has no fetched icon and draws the page
  // symbol. The pointer leads into the store's map and is used only within this call.
  const LinkMetadataEntry* fetched = store && !localTitle ? store->entry(mention.url) : nullptr;
  // The chip's own title wins even over a local one; a local link then changes only the place
  // name.
  if (mention.title) {
    newLabel = *mention.title;
    if (localTitle) newDomain = QStringLiteral("Velmora");
  } else if (localTitle) {
    newLabel = *localTitle;
    newDomain = QStringLiteral("Velmora");
  } else if (fetched && fetched->title) {
    newLabel = *fetched->title;
  } else {
    newLabel = fallbackTitle;
  }
  const double newCap = widthCap(width);
  const std::optional<QByteArray> newIcon = fetched ? fetched->icon : std::nullopt;
  // Must be worked out before the assignments below overwrite the old values. The capped width is
  // compared, not the offered one, so growing from 400 to 500 is no change: both give 330.
  const bool changed = newLabel != label || newDomain != domain || newCap != maxWidth || nowCompleted != completed ||
                       newIcon != iconData;
  label = newLabel;
  domain = newDomain;
  maxWidth = newCap;
  completed = nowCompleted;
  local = localTitle.has_value();
  // The image is decoded only when its bytes differ, as this runs on frequent passes. Bytes that
  // do not decode leave a null image, and draw() falls back to the symbol.
  if (newIcon != iconData) {
    iconData = newIcon;
    icon = iconData ? QImage::fromData(*iconData) : QImage();
  }
  return changed;
}

QFont LinkMentionCell::labelFont() {
  QFont font;
  font.setPixelSize(14);
  return font;
}

QFont LinkMentionCell::domainFont() {
  QFont font;
  font.setPixelSize(11);
  return font;
}

// A label of 100.3 and a place name of 50.2 give ceil(100.3 + 62.2) + 34 = 197, unless maxWidth is
// smaller. The place name is given 12 points here but 10 in draw(), which leaves an uncapped chip
// a little slack before its label would be elided.
QSizeF LinkMentionCell::size() const {
  const double labelWidth = QFontMetricsF(labelFont()).horizontalAdvance(label);
  const double domainWidth = showsDomain() ? QFontMetricsF(domainFont()).horizontalAdvance(domain) + 12 : 0;
  return {std::min(std::ceil(labelWidth + domainWidth) + 34, maxWidth), kHeight};
}

QString LinkMentionCell::accessibleLabel() const {
  return label + QStringLiteral(" · ") + domain;
}

void LinkMentionCell::draw(QPainter& painter, const QRectF& frame, const QColor& ink, const QColor& secondary,
                           bool hovered, bool activeWindow) const {
  QColor labelInk = ink;
  // The fill below is derived from this ink, so completion fades both: opaque ink gives a hovered
  // fill of 0.45 * 0.105, about 0.047.
  if (completed) labelInk.setAlphaF(labelInk.alphaF() * 0.45f);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  QColor fill = labelInk;
  fill.setAlphaF(static_cast<float>(labelInk.alphaF() * (hovered && activeWindow ? 0.105 : 0.055)));
  painter.setPen(Qt::NoPen);
  painter.setBrush(fill);
  painter.drawRoundedRect(frame.adjusted(1, 1, -1, -1), 5, 5);

  const double middle = frame.center().y();
  const QRectF square(frame.left() + 7, middle - 7, 14, 14);
  // Fades only the icon. The opacity goes back to 1 before the text, whose colour already carries
  // its own fading.
  painter.setOpacity(completed ? 0.5 : 1.0);
  if (!icon.isNull())
    painter.drawImage(square, icon);
  else
    link_cell::drawSymbol(painter, square, local, secondary);
  painter.setOpacity(1.0);

  const double width = frame.width();
  double domainWidth = 0;
  // The place name takes at most 40 percent: a 300 point chip gives it up to 120 and leaves the
  // label 300 - 34 - 120 = 146. Below the threshold domainWidth stays 0 and the label gets that
  // room.
  if (showsDomain() && width >= kDomainShownFrom)
    domainWidth = std::min(QFontMetricsF(domainFont()).horizontalAdvance(domain) + 10, 0.4 * width);

  const QFontMetricsF labelMetrics(labelFont());
  const double labelRoom = std::max(1.0, width - 34 - domainWidth);
  painter.setFont(labelFont());
  painter.setPen(labelInk);
  painter.drawText(QRectF(frame.left() + 26, middle - 9, labelRoom, 19), Qt::AlignLeft | Qt::AlignVCenter,
                   labelMetrics.elidedText(label, Qt::ElideRight, labelRoom));
  if (domainWidth > 0) {
    const QFontMetricsF domainMetrics(domainFont());
    painter.setFont(domainFont());
    painter.setPen(secondary);
    // The label's box ends 8 points before this one starts, and this one ends 8 points before the
    // chip's right edge.
    painter.drawText(QRectF(frame.right() - domainWidth, middle - 7, domainWidth - 8, 16),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     domainMetrics.elidedText(domain, Qt::ElideRight, domainWidth - 8));
  }
  painter.restore();
}

} // namespace velmora
