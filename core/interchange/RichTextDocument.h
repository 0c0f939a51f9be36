#pragma once
// Rich text as other programs put it on the clipboard, reduced to what the
// editor can take from it: paragraphs of styled runs, each paragraph
// possibly a list item (its level and whether it is numbered) or one cell of
// a table. The RTF reader makes it and the RTF writer writes it
// (RtfReader.h, RtfWriter.h); the editor maps it to and from its own text.
//
// A paragraph's text never holds a line feed or carriage return: a line
// break inside a paragraph (or between the paragraphs of one table cell) is
// U+2028, a tab stays a tab. An attachment (a picture) is one U+FFFC run
// marked as one. Plain values with equality, so a round trip can be compared.

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace velmora {

struct RichTextRun {
  QString text;
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool strikethrough = false;
  // A fixed-pitch font (code).
  bool fixedPitch = false;
  // 0xRRGGBB; none is the reader's automatic colour.
  std::optional<std::uint32_t> color;
  // Only when the source gave one.
  std::optional<double> pointSize;
  // The target of a hyperlink, as the source wrote it.
  std::optional<QString> link;
  // The run stands for a picture or another embedded object.
  bool attachment = false;

  friend bool operator==(const RichTextRun&, const RichTextRun&) = default;
};

struct RichTextList {
  // The innermost list's markers are decimal numbers; otherwise bullets.
  bool numbered = false;
  // 0 for a top-level item.
  int level = 0;

  friend bool operator==(const RichTextList&, const RichTextList&) = default;
};

struct RichTextCell {
  // Tables are counted from 0 in document order; rows and columns from 0.
  int table = 0;
  int row = 0;
  int column = 0;

  friend bool operator==(const RichTextCell&, const RichTextCell&) = default;
};

struct RichTextParagraph {
  std::vector<RichTextRun> runs;
  std::optional<RichTextList> list;
  std::optional<RichTextCell> cell;

  QString text() const {
    QString all;
    for (const RichTextRun& run : runs) all += run.text;
    return all;
  }

  friend bool operator==(const RichTextParagraph&, const RichTextParagraph&) = default;
};

struct RichTextDocument {
  std::vector<RichTextParagraph> paragraphs;

  friend bool operator==(const RichTextDocument&, const RichTextDocument&) = default;
};

} // namespace velmora
