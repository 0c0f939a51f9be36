#pragma once
// The symbol images of the code headers and the table controls, from the
// symbol catalogue in any colour.

#include <QColor>
#include <QIcon>

namespace velmora {

enum class BlockSymbol {
  chevronDown,
  copy,
  checkmark,
  continueBelow, // code headers
  table,
  ellipsis,
  plus, // table controls
};

// `size` is the image's side in points.
QIcon blockSymbol(BlockSymbol symbol, const QColor& color, int size);

} // namespace velmora
