/*
 * Places a given field inside a rounded, tinted box and paints a magnifying glass in the margin
 * left for it. The layout's margins and glassRect() use the same constants, which keeps the field
 * clear of the drawing.
 */
#include "Velmora/canvas/views/ContentPickerSearchRow.h"

#include "Velmora/controls/look/ControlSurface.h"
#include "Velmora/controls/look/SymbolCatalog.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace velmora {

ContentPickerSearchRow::ContentPickerSearchRow(QWidget* field, Appearance appearance, QWidget* parent)
    : QWidget(parent), appearance_(appearance) {
  setObjectName(QStringLiteral("content-picker-search"));
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  auto* row = new QHBoxLayout(this);
  // The left margin is 9 + 14 + 8 = 31: padding, glass and gap.
  row->setContentsMargins(kPadding + kGlass + kGap, kPadding, kPadding, kPadding);
  row->setSpacing(0);
  // The row becomes the field's parent and so deletes it along with itself.
  field->setParent(this);
  // The field shows the box's tint through its own background.
  QPalette clear = field->palette();
  clear.setColor(QPalette::Base, Qt::transparent);
  field->setPalette(clear);
  row->addWidget(field, 1);
}

QRect ContentPickerSearchRow::glassRect() const {
  // The picker's field is 22 high, which makes the row 22 + 18 = 40 and puts the glass at (40 -
  // 14) / 2 = 13 from the top.
  return {kPadding, (height() - kGlass) / 2, kGlass, kGlass};
}

void ContentPickerSearchRow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath box;
  box.addRoundedRect(QRectF(rect()), kRadius, kRadius);
  QColor tint = primaryLabelColor(appearance_);
  tint.setAlphaF(static_cast<float>(kTint));
  painter.fillPath(box, tint);
  symbolIcon(QStringLiteral("magnifyingglass"), secondaryLabelColor(appearance_)).paint(&painter, glassRect());
}

} // namespace velmora
