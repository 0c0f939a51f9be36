/*
 * Writes a list of blocks as one HTML string in a single forward pass, where each step returns the
 * position of the next block to write. The state that ties the steps together is the stack of open
 * lists: each list on it has its latest item still open, so that deeper content can land inside.
 * List items extend or shrink that stack, while other blocks close the lists deeper than
 * themselves and wrap themselves in divs. A toggle hands its descendants to a second writer, which
 * has its own stack and base indent.
 */
#include "core/interchange/HtmlWriter.h"

#include "core/interchange/HtmlInlineWriter.h"
#include "core/interchange/InlineSegments.h"
#include "core/interchange/MediaInterchange.h"
#include "core/model/SimpleTables.h"
#include "core/model/WritingStructure.h"

#include <QHash>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

namespace velmora {

namespace {

// Bounds both the list depth and the number of wrapper divs. An item 40 levels in is written at
// depth 32, beside the others at that depth.
constexpr std::int64_t kDeepestNesting = 32;

// Shortest text that reads back as the same double, always with a fractional
// part or an exponent: 120 -> "120.0", 0.25 -> "0.25", 1e-05 -> "1e-05".
QString decimal(double value) {
  char buffer[64];
  const double magnitude = std::fabs(value);
  // Fixed notation is kept to magnitudes that stay short in it, so the text fits the buffer and
  // the result needs no error check. Zero is named separately because it lies below the lower
  // bound.
  const bool fixed = magnitude == 0 || (magnitude >= 1e-4 && magnitude < 9007199254740992.0);
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value,
                                    fixed ? std::chars_format::fixed : std::chars_format::scientific);
  QString text = QString::fromLatin1(buffer, result.ptr - buffer);
  // to_chars writes a whole number without a point, so 120 arrives here as "120". Scientific text
  // is left alone, since its exponent already marks it.
  if (fixed && !text.contains(u'.')) text += QStringLiteral(".0");
  return text;
}

// Blocks with indents 2, 3 and 2 give a base of 2 and are written at depths 0, 1 and 0. An empty
// list returns early because there is no smallest element to dereference.
std::int64_t baseIndent(std::span<const Block> blocks) {
  if (blocks.empty()) return 0;
  const std::int64_t smallest = std::min_element(blocks.begin(), blocks.end(), [](const Block& a, const Block& b) {
                                  return a.indent < b.indent;
                                })->indent;
  return std::max<std::int64_t>(smallest, 0);
}

bool isListItem(BlockKind kind) {
  return kind == BlockKind::bullet || kind == BlockKind::numbered || kind == BlockKind::todo;
}

// Holds a view of the blocks and a reference to the options, so both must outlive the writer. Each
// writer here is a temporary that is used for one write() call.
class HtmlBlockWriter {
public:
  HtmlBlockWriter(std::span<const Block> blocks, const InterchangeOptions& options)
      : blocks_(blocks),
        options_(options),
        base_(baseIndent(blocks)),
        ordinals_(WritingStructure::orderedListOrdinals(blocks)) {}

  QString write() {
    out_ = QStringLiteral("<meta charset=\"utf-8\"><div>");
    for (std::size_t i = 0; i < blocks_.size();) i = writeBlock(i);
    // The last item of each open list still lacks its closing tag, so the lists have to be closed
    // before the outer div.
    closeLists(0);
    out_ += u"</div>";
    return out_;
  }

private:
  std::span<const Block> blocks_;
  const InterchangeOptions& options_;
  std::int64_t base_;
  QHash<QString, int> ordinals_;
  std::vector<QString> lists_; // open list tags, outermost first
  QString out_;

  QString inlineOf(const QString& text, const std::vector<TextMark>& marks) const {
    return inlineHTML(text, marks, options_);
  }

  // Closes the innermost item together with its list until `size` lists remain. The item of the
  // list that then becomes innermost stays open, and nothing happens when fewer lists are open.
  void closeLists(std::size_t size) {
    while (lists_.size() > size) {
      out_ += QStringLiteral("</li></") + lists_.back() + u'>';
      lists_.pop_back();
    }
  }

  // Writes the block at `position` (a toggle with its descendants) and gives
  // the position of the next block to write.
  std::size_t writeBlock(std::size_t position) {
    const Block& block = blocks_[position];
    const std::int64_t relative = std::max<std::int64_t>(block.indent - base_, 0);
    if (isListItem(block.kind)) {
      writeListItem(block, static_cast<std::size_t>(std::min(relative, kDeepestNesting)));
      return position + 1;
    }

    // Keeping as many lists as the block's depth leaves a paragraph at depth 1 inside the bullet
    // at depth 0 above it, while a paragraph at depth 0 ends that list.
    closeLists(static_cast<std::size_t>(relative));
    const std::int64_t open = static_cast<std::int64_t>(lists_.size());
    // The innermost open list is not counted against the indent. After bullets at depths 0 and 1,
    // a paragraph at depth 2 finds two lists open and gets 2 - 1 = 1 wrapper; with no list open it
    // would get 2.
    const std::int64_t wrappers = std::min(relative, kDeepestNesting) - (open >= 1 ? open - 1 : 0);
    for (std::int64_t i = 0; i < wrappers; ++i) out_ += u"<div class=\"indented\">";

    std::size_t next = position + 1;
    if (block.kind == BlockKind::toggle) {
      // The end of the subtree is the position after the last descendant. For a toggle at 4 with
      // an end of 7, the inner writer gets blocks 5 and 6, and the outer loop goes on at 7. The
      // inner writer works out indents and ordinals from those blocks alone, and its output
      // carries its own meta tag and div.
      const BlockRange children = WritingStructure::subtree(static_cast<qsizetype>(position), blocks_);
      next = static_cast<std::size_t>(children.end);
      out_ += QStringLiteral("<details open><summary>") + inlineOf(block.text, block.marks) +
              QStringLiteral("</summary>") +
              HtmlBlockWriter(blocks_.subspan(position + 1, next - position - 1), options_).write() +
              QStringLiteral("</details>");
    } else {
      writeSingle(block);
    }

    for (std::int64_t i = 0; i < wrappers; ++i) out_ += u"</div>";
    return next;
  }

  // Leaves exactly depth + 1 lists open, the innermost with this item's tag and with the item
  // itself unclosed.
  void writeListItem(const Block& block, std::size_t depth) {
    const QString tag = block.kind == BlockKind::numbered ? QStringLiteral("ol") : QStringLiteral("ul");
    closeLists(depth + 1);
    if (lists_.size() == depth + 1 && lists_.back() != tag) closeLists(depth);
    if (lists_.size() == depth + 1) {
      out_ += u"</li><li>";
    } else {
      // With one list open and an item at depth 3, levels 1 and 2 get plain lists and level 3 gets
      // the item's own tag.
      for (std::size_t level = lists_.size(); level <= depth; ++level) {
        if (level < depth) {
          out_ += u"<ul><li>";
          lists_.push_back(QStringLiteral("ul"));
          continue;
        }
        out_ += u'<' + tag;
        const int ordinal = ordinals_.value(block.id, 1);
        // The start number is written only when a list opens; items added to an open list rely on
        // HTML's own counting.
        if (tag == u"ol" && ordinal != 1) out_ += QStringLiteral(" start=\"") + QString::number(ordinal) + u'"';
        out_ += u"><li>";
        lists_.push_back(tag);
      }
    }
    if (block.kind == BlockKind::todo)
      out_ += block.checked ? QStringLiteral("<input type=\"checkbox\" disabled checked>")
                            : QStringLiteral("<input type=\"checkbox\" disabled>");
    out_ += inlineOf(block.text, block.marks);
  }

  void writeSingle(const Block& block) {
    const auto element = [&](const QString& tag) {
      out_ += u'<' + tag + u'>' + inlineOf(block.text, block.marks) + QStringLiteral("</") + tag + u'>';
    };
    // There is no default case, so a compiler that checks enum switches can point here when
    // BlockKind gains a value.
    switch (block.kind) {
    case BlockKind::paragraph: element(QStringLiteral("p")); break;
    case BlockKind::heading1: element(QStringLiteral("h1")); break;
    case BlockKind::heading2: element(QStringLiteral("h2")); break;
    case BlockKind::heading3: element(QStringLiteral("h3")); break;
    case BlockKind::quote: element(QStringLiteral("blockquote")); break;
    case BlockKind::callout: element(QStringLiteral("aside")); break;
    // Code text is escaped without its marks, and a block with no language gets the bare class
    // "language-".
    case BlockKind::code:
      out_ += QStringLiteral("<pre><code class=\"language-") + escapeHTML(block.codeLanguage().value_or(QString())) +
              QStringLiteral("\">") + escapeHTML(block.text) + QStringLiteral("</code></pre>");
      break;
    case BlockKind::divider: out_ += u"<hr>"; break;
    case BlockKind::table: writeTable(block); break;
    case BlockKind::image:
    case BlockKind::video:
    case BlockKind::audio:
    case BlockKind::file:
    case BlockKind::pdf:
    case BlockKind::bookmark: writeFigure(block); break;
    case BlockKind::equation:
      out_ +=
          QStringLiteral("<div data-velmora-equation=\"true\">") + escapeHTML(block.text) + QStringLiteral("</div>");
      break;
    case BlockKind::contents: out_ += u"<div data-velmora-contents=\"true\">Table of contents</div>"; break;
    case BlockKind::bullet:
    case BlockKind::numbered:
    case BlockKind::todo:
    case BlockKind::toggle: break; // written by their own paths
    }
  }

  void writeTable(const Block& block) {
    out_ += u"<table>";
    const int columns = tableColumnCount(block);
    QString widths;
    bool hasWidths = false;
    const std::optional<SimpleTableStyle>& style = block.tablePresentation;
    if (style) {
      // Point widths take precedence over columnWidths, which are used only when no valid point
      // widths exist for this column count.
      if (const std::optional<std::vector<double>> points = style->validPointWidths(columns)) {
        hasWidths = true;
        for (double width : *points)
          widths += QStringLiteral("<col style=\"width:") + decimal(width) + QStringLiteral("px\">");
      } else if (style->columnWidths) {
        hasWidths = true;
        // The fractions are scaled for CSS: 0.25 is written as "25.0%".
        for (double fraction : style->widths(columns))
          widths += QStringLiteral("<col style=\"width:") + decimal(fraction * 100) + QStringLiteral("%\">");
      }
    }
    if (hasWidths) out_ += QStringLiteral("<colgroup>") + widths + QStringLiteral("</colgroup>");

    for (std::size_t row = 0; row < block.cells.size(); ++row) {
      out_ += u"<tr>";
      for (std::size_t column = 0; column < block.cells[row].size(); ++column) {
        // A table without a stored style treats its first row as the header. With a style, its
        // flags alone decide, so both being off gives only td cells.
        const bool header = style ? (row == 0 && style->headerRow) || (column == 0 && style->headerColumn) : row == 0;
        const QString tag = header ? QStringLiteral("th") : QStringLiteral("td");
        static const std::vector<TextMark> kNone;
        const std::vector<TextMark>* marks = &kNone;
        // The grid of marks may be absent or smaller than the grid of texts; cells beyond it are
        // written unstyled.
        if (block.cellMarks && row < block.cellMarks->size() && column < (*block.cellMarks)[row].size())
          marks = &(*block.cellMarks)[row][column];
        out_ += u'<' + tag + u'>' + inlineOf(block.cells[row][column], *marks) + QStringLiteral("</") + tag + u'>';
      }
      out_ += u"</tr>";
    }
    out_ += u"</table>";
  }

  // A block without media still gets the complete figure, with empty name, type, size and address.
  void writeFigure(const Block& block) {
    const std::optional<WritingMedia>& media = block.media;
    const QString address = media ? escapeHTML(interchangeURL(*media)) : QString();
    const QString name = media ? escapeHTML(media->name) : QString();
    out_ += QStringLiteral("<figure data-velmora-media=\"") + QString::fromLatin1(rawString(block.kind)) +
            QStringLiteral("\" data-name=\"") + name + QStringLiteral("\" data-mime=\"") +
            (media ? escapeHTML(media->mimeType) : QString()) + QStringLiteral("\" data-bytes=\"") +
            (media && media->byteCount ? QString::number(*media->byteCount) : QString()) + QStringLiteral("\">");
    // Chips read as their words wherever the text stands outside inline HTML.
    const QString plain = escapeHTML(labelledText(block.text, block.marks, options_));
    switch (block.kind) {
    case BlockKind::image:
      out_ += QStringLiteral("<img src=\"") + address + QStringLiteral("\" alt=\"") + plain + QStringLiteral("\">");
      break;
    case BlockKind::video:
      out_ += QStringLiteral("<video controls src=\"") + address + QStringLiteral("\"></video>");
      break;
    case BlockKind::audio:
      out_ += QStringLiteral("<audio controls src=\"") + address + QStringLiteral("\"></audio>");
      break;
    // Files, PDFs and bookmarks arrive here. The link shows the media's name, or the caption when
    // there is no media.
    default:
      out_ += QStringLiteral("<a href=\"") + address + QStringLiteral("\">") + (media ? name : plain) +
              QStringLiteral("</a>");
    }
    out_ +=
        QStringLiteral("<figcaption>") + inlineOf(block.text, block.marks) + QStringLiteral("</figcaption></figure>");
  }
};

} // namespace

QString writeHTML(std::span<const Block> blocks, const InterchangeOptions& options) {
  return HtmlBlockWriter(blocks, options).write();
}

} // namespace velmora
