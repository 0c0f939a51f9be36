#pragma once
// The symbol images of the editor's controls, from the symbol catalogue in
// any colour: the gutter's plus, the plan button's calendar and the format
// bar's styles. The handle's grip is the control button's own image, tinted
// here.

#include <QColor>
#include <QIcon>

namespace velmora {

enum class ControlSymbol {
  plus,
  calendar,
  grip,
  bold,
  italic,
  underline,
  strikethrough,
  codeMenu,
  link,
  highlighter,
  textColor,
  // The code menu's items.
  inlineCode,
  codeBlock,
  // Toggles and embedded elements.
  chevronRight,
  chevronDown,
  pencil,
  play,
  openExternal,
};

// `size` is the image's side in points (the code menu's is 25 by 16).
QIcon controlSymbol(ControlSymbol symbol, const QColor& color, int size = 16);

} // namespace velmora
