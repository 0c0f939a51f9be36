/*
 * Turns HTML nodes into blocks by recursive descent. read() gathers inline nodes into a pending
 * run; a block element first flushes that run, which keeps document order, and then goes to the
 * reader for its tag. Those readers append blocks themselves or call read() again for nested
 * content. They all add to the one shared blocks_ vector, and several compare its size before and
 * after a nested read to learn whether anything was made. Simplifications are recorded in the
 * shared context.
 */
#include "core/interchange/HtmlBlockReader.h"

#include "core/foundation/Identifiers.h"
#include "core/foundation/TextTrim.h"
#include "core/interchange/ClipboardDocument.h"
#include "core/interchange/HtmlInlineReader.h"
#include "core/interchange/HtmlTableReader.h"
#include "core/interchange/MediaInterchange.h"

#include <algorithm>
#include <array>

namespace velmora {

namespace {

bool isListKind(BlockKind kind) {
  return kind == BlockKind::bullet || kind == BlockKind::numbered || kind == BlockKind::todo;
}

bool isCheckbox(HtmlNode node) {
  return node.is("input") && node.attribute("type").trimmed().compare(u"checkbox", Qt::CaseInsensitive) == 0;
}

std::vector<HtmlNode> childrenExcept(HtmlNode element, const std::function<bool(HtmlNode)>& leaveOut) {
  std::vector<HtmlNode> nodes;
  for (HtmlNode child : element.children())
    if (!leaveOut(child)) nodes.push_back(child);
  return nodes;
}

HtmlNode firstElementChild(HtmlNode element, std::string_view tag) {
  for (HtmlNode child : element.elementChildren())
    if (child.is(tag)) return child;
  return {};
}

// The length of a leading "[!NOTE]"-style alert marker and the white space
// after it; 0 when the text does not start with one.
qsizetype alertMarkerLength(const QString& text) {
  static constexpr std::array<QStringView, 5> kWords = {u"NOTE", u"TIP", u"IMPORTANT", u"WARNING", u"CAUTION"};
  if (!text.startsWith(u"[!")) return 0;
  for (QStringView word : kWords) {
    // Index of the closing bracket. For "[!TIP] x" it is 2 + 3 = 5; the marker then ends at 6 and
    // the space after it makes the result 7. The words match in upper case only.
    const qsizetype close = 2 + word.size();
    if (QStringView(text).sliced(2).startsWith(word) && close < text.size() && text[close] == u']') {
      qsizetype end = close + 1;
      while (end < text.size() && isWhitespaceOrNewline(text[end].unicode())) ++end;
      return end;
    }
  }
  return 0;
}

// Whether an item's first content (past white space, comments and its check
// box) is a nested list or an indented division: the item has no text of its
// own.
bool beginsWithNestedBlocks(HtmlNode item) {
  const std::size_t count = item.childCount();
  for (std::size_t i = 0; i < count; ++i) {
    const HtmlNode child = item.child(i);
    if (child.isText()) {
      if (!isBlank(child.text())) return false;
      continue;
    }
    if (!child.isElement() || child.is("input")) continue;
    // The first child that counts decides, and only direct children are looked at: a list wrapped
    // in some other element gives false.
    return child.is("ul") || child.is("ol") || (child.is("div") && child.hasClass(u"indented"));
  }
  return false;
}

// Cuts `removed` units off the front and moves the marks with the text. With 7 removed, a mark at
// 2 of length 10 becomes start 0 and length 2 + 10 - 7 = 5. A mark that lay wholly inside the
// prefix comes out shorter than 1 and is dropped.
void dropPrefix(Block& block, qsizetype removed) {
  block.text.remove(0, removed);
  std::vector<TextMark> kept;
  for (TextMark mark : block.marks) {
    const std::int64_t start = std::max<std::int64_t>(0, mark.start - removed);
    const std::int64_t length = (mark.start + mark.length - removed) - start;
    if (length < 1) continue;
    mark.start = start;
    mark.length = length;
    kept.push_back(std::move(mark));
  }
  block.marks = std::move(kept);
}

} // namespace

QString htmlRawText(HtmlNode node) {
  if (node.isText()) return node.text();
  if (node.is("br")) return QStringLiteral("\n");
  QString text;
  const std::size_t count = node.childCount();
  for (std::size_t i = 0; i < count; ++i) text += htmlRawText(node.child(i));
  return text;
}

// The reference returned points into blocks_ and holds only until the next block is added, because
// growth may move the vector. Finish with it before appending or reading anything more.
Block& HtmlBlockReader::append(BlockKind kind, std::int64_t indent, QString text, std::vector<TextMark> marks,
                               bool checked) {
  blocks_.push_back(Block::make(newIdentifier(), kind, std::move(text), std::move(marks), checked, indent));
  return blocks_.back();
}

void HtmlBlockReader::read(const std::vector<HtmlNode>& nodes, std::int64_t indent, BlockKind kind, bool checked,
                           bool bold, bool italic, bool leadTaken) {
  std::vector<HtmlNode> pending;
  // The lead flag: only the first block an item makes is the item. Inside a
  // quote every block made from text stays a quote.
  bool usesKind = !leadTaken;
  const bool kindPersists = kind == BlockKind::quote;
  const std::int64_t nestedIndent = std::min<std::int64_t>(indent + 1, 100);
  // A list inside a list item belongs one level below it; a list met from any other kind stays at
  // the caller's level. So a <ul> read from a paragraph at indent 0 gives entries at 0, and a <ul>
  // inside one of those items gives entries at 1.
  const std::int64_t entryIndent = isListKind(kind) ? indent + 1 : indent;

  // Makes one block of the pending inline run. A run that trims to nothing adds no block and
  // leaves usesKind alone, so the white space between two tags cannot use up an item's kind.
  auto flush = [&] {
    if (pending.empty()) return;
    ClipboardInline content = readHtmlInline(pending, bold, italic, context_);
    content.trimWhitespace();
    if (!content.text.isEmpty()) {
      append(usesKind ? kind : BlockKind::paragraph, indent, std::move(content.text), std::move(content.marks),
             usesKind && checked);
      usesKind = kindPersists;
    }
    pending.clear();
  };

  for (HtmlNode node : nodes) {
    if (!node.isElement()) {
      pending.push_back(node);
      continue;
    }
    const std::string tag = node.tagName();
    // Skipped without a flush, so the text on either side of an ignored element still joins into
    // one block.
    if (isHtmlIgnoredTag(tag)) continue;
    if (!isHtmlBlockElement(node, tag)) {
      pending.push_back(node);
      continue;
    }
    // The block element's own emphasis is worked out here and handed down, because the text inside
    // it is read in later calls that no longer see this element.
    const HtmlEmphasis own = htmlEmphasis(node, tag, bold, italic);
    // Inline content before this element has to become a block first, or it would land after the
    // element's own blocks.
    flush();

    if (tag == "ul" || tag == "ol") {
      readList(node, tag == "ol", entryIndent, own.bold, own.italic);
    } else if (tag == "table") {
      if (std::optional<Block> table = readHtmlTable(node, indent, context_)) blocks_.push_back(std::move(*table));
    } else if (tag == "hr") {
      append(BlockKind::divider, indent);
    } else if (tag == "figure") {
      readFigure(node, indent);
    } else if (tag == "img" || tag == "video" || tag == "audio") {
      readMedia(node, tag, indent);
    } else if (tag == "aside") {
      // Only the first run of text takes the callout kind; text after it becomes paragraphs at the
      // same indent.
      read(node.children(), indent, BlockKind::callout, false, own.bold, own.italic);
    } else if (tag == "details") {
      readDetails(node, indent, nestedIndent);
    } else if (tag == "div" && node.hasAttribute("data-velmora-contents")) {
      append(BlockKind::contents, indent);
    } else if (tag == "div" && node.hasAttribute("data-velmora-equation")) {
      // Taken raw, since collapsed white space or marks would alter the equation's source.
      append(BlockKind::equation, indent, htmlRawText(node));
    } else if (tag == "pre") {
      readCode(node, indent);
    } else if (tag.size() == 2 && tag[0] == 'h' && tag[1] >= '1' && tag[1] <= '6') {
      readHeading(node, tag, indent, own.bold, own.italic);
    } else if (tag == "blockquote") {
      readQuote(node, indent, own.bold, own.italic);
    } else if (tag == "div" && node.hasClass(u"indented")) {
      // Text after an indented division no longer counts as the item's own line, so it becomes a
      // paragraph unless the kind is a quote.
      usesKind = kindPersists;
      read(node.children(), nestedIndent, BlockKind::paragraph, false, own.bold, own.italic);
    } else {
      // A plain container hands on the kind if it is still unused. In <li><p>a</p><p>b</p></li>
      // the first p makes the bullet "a"; blocks_ has then grown, the kind is spent, and the
      // second p makes the paragraph "b".
      const BlockKind containerKind = usesKind ? kind : BlockKind::paragraph;
      const std::size_t before = blocks_.size();
      read(node.children(), indent, containerKind, checked, own.bold, own.italic);
      if (tag == "p" && blocks_.size() == before) append(containerKind, indent);
      // Compared after the empty <p> was added, so that such a line uses up the kind as well.
      if (blocks_.size() > before) usesKind = kindPersists;
    }
  }
  // Inline content after the last block element is still pending here.
  flush();
}

void HtmlBlockReader::readList(HtmlNode list, bool ordered, std::int64_t entryIndent, bool bold, bool italic) {
  for (HtmlNode item : list.elementChildren()) {
    if (!item.is("li")) continue;
    // The item's own check box: nested items' boxes belong to them.
    const HtmlNode box = item.findFirst(isCheckbox, [](HtmlNode n) { return n.is("li"); });
    const BlockKind kind = box ? BlockKind::todo : ordered ? BlockKind::numbered : BlockKind::bullet;
    const bool checked = box && box.hasAttribute("checked");
    if (beginsWithNestedBlocks(item)) {
      // The item's own empty entry must come before its nested blocks, which are placed deeper and
      // follow it.
      append(kind, entryIndent, {}, {}, checked);
      // The kind is passed on although it is already used: read() needs it to set a nested list
      // one level deeper. The final true keeps later text in the item from making a second entry.
      read(item.children(), entryIndent, kind, checked, bold, italic, true);
      continue;
    }
    const std::size_t before = blocks_.size();
    read(item.children(), entryIndent, kind, checked, bold, italic);
    // An item that made nothing, such as <li></li>, still gets an empty entry, so a numbered list
    // keeps its count.
    if (blocks_.size() == before) append(kind, entryIndent, {}, {}, checked);
  }
}

// Tries the data-velmora-media markup first: a bookmark or media kind, an element with an address,
// and media that passes validation. Nothing is appended until all of these hold, so a failure at
// any step falls through to the foreign reading without leaving half a block behind.
void HtmlBlockReader::readFigure(HtmlNode figure, std::int64_t indent) {
  const std::optional<BlockKind> named = fromRawString<BlockKind>(figure.attribute("data-velmora-media").toStdString());
  if (named && (*named == BlockKind::bookmark || isMedia(*named))) {
    const HtmlNode source =
        figure.findFirst([](HtmlNode n) { return n.hasAttribute("src") || (n.is("a") && n.hasAttribute("href")); });
    if (source) {
      const QString written = source.is("a") ? source.attribute("href") : source.attribute("src");
      const QString address = resolvedAddress(context_.resolveLink, written);
      std::optional<WritingMedia> media = mediaFromInterchange(address, figure.attribute("data-mime"));
      if (media) {
        if (const QString name = figure.attribute("data-name"); !name.isEmpty()) media->name = name;
        bool isNumber = false;
        const qlonglong bytes = figure.attribute("data-bytes").toLongLong(&isNumber);
        // A missing or unreadable data-bytes leaves the size unknown; toLongLong() alone would
        // report it as 0.
        media->byteCount = isNumber ? std::optional<std::int64_t>(bytes) : std::nullopt;
        if (isValidMedia(*media)) {
          ClipboardInline caption;
          if (const HtmlNode element = figure.findFirst([](HtmlNode n) { return n.is("figcaption"); }))
            caption = readHtmlInline(element.children(), false, false, context_);
          Block& block = append(*named, indent, std::move(caption.text), std::move(caption.marks));
          block.media = std::move(media);
          return;
        }
      }
    }
  }
  // Foreign figure markup: its content as ordinary blocks, the caption going
  // to a lone media block.
  const std::size_t before = blocks_.size();
  read(childrenExcept(figure, [](HtmlNode n) { return n.is("figcaption"); }), indent, BlockKind::paragraph, false,
       false, false);
  // The caption is attached only if the figure made exactly one block and that block is media. It
  // then replaces the alt text readMedia() put there.
  if (blocks_.size() == before + 1 && isMedia(blocks_.back().kind)) {
    if (const HtmlNode element = firstElementChild(figure, "figcaption")) {
      ClipboardInline caption = readHtmlInline(element.children(), false, false, context_);
      blocks_.back().text = std::move(caption.text);
      blocks_.back().marks = std::move(caption.marks);
    }
  }
}

void HtmlBlockReader::readMedia(HtmlNode element, const std::string& tag, std::int64_t indent) {
  const QString address = resolvedAddress(context_.resolveLink, element.attribute("src"));
  const QString alt = element.attribute("alt");
  const QString mimeType =
      tag == "img" ? QStringLiteral("image/*") : QString::fromStdString(tag) + QStringLiteral("/*");
  if (std::optional<WritingMedia> media = mediaFromInterchange(address, mimeType)) {
    const BlockKind kind = tag == "img" ? BlockKind::image : tag == "video" ? BlockKind::video : BlockKind::audio;
    append(kind, indent, alt).media = std::move(media);
    return;
  }
  // Without usable media the alt text stays as a paragraph, or the address when there is no alt
  // text.
  append(BlockKind::paragraph, indent, alt.isEmpty() ? address : alt);
  context_.record(Adaptations::unavailableMedia);
}

void HtmlBlockReader::readDetails(HtmlNode details, std::int64_t indent, std::int64_t nestedIndent) {
  const HtmlNode summary = firstElementChild(details, "summary");
  // With no summary there is no title for a toggle, so the content stays at the same indent as
  // ordinary blocks.
  if (!summary) {
    read(details.children(), indent, BlockKind::paragraph, false, false, false);
    return;
  }
  ClipboardInline title = readHtmlInline(summary.children(), false, false, context_);
  append(BlockKind::toggle, indent, std::move(title.text), std::move(title.marks));
  // The summary is left out because its text is already the toggle's title and would otherwise
  // appear twice.
  read(childrenExcept(details, [&](HtmlNode n) { return n == summary; }), nestedIndent, BlockKind::paragraph, false,
       false, false);
}

void HtmlBlockReader::readCode(HtmlNode pre, std::int64_t indent) {
  QString text = htmlRawText(pre);
  // Only the one newline that ends the last line goes; further blank lines belong to the code, so
  // "a\n\n" keeps "a\n".
  if (text.endsWith(u'\n')) text.chop(1);
  Block& block = append(BlockKind::code, indent, std::move(text));
  if (const HtmlNode code = pre.findFirst([](HtmlNode n) { return n.is("code"); })) {
    for (const QString& name : code.attribute("class").split(u' ', Qt::SkipEmptyParts)) {
      if (name.startsWith(u"language-")) {
        // 9 is the length of "language-", so "language-cpp" gives "cpp". The first such class
        // wins.
        block.setCodeLanguage(name.sliced(9));
        break;
      }
    }
  }
}

void HtmlBlockReader::readHeading(HtmlNode heading, const std::string& tag, std::int64_t indent, bool bold,
                                  bool italic) {
  ClipboardInline content = readHtmlInline(heading.children(), bold, italic, context_);
  content.trimWhitespace();
  const BlockKind kind = tag == "h1" ? BlockKind::heading1 : tag == "h2" ? BlockKind::heading2 : BlockKind::heading3;
  // Appended even when the text is empty, unlike the inline runs in read().
  append(kind, indent, std::move(content.text), std::move(content.marks));
  if (tag != "h1" && tag != "h2" && tag != "h3") context_.record(Adaptations::smallerHeadings);
}

void HtmlBlockReader::readQuote(HtmlNode quote, std::int64_t indent, bool bold, bool italic) {
  const std::size_t before = blocks_.size();
  read(quote.children(), indent, BlockKind::quote, false, bold, italic);
  // Also guards the index below: blocks_[before] exists only if the quote made a block.
  if (blocks_.size() == before) return;
  Block& first = blocks_[before];
  // Only the first block is tested; later ones keep the kind they were read with. "[!NOTE] Hi"
  // loses 8 units, leaving a callout with the text "Hi" and its marks shifted to match.
  if (const qsizetype marker = alertMarkerLength(first.text); marker > 0) {
    dropPrefix(first, marker);
    first.kind = BlockKind::callout;
  }
}

} // namespace velmora
