#pragma once
// The labels screens make for titles, details and user text: plain text
// always (titles and previews are the user's, never markup), at a pixel
// size, weight and colour; and tool tips that hold user text.

#include "Velmora/controls/look/ElidedLabel.h"
#include "Velmora/controls/look/ElidedLinesLabel.h"

#include <QFont>

class QColor;
class QLabel;
class QString;
class QWidget;

namespace velmora {

QLabel* plainTextLabel(const QString& text, int pixels, QFont::Weight weight, const QColor& colour, QWidget* parent);
// The same on one line, ending in "…" when narrower than its text (its
// text changed with setFullText()).
ElidedLabel* elidedTextLabel(const QString& text, int pixels, QFont::Weight weight, const QColor& colour,
                             QWidget* parent);
// The same on up to `maxLines` whole lines, the last ending in "…" when the
// text needs more than fit (ElidedLinesLabel).
ElidedLinesLabel* elidedLinesLabel(const QString& text, int maxLines, int pixels, QFont::Weight weight,
                                   const QColor& colour, QWidget* parent);

// A tool tip holding the user's words: as they are, or, when they could read
// as markup, as rich text with them escaped, so they read exactly as typed.
QString plainToolTip(const QString& text);

} // namespace velmora
