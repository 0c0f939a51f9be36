/*
 * Turns a whole Markdown text into a bounded list of blocks. The text gets uniform line endings,
 * is checked for shapes that are too costly to parse, has its equations rewritten, and is then
 * parsed and measured before the block reader fills the shared state. A text that fails the cost
 * check or the depth check becomes one paragraph per line instead.
 */
#include "core/interchange/MarkdownReader.h"

#include "core/foundation/Identifiers.h"
#include "core/interchange/MarkdownBlockReader.h"
#include "core/interchange/MarkdownEquations.h"
#include "core/interchange/MarkdownHazards.h"
#include "core/interchange/MarkdownReadState.h"
#include "core/interchange/MarkdownTree.h"
#include "core/interchange/ReaderBounds.h"

#include <optional>
#include <utility>
#include <vector>

namespace velmora {

namespace {

constexpr int kDepthLimit = 100;

QString withLineFeeds(QStringView markdown) {
  QString text = markdown.toString();
  // The pair goes first: replacing "\r" alone beforehand would turn each "\r\n" into two line
  // feeds and add a blank line.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(u'\r', u'\n');
  return text;
}

// The views point into text, which must outlive them. A final line feed yields one more, empty
// line, and an empty text yields a single empty line.
std::vector<QStringView> linesOf(const QString& text) {
  std::vector<QStringView> lines;
  for (qsizetype start = 0;;) {
    const qsizetype end = text.indexOf(u'\n', start);
    lines.push_back(QStringView(text).sliced(start, (end < 0 ? text.size() : end) - start));
    if (end < 0) return lines;
    start = end + 1;
  }
}

// Nothing when a node lies deeper than the limit; else about how many blocks
// the tree reads into (one per leaf block or list item), so the block list is
// allocated once: blocks are large, and doubling a list of tens of thousands
// would hold two copies at once.
std::optional<std::size_t> blocksWithin(MarkdownNode document, int limit) {
  std::size_t blocks = 0;
  // An explicit stack keeps a very deep tree from exhausting the call stack while its depth is
  // still unknown. The visiting order does not matter, as nodes are only counted.
  std::vector<std::pair<MarkdownNode, int>> stack{{document, 0}};
  while (!stack.empty()) {
    const auto [node, depth] = stack.back();
    stack.pop_back();
    if (depth > limit) return std::nullopt;
    switch (node.kind()) {
    case MarkdownNodeKind::paragraph:
    case MarkdownNodeKind::heading:
    case MarkdownNodeKind::codeBlock:
    case MarkdownNodeKind::htmlBlock:
    case MarkdownNodeKind::thematicBreak:
    case MarkdownNodeKind::table:
    // An item and the paragraph inside it both count, so "- a" gives 2. The total only sizes a
    // reservation and may be too high.
    case MarkdownNodeKind::item: ++blocks; break;
    default: break;
    }
    for (MarkdownNode child = node.firstChild(); child; child = child.next()) stack.emplace_back(child, depth + 1);
  }
  return blocks;
}

ClipboardDocument literalDocument(const std::vector<QStringView>& lines) {
  ClipboardDocument document;
  for (QStringView line : lines)
    document.blocks.push_back(Block::make(newIdentifier(), BlockKind::paragraph, line.toString()));
  document.isStructured = true;
  document.adaptations.insert(Adaptations::deepNesting.toString());
  return document;
}

qsizetype leadingSpaces(QStringView text) {
  qsizetype n = 0;
  while (n < text.size() && (text[n] == u' ' || text[n] == u'\t')) ++n;
  return n;
}

qsizetype trailingSpaces(QStringView text) {
  qsizetype n = 0;
  while (n < text.size() && (text[text.size() - 1 - n] == u' ' || text[text.size() - 1 - n] == u'\t')) ++n;
  return n;
}

// The parser strips the spaces around a lone line; a one-line paste keeps them.
void keepOuterSpaces(const QString& prepared, std::vector<Block>& blocks) {
  if (prepared.contains(u'\n') || blocks.size() != 1 || blocks.front().kind != BlockKind::paragraph) return;
  Block& block = blocks.front();
  const QString leading = prepared.first(leadingSpaces(prepared));
  // The test avoids doubling spaces that the text already has. For "  **a** " the parser gives "a"
  // with a bold mark at 0; the text becomes "  a " and the mark moves to 2. Trailing spaces move
  // no mark.
  if (!leading.isEmpty() && !block.text.startsWith(leading)) {
    block.text.prepend(leading);
    for (TextMark& mark : block.marks) mark.start += leading.size();
  }
  const QString trailing = prepared.last(trailingSpaces(prepared));
  if (!trailing.isEmpty() && !block.text.endsWith(trailing)) block.text.append(trailing);
}

} // namespace

ClipboardDocument readMarkdown(QStringView markdown, const LinkResolver& resolveLink) {
  const QString normalised = withLineFeeds(markdown);
  if (markdownParsingRunsAway(normalised)) {
    ClipboardDocument document = literalDocument(linesOf(normalised));
    boundReadBlocks(document.blocks);
    return document;
  }
  const QString prepared = withEquationBlocks(normalised);
  MarkdownReadState state;
  // Nodes report line numbers of the text that was parsed, so the lines must come from that same
  // text. It lives until the function returns, which keeps the views valid.
  state.lines = linesOf(prepared);
  state.resolveLink = resolveLink;

  const MarkdownTree tree = MarkdownTree::parse(prepared.toUtf8());
  const std::optional<std::size_t> expected = blocksWithin(tree.document(), kDepthLimit);
  // This comes before readMarkdownBlock so that recursive readers only meet trees within the
  // limit.
  if (!expected) {
    ClipboardDocument document = literalDocument(state.lines);
    boundReadBlocks(document.blocks);
    return document;
  }
  state.blocks.reserve(*expected);
  readMarkdownBlock(tree.document(), 0, false, state);
  keepOuterSpaces(prepared, state.blocks);
  boundReadBlocks(state.blocks);
  return ClipboardDocument{std::move(state.blocks), state.structured, std::move(state.adaptations)};
}

} // namespace velmora
