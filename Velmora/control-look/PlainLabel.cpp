/*
 * Builds labels and tool tips that show text literally, whatever markup it seems to contain.
 */
#include "Velmora/control-look/PlainLabel.h"

#include <QLabel>
#include <QPalette>

namespace velmora {

QLabel* plainTextLabel(const QString& text, int pixels, QFont::Weight weight, const QColor& colour, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  QFont font = label->font();
  font.setPixelSize(pixels);
  font.setWeight(weight);
  label->setFont(font);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, colour);
  label->setPalette(palette);
  return label;
}

// Qt guesses a tool tip's format from its text, so text with a less-than sign or ampersand is
// escaped and marked as rich.
QString plainToolTip(const QString& text) {
  if (!text.contains(QLatin1Char('<')) && !text.contains(QLatin1Char('&'))) return text;
  return QStringLiteral("<qt>") + text.toHtmlEscaped() + QStringLiteral("</qt>");
}

} // namespace velmora
