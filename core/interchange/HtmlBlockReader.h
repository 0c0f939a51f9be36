#pragma once
// The block level of the HTML reader: a list of nodes to blocks, appended in
// document order, each with a fresh id.
//
// - Runs of inline nodes become one block each (trimmed; empty runs vanish),
//   of the call's kind while the lead flag holds, then paragraphs.
// - ul/ol items (to-do when the item holds its own checkbox) are read one
//   level deeper than a list-kind caller; an item whose content begins with a
//   nested list or an indented division (an empty item with deeper blocks, as
//   writeHTML writes it) gives its own empty block first; table, hr, figure (clipboard media
//   figures with data-velmora-media, else read as foreign markup), img/video/
//   audio (media, else a paragraph and "unavailable media kept as text"),
//   aside (callout), details (toggle and deeper content), equation and
//   contents divisions, pre (code with its language-* class), h1..h6 (h4..h6
//   as Heading 3 with "smaller headings use Heading 3"), blockquote (every
//   block made from its text is a quote, not only the first; a first block
//   starting "[!NOTE]", "[!TIP]", "[!IMPORTANT]", "[!WARNING]"
//   or "[!CAUTION]" becomes a callout without the marker), div.indented (one
//   level deeper) and generic containers (an empty <p> stays an empty line).
// Recursion follows the tree: callers bound its depth first.

#include "core/interchange/HtmlDom.h"
#include "core/interchange/HtmlReaderContext.h"
#include "core/model/Block.h"

#include <cstdint>
#include <vector>

namespace velmora {

class HtmlBlockReader {
public:
  HtmlBlockReader(HtmlReadContext& context, std::vector<Block>& blocks) : context_(context), blocks_(blocks) {}

  // leadTaken: the call's kind was already given to a block (an item that
  // begins with nested blocks), so its text makes plain paragraphs.
  void read(const std::vector<HtmlNode>& nodes, std::int64_t indent, BlockKind kind, bool checked, bool bold,
            bool italic, bool leadTaken = false);

private:
  HtmlReadContext& context_;
  std::vector<Block>& blocks_;

  Block& append(BlockKind kind, std::int64_t indent, QString text = {}, std::vector<TextMark> marks = {},
                bool checked = false);
  void readList(HtmlNode list, bool ordered, std::int64_t entryIndent, bool bold, bool italic);
  void readFigure(HtmlNode figure, std::int64_t indent);
  void readMedia(HtmlNode element, const std::string& tag, std::int64_t indent);
  void readDetails(HtmlNode details, std::int64_t indent, std::int64_t nestedIndent);
  void readCode(HtmlNode pre, std::int64_t indent);
  void readHeading(HtmlNode heading, const std::string& tag, std::int64_t indent, bool bold, bool italic);
  void readQuote(HtmlNode quote, std::int64_t indent, bool bold, bool italic);
};

// The plain text of a subtree: text as written, "\n" for <br>, nothing for
// comments; no white space collapsed.
QString htmlRawText(HtmlNode node);

} // namespace velmora
