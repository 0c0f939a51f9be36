/*
 * Draws the page around the editor's text through PagePainter, and nothing while no view is
 * attached or once it is gone.
 */
#include "Velmora/editor-controls/EditorControls.h"

#include "Velmora/editor-controls/PagePainter.h"
#include "Velmora/editor/BlockTextView.h"

namespace velmora {

void EditorControls::attach(BlockTextView* view) { view_ = view; }

void EditorControls::paintBehindText(QPainter& painter, const QRectF& dirty) {
  if (view_) PagePainter::paint(painter, *view_, dirty);
}

} // namespace velmora
