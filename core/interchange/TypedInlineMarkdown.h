#pragma once
// Recognition of inline Markdown as it is typed: after each "*", "_", "~",
// ")" or backtick the editor asks whether the text before the caret now ends
// with a complete span, and replaces the span by its styled content.
//
// API:
//   std::optional<InlineMarkdown::Match> InlineMarkdown::completed(QStringView text);
//
// Spans (the closing delimiter always ends the text):
// - "*x*" / "_x_" italic, "**x**" / "__x__" bold, "***x***" / "___x___" bold
//   italic, "~~x~~" strike, "`x`" code. The opening run has exactly as many
//   delimiters as the closing run (runs are never split; four or more never
//   match); the nearest qualifying opening run wins. No span crosses a line
//   break ("\n", "\r", U+2028, U+2029); the content neither starts nor ends
//   with white space; an odd number of backslashes before either run escapes
//   it; the opening run may not follow a letter, mark, digit or "_".
// - "[label](address)": the last "](" and the last "[" before it; not after
//   "!" or an escaping backslash, no line break from "[" on, a non-empty label
//   and an address without white space that LinkAddress::url() accepts; the
//   style carries the accepted URL's absolute string.
// Texts shorter than 3 or longer than 8192 UTF-16 units never match. Ranges
// count UTF-16 units. Pure; never fails.

#include "core/model/WritingFind.h"

#include <QString>
#include <QStringView>

#include <optional>
#include <variant>

namespace velmora::InlineMarkdown {

struct Link {
  QString address;
  friend bool operator==(const Link&, const Link&) = default;
};
struct Bold {
  friend bool operator==(const Bold&, const Bold&) = default;
};
struct Italic {
  friend bool operator==(const Italic&, const Italic&) = default;
};
struct BoldItalic {
  friend bool operator==(const BoldItalic&, const BoldItalic&) = default;
};
struct Strike {
  friend bool operator==(const Strike&, const Strike&) = default;
};
struct Code {
  friend bool operator==(const Code&, const Code&) = default;
};

using Style = std::variant<Link, Bold, Italic, BoldItalic, Strike, Code>;

struct Match {
  // From the first character of the opening delimiter to the end of the text.
  TextRange range;
  // Between the delimiters: the text that becomes styled.
  TextRange content;
  Style style;

  friend bool operator==(const Match&, const Match&) = default;
};

std::optional<Match> completed(QStringView text);

} // namespace velmora::InlineMarkdown
