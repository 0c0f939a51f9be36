#pragma once
// The cutting of a styled text into uniformly styled segments that both
// clipboard writers share (inline HTML and inline Markdown).
//
// - Usable marks start at 0 or later, are at least one unit long and end
//   within the text; the rest are ignored everywhere.
// - Cut points are 0, the text's length and both ends of every usable mark;
//   each pair of neighbouring cut points is a segment. The active marks of a
//   segment are the usable marks covering it, in list order.
// - A segment that is exactly a chip's U+FFFC reads as the chip: a link chip
//   as its title (its fallback title when the title is absent or empty) with
//   the chip's address as the link; a date chip as its label in the given
//   locale. Otherwise the link is that of the first active mark having one.
// - code/italic/bold/underline/strike are set when any active mark sets them;
//   colour and highlight come from the first active mark having one.
// Positions count UTF-16 units. Pure; never fails.

#include "core/interchange/InterchangeOptions.h"
#include "core/model/TextMark.h"

#include <QString>

#include <optional>
#include <vector>

namespace velmora {

struct InlineSegment {
  qsizetype start = 0;
  qsizetype end = 0;
  QString text;
  std::optional<QString> link;
  bool code = false;
  bool italic = false;
  bool bold = false;
  bool underline = false;
  bool strike = false;
  std::optional<WritingColor> color;
  std::optional<WritingColor> highlight;
};

std::vector<TextMark> usableMarks(const QString& text, const std::vector<TextMark>& marks);

// The sorted, distinct cut points of the text and its usable marks.
std::vector<qsizetype> cutPoints(const QString& text, const std::vector<TextMark>& usable);

std::vector<InlineSegment> inlineSegments(const QString& text, const std::vector<TextMark>& marks,
                                          const InterchangeOptions& options);

// The text with every chip read as its words: the segments' texts joined.
QString labelledText(const QString& text, const std::vector<TextMark>& marks, const InterchangeOptions& options);

} // namespace velmora
