#pragma once
// The import sheet's symbols, from the symbol catalogue, and its plain
// texts.

#include <QColor>
#include <QIcon>

class QLabel;
class QWidget;

namespace velmora {

enum class ImportSymbol { xmark, tableCells, docText, exclamationCircle, checkmarkCircle };

QIcon importSymbol(ImportSymbol symbol, const QColor& color, int size = 16);

// A plain-text label of the sheet and its review, in `size` pixels and `color`.
QLabel* importText(const QString& text, int size, QColor color, QWidget* parent, bool wrap = true);

} // namespace velmora
