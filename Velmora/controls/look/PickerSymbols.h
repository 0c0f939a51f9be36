#pragma once
// The symbols of the pickers' rows and of the writing's file cards, drawn
// by us so they look the same on every desktop: block kinds, the palette's
// actions and formatting, the "return" and "checkmark" marks and the
// chevrons. A row whose accessory names one of them draws the symbol; any
// other accessory is text.

#include <QColor>
#include <QRectF>
#include <QString>

class QPainter;

namespace velmora {

bool pickerSymbolExists(const QString& name);
// Draws the symbol centred in `box` (about 18 by 18 points) in `color`;
// nothing for an unknown name.
void paintPickerSymbol(QPainter& painter, const QString& name, const QRectF& box, const QColor& color);

} // namespace velmora
