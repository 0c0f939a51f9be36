/*
 * Draws the canvas's glyphs from the symbol catalogue: the glyph is turned into a symbol name, and
 * the symbol is made in the colour given.
 */
#include "Velmora/canvas/views/CanvasGlyphs.h"

#include "Velmora/controls/look/SymbolCatalog.h"

namespace velmora {

namespace {

QString canvasGlyphName(CanvasGlyph glyph) {
  switch (glyph) {
  case CanvasGlyph::minus: return QStringLiteral("minus");
  case CanvasGlyph::plus: return QStringLiteral("plus");
  case CanvasGlyph::fit: return QStringLiteral("arrow.up.left.and.arrow.down.right");
  case CanvasGlyph::document: return QStringLiteral("doc.text");
  case CanvasGlyph::link: return QStringLiteral("link");
  case CanvasGlyph::scissors: return QStringLiteral("scissors");
  case CanvasGlyph::magnifier: return QStringLiteral("text.magnifyingglass");
  }
  // Reached only by a value outside the enum. Without a default case, compilers can warn when a
  // new glyph has no name.
  return {};
}

} // namespace

QIcon canvasGlyph(CanvasGlyph glyph, const QColor& color) {
  return symbolIcon(canvasGlyphName(glyph), color);
}

} // namespace velmora
