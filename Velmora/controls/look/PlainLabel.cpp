/*
 * Builds the labels by making the widget first and then passing it through styled(), the one
 * helper that sets its font and colour. Tool tips take another path: plainToolTip() turns a string
 * into one that a tool tip shows literally.
 */
#include "Velmora/controls/look/PlainLabel.h"

#include "Velmora/controls/look/ElidedLabel.h"
#include "Velmora/controls/look/ElidedLinesLabel.h"

#include <QLabel>
#include <QPalette>

namespace velmora {

namespace {

// Returns the same pointer with its own type, so a caller can return an ElidedLabel without a
// cast. Font and palette are copied, changed and set again, which keeps the family and the other
// colour roles.
template <typename Label>
Label* styled(Label* label, int pixels, QFont::Weight weight, const QColor& colour) {
  QFont font = label->font();
  font.setPixelSize(pixels);
  font.setWeight(weight);
  label->setFont(font);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, colour);
  label->setPalette(palette);
  return label;
}

} // namespace

QLabel* plainTextLabel(const QString& text, int pixels, QFont::Weight weight, const QColor& colour, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  return styled(label, pixels, weight, colour);
}

ElidedLabel* elidedTextLabel(const QString& text, int pixels, QFont::Weight weight, const QColor& colour,
                             QWidget* parent) {
  return styled(new ElidedLabel(text, parent), pixels, weight, colour);
}

ElidedLinesLabel* elidedLinesLabel(const QString& text, int maxLines, int pixels, QFont::Weight weight,
                                   const QColor& colour, QWidget* parent) {
  auto* label = new ElidedLinesLabel(text, maxLines, parent);
  // The result is dropped because the label is still needed below.
  styled(label, pixels, weight, colour);
  // The font decides the line height the label asks for.
  label->updateGeometry();
  return label;
}

// Qt guesses whether a tool tip is rich text, so “a < b” is escaped and wrapped, while “a b” comes
// back untouched.
QString plainToolTip(const QString& text) {
  if (!text.contains(QLatin1Char('<')) && !text.contains(QLatin1Char('&'))) return text;
  return QStringLiteral("<qt>") + text.toHtmlEscaped() + QStringLiteral("</qt>");
}

} // namespace velmora
