#pragma once
// ClipboardInline: the scratch accumulator in which the readers collect the
// text of one paragraph, heading, list item, caption or table cell with its
// marks while they walk inline content.
//
// Contract, kept by both operations: every mark lies inside `text` and is at
// least one unit long; a mark made here carries no date or link mention and
// no disabled-link flag, and its underline and strikethrough are true or
// absent, never false. Positions count UTF-16 units.
// - append() adds a run; an empty run changes nothing, an unstyled run gets no
//   mark, and a run styled exactly like the last mark that ends where it
//   starts lengthens that mark (a word split over several text nodes stays one
//   mark).
// - trimWhitespace() cuts white space and line breaks (Unicode White_Space:
//   space separators, tab, U+000A..U+000D, U+0085, U+2028, U+2029; not U+FFFC
//   or zero-width spaces) from both ends and moves the marks with the text,
//   dropping those left empty.

#include "core/model/TextMark.h"
#include "core/model/WritingColor.h"

#include <QString>

#include <optional>
#include <vector>

namespace velmora {

struct InlineStyle {
  bool bold = false;
  bool italic = false;
  bool code = false;
  std::optional<QString> link;
  bool underline = false;
  bool strike = false;
  std::optional<WritingColor> color;
  std::optional<WritingColor> highlight;
};

struct ClipboardInline {
  QString text;
  std::vector<TextMark> marks;

  void append(const QString& run, const InlineStyle& style = {});
  void trimWhitespace();

  friend bool operator==(const ClipboardInline&, const ClipboardInline&) = default;
};

} // namespace velmora
