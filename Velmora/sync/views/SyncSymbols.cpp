/*
 * Turns each symbol of the sync screens into a name from the symbol catalogue and has the
 * catalogue draw it in the caller's colour.
 */
#include "Velmora/sync/views/SyncSymbols.h"

#include "Velmora/controls/look/SymbolCatalog.h"

namespace velmora {

namespace {

QString syncSymbolName(SyncSymbol symbol) {
  switch (symbol) {
  case SyncSymbol::versions: return QStringLiteral("square.stack.3d.up");
  case SyncSymbol::exclamationCircle: return QStringLiteral("exclamationmark.circle");
  case SyncSymbol::warning: return QStringLiteral("exclamationmark.triangle");
  case SyncSymbol::checkCircle: return QStringLiteral("checkmark.circle");
  case SyncSymbol::circle: return QStringLiteral("circle");
  case SyncSymbol::selectedCircle: return QStringLiteral("largecircle.fill.circle");
  case SyncSymbol::laptop: return QStringLiteral("laptopcomputer");
  case SyncSymbol::person: return QStringLiteral("person.crop.circle");
  }
  // The switch has no default, so a compiler can warn about a symbol left unnamed; a value outside
  // the enumeration ends here.
  return {};
}

} // namespace

QIcon syncSymbol(SyncSymbol symbol, const QColor& color) {
  return symbolIcon(syncSymbolName(symbol), color);
}

} // namespace velmora
