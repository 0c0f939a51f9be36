#pragma once
// Carrying a selection (or a caret) across a change of the editor text,
// from the two texts alone: they are compared by their common beginning and
// end. A caret next to a single inserted or removed stretch moves with it; a
// position inside a region that was rewritten in another way moves to the
// region's new end (a caret, or a selection's end) or start (a selection's
// start).

#include "Velmora/editor/document/EditorAttributes.h"

#include <QStringView>

namespace velmora::EditorSelection {

TextRange translated(TextRange range, QStringView before, QStringView after);

} // namespace velmora::EditorSelection
