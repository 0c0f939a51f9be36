#pragma once
// The symbols of the sync screens, from the symbol catalogue in one colour:
// the stack of versions, the exclamation circle, the warning triangle, the
// check circle, the empty and the filled selection circles, the laptop and
// the person.

#include <QColor>
#include <QIcon>

namespace velmora {

enum class SyncSymbol { versions, exclamationCircle, warning, checkCircle, circle, selectedCircle, laptop, person };

QIcon syncSymbol(SyncSymbol symbol, const QColor& color);

} // namespace velmora
