#pragma once
// Pieces of BlockTypography shared by its source files.

#include "Velmora/editor/document/BlockTypography.h"
#include "Velmora/editor/document/TypographyNeighbours.h"

namespace velmora::TypographyParts {

inline const TypographyNeighbours& neighbours(const TypographyContext& context) {
  return context.neighbours ? *context.neighbours : TypographyNeighbours::plain();
}

// The text with line feeds, carriage returns, U+2029 and the document's frame
// marks made U+2028, one for one.
QString withLineSeparators(QString text);

// The cell paragraphs of a table block, each ended by "\n".
AttributedText renderTable(const Block& table, bool afterTable, const TypographyContext& context);

} // namespace velmora::TypographyParts
