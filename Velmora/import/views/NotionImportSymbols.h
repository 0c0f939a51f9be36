#pragma once
// The import sheet's symbols, drawn from small SVGs bundled in the program
// so the sheet looks the same under every icon theme.

#include <QColor>
#include <QIcon>

namespace velmora {

enum class ImportSymbol { xmark, tableCells, docText, exclamationCircle, checkmarkCircle };

QIcon importSymbol(ImportSymbol symbol, const QColor& color, int size = 16);

} // namespace velmora
