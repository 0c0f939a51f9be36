#pragma once
// The writing colours of the editor for an appearance: the ink of each
// WritingColor, the muted ink of quotes and ticked to-dos, and the system
// roles the text uses (label, secondary and quaternary label, separator).
// Light colours are plain RGB; dark ones follow the desktop's dark palette.

#include "Velmora/editor/document/EditorAppearance.h"
#include "Velmora/editor/document/EditorValues.h"

#include <QColor>

namespace velmora::WritingPalette {

// Grey 111 (80 with increased contrast) in light, 162 (200) in dark.
QColor mutedInk(const EditorAppearance& appearance);
// The text colour of a writing colour; gray is the muted ink.
QColor ink(WritingColor color, const EditorAppearance& appearance);
// Any role, with the ink's alpha applied.
QColor resolve(const EditorInk& ink, const EditorAppearance& appearance);

// The background alpha of a highlight: 0.15, or 0.30 with increased contrast.
double highlightAlpha(const EditorAppearance& appearance);
EditorInk highlight(WritingColor color, const EditorAppearance& appearance);

} // namespace velmora::WritingPalette
