#pragma once
// The page around the text, as values: which placeholder an empty block
// shows and where list markers, quote rules, callout backgrounds and
// dividers go. Pure functions of a block and its first line, so the rules
// are tested without widgets; PagePainter draws what they answer.
//
// Coordinates are the editor document's (the layout's); `origin` is the
// writing column's left edge, where indent 0 starts.

#include "core/model/Block.h"

#include <QHash>
#include <QRectF>
#include <QString>

#include <optional>

namespace velmora::PageDrawing {

// One outline level.
inline constexpr double kIndentStep = 24;
// The markers' font size (the system font) and the divider line's offset
// from the top of its line.
inline constexpr int kMarkerPixelSize = 15;
inline constexpr double kDividerOffset = 11;

// What decides whether an empty block shows a placeholder now, beside the
// block itself.
struct PlaceholderContext {
  // No input-method text is marked and the selection is a caret.
  bool caretOnly = false;
  // The caret's block is this block.
  bool atCaret = false;
  // The caret's paragraph, without its line feeds.
  QString caretParagraph;
  // The editor edits one task's wording.
  bool taskEditing = false;
  // The writing holds this one block alone.
  bool soleBlock = false;
};

// The grey text an empty block shows at the caret, or none.
std::optional<QString> placeholder(const Block& block, const PlaceholderContext& context);

// Where a block's marker column starts: 2 points into its indent.
double markerX(const Block& block, double origin);
// "1." for the block's ordinal (1 when it has none).
QString ordinalMarker(const QHash<QString, int>& ordinals, const QString& blockID);
// The rule beside a quote: 2 points wide, from its first line's top over
// `height`.
QRectF quoteRule(const Block& block, double origin, const QRectF& firstLine, double height);
// A callout's rounded background: 8 points outside its text on every side,
// across the writing width less the indent, never narrower than 40.
QRectF calloutBackground(const Block& block, double origin, double writingWidth, const QRectF& firstLine,
                         double height);
// Where a callout's light bulb is drawn.
QRectF calloutSymbol(const Block& block, double origin, const QRectF& firstLine);
// A divider's line (0.7 points high) and the band that shows it selected.
QRectF dividerLine(double origin, double writingWidth, const QRectF& firstLine);
QRectF dividerSelection(double origin, double writingWidth, const QRectF& firstLine);
// The line a block drag would drop at: 2 points high across the column.
QRectF dropLine(double origin, double writingWidth, double y);
// The height a quote's rule or a callout's background covers: from the
// first line's top to the bottom of the last line, at least the first
// line's height.
double blockHeight(const QRectF& firstLine, std::optional<double> lastLineBottom);

} // namespace velmora::PageDrawing
