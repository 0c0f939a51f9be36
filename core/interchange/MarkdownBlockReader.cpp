/*
 * Turns a Markdown tree into a flat run of blocks appended to state.blocks in document order, with
 * nesting kept only as an indent number. readMarkdownBlock() chooses by node kind and calls itself
 * for containers, and the helpers for items, quotes, images and HTML share the same state. An item
 * or a quote notes the size of state.blocks before its children are read, because it finds its own
 * first block by that index afterwards.
 */
#include "core/interchange/MarkdownBlockReader.h"

#include "core/foundation/Identifiers.h"
#include "core/interchange/ClipboardDocument.h"
#include "core/interchange/HtmlReader.h"
#include "core/interchange/MarkdownInlineReader.h"
#include "core/interchange/MarkdownTableReader.h"
#include "core/interchange/MediaInterchange.h"

#include <algorithm>

namespace velmora {

namespace {

void add(MarkdownNode node, BlockKind kind, std::int64_t indent, MarkdownReadState& state) {
  ClipboardInline content = readMarkdownInline(node, state);
  state.blocks.push_back(
      Block::make(newIdentifier(), kind, std::move(content.text), std::move(content.marks), false, indent));
}

// The image block a paragraph stands for when it holds only an image of
// usable media.
bool readImageParagraph(MarkdownNode paragraph, std::int64_t indent, MarkdownReadState& state) {
  // A test that fails leaves state.blocks untouched, so the caller can still read the same
  // paragraph as text. A sibling of any kind makes it no image paragraph.
  const MarkdownNode image = paragraph.firstChild();
  if (!image || image.next() || image.kind() != MarkdownNodeKind::image || image.url().isEmpty()) return false;
  const QString address = resolvedAddress(state.resolveLink, image.url());
  std::optional<WritingMedia> media = mediaFromInterchange(address, QStringLiteral("image/*"));
  if (!media) return false;
  Block block = Block::make(newIdentifier(), BlockKind::image, markdownAltText(image, state), {}, false, indent);
  block.media = std::move(media);
  state.blocks.push_back(std::move(block));
  state.structured = true;
  return true;
}

void readItem(MarkdownNode item, BlockKind listKind, std::int64_t indent, MarkdownReadState& state) {
  if (item.kind() != MarkdownNodeKind::item) return;
  // Index the item's own block will get; a size still equal to it means the item has given no
  // block yet.
  const std::size_t before = state.blocks.size();
  const MarkdownTask task = item.task();
  // A task box wins over the list's kind, so a ticked item of an ordered list gives a checked
  // to-do, not a numbered block.
  const BlockKind kind = task != MarkdownTask::none ? BlockKind::todo : listKind;
  const bool checked = task == MarkdownTask::checked;
  // An item that opens with a nested list has no text of its own but is still
  // an item (writeMarkdown writes an empty item with deeper items so).
  if (const MarkdownNode first = item.firstChild(); first && first.kind() == MarkdownNodeKind::list)
    state.blocks.push_back(Block::make(newIdentifier(), kind, {}, {}, checked, indent));
  for (MarkdownNode child = item.firstChild(); child; child = child.next()) {
    switch (child.kind()) {
    case MarkdownNodeKind::list: readMarkdownBlock(child, indent + 1, false, state); break;
    case MarkdownNodeKind::paragraph:
      if (state.blocks.size() == before)
        add(child, kind, indent, state);
      else
        add(child, BlockKind::paragraph, indent + 1, state);
      // True just after the item's first paragraph, the one add() made with the item's kind; add()
      // itself leaves `checked` false.
      if (state.blocks.size() == before + 1) state.blocks[before].checked = checked;
      break;
    default: readMarkdownBlock(child, indent + 1, false, state); break;
    }
  }
  if (state.blocks.size() == before)
    state.blocks.push_back(Block::make(newIdentifier(), kind, {}, {}, checked, indent));
}

void applyAlert(std::size_t first, MarkdownReadState& state) {
  if (state.blocks.size() <= first) return;
  Block& block = state.blocks[first];
  static constexpr QStringView kMarker = u"[!NOTE]";
  if (!block.text.startsWith(kMarker)) return;
  block.kind = BlockKind::callout;
  // The marker is 7 characters, so "[!NOTE]", a line separator and "Hi" lose 8 and leave "Hi". The
  // size test keeps the index in range when the marker is the whole text.
  const qsizetype removed = block.text.size() > kMarker.size() && block.text[kMarker.size()] == kLineSeparator
                                ? kMarker.size() + 1
                                : kMarker.size();
  block.text.remove(0, removed);
  // Must follow the removal: what was removed plus what is left is the old length, here 8 + 2 =
  // 10.
  const std::int64_t keptEnd = removed + block.text.size();
  std::vector<TextMark> kept;
  for (TextMark mark : block.marks) {
    // Marks still count from the old text. One at 0 with length 10 is cut to 8..10 and becomes 0
    // with length 2; one that lies inside the marker ends up empty and is dropped.
    const std::int64_t from = std::max<std::int64_t>(mark.start, removed);
    const std::int64_t to = std::min<std::int64_t>(mark.start + mark.length, keptEnd);
    if (to <= from) continue;
    mark.start = from - removed;
    mark.length = to - from;
    kept.push_back(std::move(mark));
  }
  block.marks = std::move(kept);
}

void readHtmlBlock(MarkdownNode node, std::int64_t indent, MarkdownReadState& state) {
  const QString html = node.literal();
  if (std::optional<ClipboardDocument> read = readHTML(html, state.resolveLink); read && !read->blocks.empty()) {
    for (Block& block : read->blocks) state.blocks.push_back(std::move(block));
    state.adaptations.insert(read->adaptations.begin(), read->adaptations.end());
    return;
  }
  // The block's own closing line feed is not part of its text.
  QString text = html;
  if (text.endsWith(u'\n')) text.chop(1);
  text.replace(u'\n', kLineSeparator);
  state.blocks.push_back(Block::make(newIdentifier(), BlockKind::paragraph, std::move(text), {}, false, indent));
}

} // namespace

void readMarkdownBlock(MarkdownNode node, std::int64_t indent, bool quote, MarkdownReadState& state) {
  switch (node.kind()) {
  case MarkdownNodeKind::heading: {
    const int level = node.headingLevel();
    add(node, level == 1 ? BlockKind::heading1 : level == 2 ? BlockKind::heading2 : BlockKind::heading3, indent, state);
    if (level > 3) state.record(Adaptations::smallerHeadings);
    state.structured = true;
    return;
  }
  case MarkdownNodeKind::paragraph:
    // The image test comes first, so a lone image inside a quote becomes an image block and not a
    // quote.
    if (!readImageParagraph(node, indent, state))
      add(node, quote ? BlockKind::quote : BlockKind::paragraph, indent, state);
    return;
  case MarkdownNodeKind::list: {
    const bool ordered = node.isOrderedList();
    if (quote) state.record(Adaptations::listsInsideQuotes);
    if (ordered && node.listStart() != 1) state.record(Adaptations::numberedListsStartAtOne);
    for (MarkdownNode item = node.firstChild(); item; item = item.next())
      readItem(item, ordered ? BlockKind::numbered : BlockKind::bullet, indent, state);
    state.structured = true;
    return;
  }
  case MarkdownNodeKind::blockQuote: {
    const std::size_t before = state.blocks.size();
    for (MarkdownNode child = node.firstChild(); child; child = child.next())
      readMarkdownBlock(child, indent, true, state);
    // Runs after the children, when the first block exists. It takes an index because state.blocks
    // may move its storage as it grows.
    applyAlert(before, state);
    state.structured = true;
    return;
  }
  case MarkdownNodeKind::thematicBreak:
    state.blocks.push_back(Block::make(newIdentifier(), BlockKind::divider, {}, {}, false, indent));
    state.structured = true;
    return;
  case MarkdownNodeKind::table:
    readMarkdownTable(node, indent, state);
    state.structured = true;
    return;
  case MarkdownNodeKind::codeBlock: {
    QString code = node.literal();
    // Takes off one line feed only, so a blank line at the end of the code stays.
    if (code.endsWith(u'\n')) code.chop(1);
    Block block = Block::make(newIdentifier(), BlockKind::code, std::move(code), {}, false, indent);
    block.setCodeLanguage(node.codeLanguage());
    state.blocks.push_back(std::move(block));
    state.structured = true;
    return;
  }
  case MarkdownNodeKind::htmlBlock:
    readHtmlBlock(node, indent, state);
    state.structured = true;
    return;
  default:
    // Containers with no case of their own, the document among them, pass level and `quote` on
    // unchanged; a node without children adds nothing.
    for (MarkdownNode child = node.firstChild(); child; child = child.next())
      readMarkdownBlock(child, indent, quote, state);
    return;
  }
}

} // namespace velmora
