#pragma once
// Creating a new, empty thought and opening it for writing: an empty title
// and one empty paragraph, one undoable step "New thought", always a Back
// step, then the thought in the editor with the editing focus. A read-only
// library creates nothing.
//
// Outside the canvas the thought opens outside any workspace, after the
// leave check (a refused leave creates nothing). On the shown canvas of the
// open workspace (nothing covering it) the thought also gets a kept,
// hand-placed card near the chosen point (the view's centre when the point
// is missing or not finite), the workspace counts as shaped, the canvas's
// editing ends, and the keys typed before the new editor exists are handed
// to it (beginWritingCreation). Undo removes thought and card in one step.

#include "Velmora/store/ContentOpening.h"

#include <QPointF>

#include <optional>

namespace velmora {

void newThought(AppStore& store, OpeningContext& context, bool onCanvas = false,
                std::optional<QPointF> at = std::nullopt);

// The store's half of handing the editor focus to new writing: the editor
// is asked for the editing focus and no passage is to be revealed. The
// key hand-off itself belongs to the window (ContentOperationsSeam).
void prepareWritingCreation(AppStore& store);

} // namespace velmora
