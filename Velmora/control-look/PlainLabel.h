#pragma once
// The labels screens make for titles, details and user text: plain text
// always (titles and previews are the user's, never markup), at a pixel
// size, weight and colour.

#include <QFont>

class QColor;
class QLabel;
class QString;
class QWidget;

namespace velmora {

QLabel* plainTextLabel(const QString& text, int pixels, QFont::Weight weight, const QColor& colour, QWidget* parent);

} // namespace velmora
