#pragma once
// The three forms of the link pop-up: after pasting addresses, while the
// pointer rests on a link, and the add-or-edit form.

namespace velmora {

enum class LinkPopoverMode { paste, hover, edit };

// The panel's size by mode: the widest it may be, and its height (the edit
// form is taller with its "Show URL" / "Remove link" buttons).
struct LinkPopoverSize {
  static constexpr double kPasteWidth = 264;
  static constexpr double kPasteHeight = 110;
  static constexpr double kWidth = 340;
  static constexpr double kHoverHeight = 102;
  static constexpr double kEditHeight = 242;
  static constexpr double kEditHeightWithPresentation = 284;
};

} // namespace velmora
