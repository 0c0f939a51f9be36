#pragma once
// The editor's controls and page, as the neighbour the live editor calls
// (EditorNeighbours): it draws the page around the text (PagePainter). Made
// before the editor it serves and attached to the editor's text view once
// that exists; it must outlive the editor.

#include "Velmora/editor/EditorNeighbours.h"

#include <QPointer>

namespace velmora {

class BlockTextView;

class EditorControls final : public EditorNeighbours {
public:
  void attach(BlockTextView* view);
  BlockTextView* view() const { return view_; }

  void paintBehindText(QPainter& painter, const QRectF& dirty) override;

private:
  QPointer<BlockTextView> view_;
};

} // namespace velmora
