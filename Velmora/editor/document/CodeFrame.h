#pragma once
// The frame around a code block's text: a 38-point strip above it that the
// code header covers, 16 points of padding on the other sides, and margins
// of 8 above and 16 below outside the rounded background (radius 8, the
// label colour at 4.5 %). The document takes all of it as the paragraph's
// margins; the editor paints the background behind the text.

namespace velmora::CodeFrame {

inline constexpr double kHeaderHeight = 38;
inline constexpr double kPadding = 16;
inline constexpr double kTopMargin = 8;
inline constexpr double kBottomMargin = 16;
inline constexpr double kCornerRadius = 8;
inline constexpr double kBackgroundAlpha = 0.045;

// What the paragraph's margins hold above and below its text.
inline constexpr double kAbove = kTopMargin + kHeaderHeight;
inline constexpr double kBelow = kPadding + kBottomMargin;

} // namespace velmora::CodeFrame
