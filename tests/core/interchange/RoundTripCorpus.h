/*
 * Blocks are made by two methods that call each other: node() appends one block and passes it to
 * children(), which calls node() again one level deeper. The list therefore comes out in reading
 * order, each parent ahead of its descendants. Choices are drawn from one engine, so the order of
 * draws is part of the result: a draw added or moved changes what follows it for the same seed. A
 * Markdown toggle hands over to a second corpus in the html dialect, and the id counter is carried
 * across both.
 */
#pragma once
// A deterministic corpus of block lists for the writer/reader round trips,
// generated as outlines (items with children) and flattened into indents, so
// every list obeys the nesting the formats can say. Two dialects:
// - html: everything clipboard HTML carries (all kinds, all inline styles,
//   nested toggles, tables with presentations, media records);
// - markdown: what Markdown carries (children only under list items: a first
//   paragraph then list items; toggles and media other than images as
//   top-level embedded HTML; images with plain alt text).
// Texts avoid what no format keeps: outer white space, doubled spaces, and
// line breaks inside styled runs.

#include "core/interchange/InlineAccumulation.h"
#include "core/model/Block.h"

#include <QString>

#include <random>
#include <vector>

namespace velmora::testing {

enum class Dialect { html, markdown };

class RoundTripCorpus {
public:
  RoundTripCorpus(Dialect dialect, unsigned seed) : dialect_(dialect), rng_(seed) {}

  // Makes one to six roots. Neither the engine nor the id counter is reset, so a second call
  // continues both sequences.
  std::vector<Block> document() {
    std::vector<Block> blocks;
    const int roots = 1 + below(6);
    for (int i = 0; i < roots; ++i) node(blocks, 0, nullptr, i == 0);
    return blocks;
  }

private:
  Dialect dialect_;
  std::mt19937 rng_;
  int counter_ = 0;

  // Gives 0 to n - 1, since the distribution includes both bounds; n must be at least 1. The
  // standard fixes the engine's numbers but not how the distribution maps them, so the same seed
  // may give other documents with another standard library.
  int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  bool chance(int percent) { return below(100) < percent; }

  QString word() {
    // Many words hold characters with a meaning in Markdown or HTML, so a writer that forgets to
    // escape one can fail the round trip. No word contains white space, and text() relies on this
    // to avoid outer and doubled spaces.
    static const char* const kWords[] = {"alpha",
                                         "beta",
                                         "gamma",
                                         "delta",
                                         "x*y",
                                         "a_b",
                                         "[c]",
                                         "<tag>",
                                         "AT&T",
                                         "50%",
                                         "#hash",
                                         "1.",
                                         "back\\slash",
                                         "~tilde~",
                                         "`tick`",
                                         "\xC3\xA9t\xC3\xA9",
                                         "\xF0\x9F\x98\x80",
                                         "\"q\"",
                                         "it's",
                                         "-",
                                         "+x",
                                         "a|b",
                                         "&amp;",
                                         "!"};
    return QString::fromUtf8(kWords[below(std::size(kWords))]);
  }

  std::optional<QString> link() {
    static const char* const kLinks[] = {"https://example.com/a", "https://example.com/path?q=1",
                                         "mailto:someone@example.com"};
    return QString::fromLatin1(kLinks[below(std::size(kLinks))]);
  }

  InlineStyle style() {
    InlineStyle style;
    // Html draws 0 to 11 and Markdown 0 to 8, which keeps the text colours of cases 9 and 10 out
    // of Markdown. A new style that Markdown can carry has to go below that bound.
    const int pick = below(dialect_ == Dialect::html ? 12 : 9);
    switch (pick) {
    case 0: style.bold = true; break;
    case 1: style.italic = true; break;
    case 2: style.bold = style.italic = true; break;
    case 3: style.code = true; break;
    case 4: style.strike = true; break;
    case 5: style.link = link(); break;
    case 6:
      style.link = link();
      style.bold = true;
      break;
    case 7: style.underline = true; break;
    case 8: style.highlight = WritingColor::yellow; break;
    case 9: style.color = WritingColor::red; break;
    case 10:
      style.color = WritingColor::blue;
      style.highlight = WritingColor::green;
      break;
    default: break;
    }
    return style;
  }

  // Words separated by unstyled single spaces or line separators.
  ClipboardInline text(bool styled, bool breaks, int maxWords = 6) {
    // A separator goes in only between words and is appended without a style, so the text has no
    // white space at its ends and no line break inside a styled run. With breaks off, chance(15)
    // is not evaluated and takes no draw.
    ClipboardInline out;
    const int words = 1 + below(maxWords);
    for (int i = 0; i < words; ++i) {
      if (i > 0) out.append(breaks && chance(15) ? QString(QChar(0x2028)) : QStringLiteral(" "));
      const QString w = word();
      out.append(w, styled && chance(35) ? style() : InlineStyle{});
    }
    return out;
  }

  Block make(BlockKind kind, std::int64_t indent) {
    Block block;
    block.id = QStringLiteral("B%1").arg(++counter_);
    block.kind = kind;
    block.indent = indent;
    return block;
  }

  void setText(Block& block, bool styled = true, bool breaks = true) {
    ClipboardInline content = text(styled, breaks);
    block.text = content.text;
    block.marks = content.marks;
  }

  static bool isListKind(BlockKind kind) {
    return kind == BlockKind::bullet || kind == BlockKind::numbered || kind == BlockKind::todo;
  }

  BlockKind listKind() {
    static constexpr BlockKind kKinds[] = {BlockKind::bullet, BlockKind::numbered, BlockKind::todo};
    return kKinds[below(3)];
  }

  WritingMedia media(BlockKind kind) {
    WritingMedia media;
    // Half the records name a stored asset, the other half a remote address. The digit put at a
    // random place varies the asset ID and keeps its length at 64.
    if (chance(50)) {
      media.assetID = QString(64, u'a');
      (*media.assetID)[below(64)] = QChar(static_cast<char16_t>(u'0' + below(10)));
      media.name = QStringLiteral("R\u00E9sum\u00E9 %1.pdf").arg(below(100));
    } else {
      media.remoteURL = QStringLiteral("https://example.com/files/file%1.bin").arg(below(100));
      media.name = QStringLiteral("file%1.bin").arg(below(100));
    }
    if (dialect_ == Dialect::markdown && kind == BlockKind::image) {
      // Markdown images carry only their address.
      media.mimeType = QStringLiteral("image/*");
      if (media.remoteURL)
        media.name = media.remoteURL->section(u'/', -1);
      else
        media.name = QStringLiteral("image.png"), media.assetID = QString(64, u'b');
    } else {
      media.mimeType = kind == BlockKind::image ? QStringLiteral("image/png") : QStringLiteral("application/x-test");
      if (chance(50)) media.byteCount = below(1'000'000);
    }
    return media;
  }

  Block table(std::int64_t indent) {
    Block block = make(BlockKind::table, indent);
    const int rows = 1 + below(3);
    const int columns = 1 + below(3);
    // Grows in step with the cells, so marks[r][c] belongs to cells[r][c]; an empty cell still
    // adds an entry to both.
    std::vector<std::vector<std::vector<TextMark>>> marks;
    for (int r = 0; r < rows; ++r) {
      auto& row = block.cells.emplace_back();
      auto& rowMarks = marks.emplace_back();
      for (int c = 0; c < columns; ++c) {
        ClipboardInline cell = chance(15) ? ClipboardInline{} : text(true, true, 3);
        row.push_back(cell.text);
        rowMarks.push_back(cell.marks);
      }
    }
    block.cellMarks = std::move(marks);
    if (dialect_ == Dialect::html && chance(70)) {
      SimpleTableStyle presentation;
      presentation.headerRow = chance(50);
      presentation.headerColumn = chance(50);
      // Of the presentations, 40% get point widths from 40 to 439, half of the rest get whole
      // numbers from 1 to 9 in columnWidths, and the remaining 30% get no widths. Either list
      // holds one value per column.
      if (chance(40)) {
        std::vector<double> points;
        for (int c = 0; c < columns; ++c) points.push_back(40 + below(400));
        presentation.setPointWidths(points);
      } else if (chance(50)) {
        std::vector<double> fractions;
        for (int c = 0; c < columns; ++c) fractions.push_back(1 + below(9));
        presentation.columnWidths = fractions;
      }
      block.tablePresentation = presentation;
    }
    return block;
  }

  // One block (and, for items and toggles, its children) at `indent`.
  void node(std::vector<Block>& out, std::int64_t indent, const Block* parent, bool first) {
    const bool html = dialect_ == Dialect::html;
    const bool underItem = parent && isListKind(parent->kind);
    const bool depthLeft = indent < 4;

    if (!html && indent > 0) {
      // Markdown children: list items (a first paragraph is added by the item).
      Block item = make(listKind(), indent);
      setText(item);
      item.checked = item.kind == BlockKind::todo && chance(50);
      out.push_back(item);
      children(out, item);
      return;
    }
    // List items may only open below another item or at the top of a list.
    const bool listAllowed = indent == 0 || underItem || (parent && parent->kind == BlockKind::toggle && first);
    // Bullet, paragraph and to-do are listed twice, so each is drawn with 2 chances in 24 where
    // the other kinds have 1.
    static constexpr BlockKind kAll[] = {
        BlockKind::paragraph, BlockKind::heading1, BlockKind::heading2,  BlockKind::heading3, BlockKind::bullet,
        BlockKind::numbered,  BlockKind::todo,     BlockKind::quote,     BlockKind::callout,  BlockKind::toggle,
        BlockKind::code,      BlockKind::divider,  BlockKind::table,     BlockKind::image,    BlockKind::video,
        BlockKind::audio,     BlockKind::file,     BlockKind::pdf,       BlockKind::bookmark, BlockKind::equation,
        BlockKind::contents,  BlockKind::bullet,   BlockKind::paragraph, BlockKind::todo};
    BlockKind kind = kAll[below(std::size(kAll))];
    // A kind that is not allowed here becomes a paragraph instead of being drawn again.
    if (isListKind(kind) && !listAllowed) kind = BlockKind::paragraph;
    // At indent 4 children() adds nothing, so a toggle there could never have contents.
    if (kind == BlockKind::toggle && !depthLeft) kind = BlockKind::paragraph;

    Block block = make(kind, indent);
    switch (kind) {
    case BlockKind::paragraph:
    case BlockKind::toggle: setText(block); break;
    case BlockKind::heading1:
    case BlockKind::heading2:
    case BlockKind::heading3: setText(block, true, html); break; // a Markdown heading is one line
    case BlockKind::bullet:
    case BlockKind::numbered:
    case BlockKind::todo:
      if (!chance(10)) setText(block);
      block.checked = kind == BlockKind::todo && chance(50);
      break;
    case BlockKind::quote:
    case BlockKind::callout: setText(block); break;
    case BlockKind::code: {
      const int lines = 1 + below(3);
      for (int i = 0; i < lines; ++i) {
        if (i > 0) block.text += u'\n';
        // The fixed line has leading spaces, markup characters and three backticks, so code must
        // be kept literally and a Markdown fence must not be closed by its own content.
        block.text += chance(20) ? QStringLiteral("  indented <x> & ``` $$") : word() + u' ' + word();
      }
      if (chance(70)) block.setCodeLanguage(chance(50) ? QStringLiteral("swift") : QStringLiteral("c++"));
      break;
    }
    // table() makes its own block, so the one made above is dropped and its id is used up: after
    // B6 a table is B8, and B7 does not appear.
    case BlockKind::table: block = table(indent); break;
    case BlockKind::image:
    case BlockKind::video:
    case BlockKind::audio:
    case BlockKind::file:
    case BlockKind::pdf:
    case BlockKind::bookmark: {
      // A Markdown image keeps its caption as alt text, which holds neither styles nor line
      // breaks, so both flags are off for it.
      const bool plainCaption = !html && kind == BlockKind::image;
      ClipboardInline caption = text(!plainCaption, !plainCaption, 3);
      block.text = caption.text;
      block.marks = caption.marks;
      if (kind == BlockKind::image && !html) block.text = block.text.replace(QChar(0x2028), u' ');
      block.media = media(kind);
      break;
    }
    case BlockKind::equation: block.text = QStringLiteral("E = mc^2 < \\frac{a}{b} & \"c\""); break;
    default: break;
    }
    // Markdown quotes a "[!NOTE]" start as an alert; keep clear of it.
    out.push_back(block);
    // The local block is passed, not out.back(): children() appends to out, and a reallocation
    // would leave a reference into the vector dangling.
    children(out, block);
  }

  void children(std::vector<Block>& out, const Block& parent) {
    const bool html = dialect_ == Dialect::html;
    // Ends the recursion, so indents run from 0 to 4.
    if (parent.indent >= 4) return;
    if (!html) {
      if (!isListKind(parent.kind)) {
        if (parent.kind == BlockKind::toggle) {
          // The toggle travels as clipboard HTML: any HTML children.
          RoundTripCorpus inner(Dialect::html, static_cast<unsigned>(rng_()));
          // Keeps ids unique across the two corpora. With counter_ at 5, the toggle's contents
          // begin at B1006; if two blocks are made there, the counter comes back as 1007 and the
          // next outer block is B1008.
          inner.counter_ = counter_ + 1000;
          const int count = below(3);
          for (int i = 0; i < count; ++i) inner.node(out, parent.indent + 1, &parent, i == 0);
          counter_ = inner.counter_;
        }
        return;
      }
      // An empty item followed by a blank line ends there in Markdown.
      if (!parent.text.isEmpty() && chance(30)) {
        Block paragraph = make(BlockKind::paragraph, parent.indent + 1);
        setText(paragraph);
        out.push_back(paragraph);
      }
      const int items = chance(50) ? below(3) : 0;
      for (int i = 0; i < items; ++i) node(out, parent.indent + 1, &parent, false);
      return;
    }
    // About a third of html blocks get one to three children, whatever their kind, so even a
    // divider or a table can be a parent. The flag lets the first child of a toggle start a list.
    const int count = chance(35) ? 1 + below(3) : 0;
    for (int i = 0; i < count; ++i) node(out, parent.indent + 1, &parent, i == 0);
  }
};

} // namespace velmora::testing
