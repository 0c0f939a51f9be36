/*
 * Turns each BlockSymbol into its name in the symbol catalogue and asks the catalogue for the
 * icon.
 */
#include "Velmora/blocks/BlockSymbols.h"

#include "Velmora/controls/look/SymbolCatalog.h"

namespace velmora {

namespace {

QString blockSymbolName(BlockSymbol symbol) {
  // There is no default case, so a compiler that warns about unhandled enumerators can point out a
  // new symbol that lacks a name.
  switch (symbol) {
  case BlockSymbol::chevronDown: return QStringLiteral("chevron.down");
  case BlockSymbol::copy: return QStringLiteral("doc.on.doc");
  case BlockSymbol::checkmark: return QStringLiteral("checkmark");
  case BlockSymbol::continueBelow: return QStringLiteral("arrow.down.to.line");
  case BlockSymbol::table: return QStringLiteral("tablecells");
  case BlockSymbol::ellipsis: return QStringLiteral("ellipsis");
  case BlockSymbol::plus: return QStringLiteral("plus");
  }
  return {};
}

} // namespace

QIcon blockSymbol(BlockSymbol symbol, const QColor& color, int size) {
  return symbolIcon(blockSymbolName(symbol), color, size);
}

} // namespace velmora
