#pragma once
// Creating a new, empty thought and opening it for writing: an empty title
// and one empty paragraph, one undoable step "New thought" in the scope of
// the view left, always a Back step, then the thought in the editor outside
// any workspace with the editing focus. A read-only library creates nothing,
// and neither does a refused leave.
//
// Creating on a canvas (with a card for the new thought) needs the canvas
// layout; until the canvas exists such a request does nothing.

#include "Velmora/store/ContentOpening.h"

#include <QPointF>

#include <optional>

namespace velmora {

void newThought(AppStore& store, OpeningContext& context, bool onCanvas = false,
                std::optional<QPointF> at = std::nullopt);

} // namespace velmora
