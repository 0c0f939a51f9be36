#pragma once
// The shell's symbol images: the icon theme's standard name when the theme
// has it, otherwise our own small drawing in the given colour.

#include <QColor>
#include <QIcon>

namespace velmora {

enum class ShellSymbol {
  sidebar,
  dismiss,
  compose,
  back,
  forward,
  workspace,
  textLines,
  quote,
  checklist,
  ellipsis,
  upLeft,
  // The settings, the recovery banner and the update button.
  exclamationCircle,
  chevronDown,
  chevronUp,
  downloadCircle,
  restart,
  // The sidebar's entries and the search palette.
  trash,
  settings,
  search,
  library,
  history,
  chevronRight,
  returnKey,
  // The workspace toolbar's pin, outlined or filled.
  pin,
  pinFilled,
  // The workspace toolbar's "Add to workspace": a stack of cards with a plus.
  addToStack,
};

QIcon shellSymbol(ShellSymbol symbol, const QColor& color);

// Only our own drawing (tests and a theme-independent look).
QIcon drawnSymbol(ShellSymbol symbol, const QColor& color);

// An icon drawn from SVG shapes on a 30 × 30 grid, "COLOR" standing for the
// given colour, at 16, 32 and 48 pixels.
QIcon symbolDrawing(const char* shapes, const QColor& color);

} // namespace velmora
