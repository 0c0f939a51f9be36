#include "Velmora/sync/views/SyncSymbols.h"

#include "Velmora/controls/ShellSymbols.h"

namespace velmora {

namespace {

// Outlines on a 30-unit square, stroked or filled with COLOR.
const char* syncSymbolSVG(SyncSymbol symbol) {
  switch (symbol) {
  case SyncSymbol::versions:
    return "<g fill='none' stroke='COLOR' stroke-width='2' stroke-linejoin='round'>"
           "<path d='M15 4 L26 9.5 L15 15 L4 9.5 Z'/><path d='M4 15 L15 20.5 L26 15'/>"
           "<path d='M4 20.5 L15 26 L26 20.5'/></g>";
  case SyncSymbol::exclamationCircle:
    return "<circle cx='15' cy='15' r='11' fill='none' stroke='COLOR' stroke-width='2'/>"
           "<rect x='13.8' y='8' width='2.4' height='9' rx='1.2' fill='COLOR'/>"
           "<circle cx='15' cy='21' r='1.5' fill='COLOR'/>";
  case SyncSymbol::warning:
    return "<path d='M15 4 L27 25 L3 25 Z' fill='none' stroke='COLOR' stroke-width='2' stroke-linejoin='round'/>"
           "<rect x='13.8' y='11' width='2.4' height='7.5' rx='1.2' fill='COLOR'/>"
           "<circle cx='15' cy='21.5' r='1.4' fill='COLOR'/>";
  case SyncSymbol::checkCircle:
    return "<circle cx='15' cy='15' r='11' fill='none' stroke='COLOR' stroke-width='2'/>"
           "<path d='M10 15.5 L13.5 19 L20.5 11.5' fill='none' stroke='COLOR' stroke-width='2.2' "
           "stroke-linecap='round' stroke-linejoin='round'/>";
  case SyncSymbol::circle: return "<circle cx='15' cy='15' r='10' fill='none' stroke='COLOR' stroke-width='2'/>";
  case SyncSymbol::selectedCircle:
    return "<circle cx='15' cy='15' r='10' fill='none' stroke='COLOR' stroke-width='2'/>"
           "<circle cx='15' cy='15' r='5.5' fill='COLOR'/>";
  case SyncSymbol::laptop:
    return "<rect x='6' y='7' width='18' height='12' rx='1.5' fill='none' stroke='COLOR' stroke-width='2'/>"
           "<path d='M2.5 23 L27.5 23' stroke='COLOR' stroke-width='2.4' stroke-linecap='round'/>";
  case SyncSymbol::person:
    return "<circle cx='15' cy='15' r='12' fill='none' stroke='COLOR' stroke-width='2'/>"
           "<circle cx='15' cy='12' r='4' fill='none' stroke='COLOR' stroke-width='2'/>"
           "<path d='M7.5 23.5 C9.5 19 20.5 19 22.5 23.5' fill='none' stroke='COLOR' stroke-width='2'/>";
  }
  return "";
}

} // namespace

QIcon syncSymbol(SyncSymbol symbol, const QColor& color) {
  return symbolDrawing(syncSymbolSVG(symbol), color);
}

} // namespace velmora
