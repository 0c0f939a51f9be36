#pragma once
// The check box of each to-do block, left of its first line: 24 by 24
// points, 2 points left of the block's indent, centred on the line. Ticking
// one completes or reopens the task as one undo step; the box then shows the
// block as the library holds it, so a refused click (a read-only library, an
// editor that no longer shows what the library stores, a composition that
// cannot end) leaves it as it was. None while the editor edits one task's
// wording; none for the to-dos a folded toggle hides.
//
// The rules (frame, label, tooltip) are pure functions; CheckboxControls
// keeps the boxes of one editor, one per to-do block placed so far. GUI
// thread only.

#include "Velmora/editor/controls/OverlayRefresh.h"
#include "Velmora/editor/controls/OverlayRegistry.h"

#include "core/model/Block.h"

#include <QRectF>
#include <QSet>
#include <QString>

#include <cstdint>

namespace velmora {

class EditorControlButton;
class EditorControls;
struct OverlayPass;

namespace CheckboxRules {

// Left of the block's first line, in document coordinates.
QRectF frame(const Block& block, double writingLeft, const QRectF& firstLine);
// The block's readable text, or "To-do item" for an empty one.
QString label(const Block& block);
// "Mark complete · Ctrl+Return" and its three siblings.
QString tooltip(bool checked, bool canEdit);

} // namespace CheckboxRules

class CheckboxControls {
public:
  explicit CheckboxControls(EditorControls& controls) : controls_(controls) {}

  // The check-box stage of a refresh.
  void update(const OverlayPass& pass);
  // A click on the box of `id`.
  void toggle(const QString& id, const EditorControlButton* sender);

  const OverlayRegistry<EditorControlButton>& boxes() const { return boxes_; }

private:
  EditorControlButton* make(const QString& id);

  EditorControls& controls_;
  OverlayRegistry<EditorControlButton> boxes_;
  // The block each box was last labelled from.
  QHash<QString, Block> models_;
  // The to-dos of the visible blocks.
  ShownBlockIDs todos_;
};

} // namespace velmora
