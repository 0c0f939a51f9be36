#pragma once
// Where the focused-thought page puts things, from its size alone: the
// editor column (with the source link above the editor when a block is shown
// on its own), the room reserved beside it for the outline panel on a wide
// page, and the outline panel floating over the text on a narrow one. Pure.

#include <QRectF>
#include <QSizeF>

namespace velmora {

struct FocusedThoughtLayout {
  static constexpr double kWideWidth = 792;
  static constexpr double kReservedOutlineWidth = 272; // the panel's 240 and 16 on each side
  static constexpr double kOutlineWidth = 240;
  static constexpr double kOutlinePadding = 16;

  bool wide = false;
  // The outline is wanted on a narrow page: it floats over the text, which
  // is then obscured; a click beside the panel closes it.
  bool floatingOutline = false;
  double reservedOutlineWidth = 0;
  // The column the editor (and the source link) sit in.
  QRectF column;
  // The source link's side padding and its place (empty without the link).
  double linkPadding = 0;
  QRectF link;
  QRectF editor;
  double editorTopInset = 36;
  // The outline panel's place while the outline is wanted.
  QRectF outlinePanel;
  double outlineMaximumHeight = 0;

  friend bool operator==(const FocusedThoughtLayout&, const FocusedThoughtLayout&) = default;
};

// `linkSize` is the source link's size; none without a link.
FocusedThoughtLayout focusedThoughtLayout(QSizeF page, bool showEditorOutline, bool sourceLink, QSizeF linkSize = {});

} // namespace velmora
