/*
 * Turns the sheet's symbol values into catalogue icons and builds its labels with a fixed pixel
 * size and colour.
 */
#include "Velmora/import/views/NotionImportSymbols.h"

#include "Velmora/controls/look/SymbolCatalog.h"

#include <QLabel>

namespace velmora {

namespace {

QString importSymbolName(ImportSymbol symbol) {
  switch (symbol) {
  case ImportSymbol::xmark: return QStringLiteral("xmark");
  case ImportSymbol::tableCells: return QStringLiteral("tablecells");
  case ImportSymbol::docText: return QStringLiteral("doc.text");
  case ImportSymbol::exclamationCircle: return QStringLiteral("exclamationmark.circle");
  case ImportSymbol::checkmarkCircle: return QStringLiteral("checkmark.circle");
  }
  // Reached only by a value outside the enumerators; symbolIcon is then asked for an empty name.
  return {};
}

} // namespace

QIcon importSymbol(ImportSymbol symbol, const QColor& color, int size) {
  return symbolIcon(importSymbolName(symbol), color, size);
}

QLabel* importText(const QString& text, int size, QColor color, QWidget* parent, bool wrap) {
  auto* label = new QLabel(text, parent);
  // QLabel otherwise detects rich text by itself, so text that happens to contain tags would be
  // rendered as markup.
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(wrap);
  QFont font = label->font();
  font.setPixelSize(size);
  label->setFont(font);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, color);
  label->setPalette(palette);
  return label;
}

} // namespace velmora
