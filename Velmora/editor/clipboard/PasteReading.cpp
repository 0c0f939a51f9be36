/*
 * Turns what the clipboard offers into one reading that says what kind of content to paste.
 * PasteOffer::of copies the flavours out of the mime data, and readPaste tries them in a fixed
 * order, returning at the first that yields something. A flavour that reads as nothing falls
 * through to the next, so the outcomes without content are decided last.
 */
#include "Velmora/editor/clipboard/PasteReading.h"

#include "Velmora/editor/clipboard/EditorClipboard.h"

#include "core/dates/DateIdentities.h"
#include "core/foundation/Identifiers.h"
#include "core/interchange/ClipboardBlocks.h"
#include "core/interchange/HtmlReader.h"
#include "core/interchange/MarkdownReader.h"
#include "core/interchange/RtfReader.h"

#include <QMimeData>

#include <algorithm>

namespace velmora {

namespace {

// Gathers every way the text could be pasted (rows, Markdown blocks, the text itself) and leaves
// the choice between them to the caller.
PasteReading::Text readText(QString offered, bool markdownOffered) {
  PasteReading::Text read;
  read.text = normalizedLineEnds(std::move(offered));
  if (read.text.contains(u'\t')) {
    TableRows rows = SimpleTableText::read(read.text);
    // Rows of 2 and 2 cells pass; rows of 2 and 1, or of 1 and 1, are dropped. The empty check is
    // needed because all_of holds for no rows at all.
    const bool even = !rows.empty() && std::ranges::all_of(rows, [&](const std::vector<QString>& row) {
      return row.size() >= 2 && row.size() == rows.front().size();
    });
    if (even) {
      // Asked before the rows are moved out on the next line.
      read.firstCellsFilled = std::ranges::none_of(rows, [](const auto& row) { return row.front().isEmpty(); });
      read.rows = std::move(rows);
    }
  }
  // A huge text is never parsed.
  if (utf8Length(read.text) > ClipboardTypes::kParseLimit) {
    // Rows found above stay in the reading; only the Markdown is skipped.
    read.tooLargeToParse = true;
    return read;
  }
  ClipboardDocument document = readMarkdown(read.text);
  // Unstructured text counts as Markdown only when the source offered it under that type.
  if ((document.isStructured || markdownOffered) && !document.blocks.empty()) {
    const std::optional<QString> notice = document.notice();
    read.markdown = PasteReading::Blocks{std::move(document.blocks), false, notice};
  }
  return read;
}

} // namespace

std::optional<QString> offeredString(const QMimeData& source, const QString& type) {
  if (!source.hasFormat(type)) return std::nullopt;
  if (type == ClipboardTypes::kPlain) return source.text();
  if (type == ClipboardTypes::kHTML) return source.html();
  return QString::fromUtf8(source.data(type));
}

PasteOffer PasteOffer::of(const QMimeData& source) {
  PasteOffer offer;
  offer.ownBlocks = source.data(ClipboardBlocks::kMimeType);
  offer.html = offeredString(source, ClipboardTypes::kHTML);
  if (source.hasFormat(ClipboardTypes::kRichText)) offer.richText = source.data(ClipboardTypes::kRichText);
  offer.markdownOffered = source.hasFormat(ClipboardTypes::kMarkdown);
  // Plain text is consulted only when no Markdown is offered; an offered but empty Markdown string
  // still wins.
  offer.text = offeredString(source, ClipboardTypes::kMarkdown);
  if (!offer.text) offer.text = offeredString(source, ClipboardTypes::kPlain);
  offer.filesOffered = source.hasFormat(ClipboardTypes::kPNG) || source.hasFormat(ClipboardTypes::kTIFF) ||
                       source.hasFormat(ClipboardTypes::kFiles);
  return offer;
}

qsizetype PasteOffer::size() const {
  // UTF-16 units stand for bytes: what matters is the order of magnitude.
  return ownBlocks.size() + (html ? html->size() : 0) + (richText ? richText->size() : 0) + (text ? text->size() : 0);
}

PasteReading readPaste(const PasteOffer& offer) {
  // The editor's own blocks, never trusted: sanitized, with new identities.
  if (std::optional<std::vector<Block>> blocks = ClipboardBlocks::decode(offer.ownBlocks)) {
    // Without new ids, pasting one copy twice would put two blocks with the same id into the
    // writing.
    for (Block& block : *blocks) {
      block.id = newIdentifier();
      renewDateIdentities(block);
      if (block.task) block.task->created.reset();
    }
    return {PasteReading::Blocks{std::move(*blocks), true, std::nullopt}};
  }
  const bool htmlTooLarge = offer.html && utf8Length(*offer.html) > ClipboardTypes::kParseLimit;
  if (offer.html && !htmlTooLarge) {
    if (std::optional<ClipboardDocument> document = readHTML(*offer.html); document && !document->blocks.empty()) {
      const std::optional<QString> notice = document->notice();
      return {PasteReading::Blocks{std::move(document->blocks), false, notice}};
    }
  }
  if (offer.richText) {
    std::optional<RichTextDocument> document = readRTF(*offer.richText);
    // Paragraphs without a single run count as nothing read, so the text gets its turn.
    if (document && std::ranges::any_of(document->paragraphs, [](const auto& p) { return !p.runs.empty(); }))
      return {PasteReading::RichText{std::move(*document)}};
  }
  // Offered text ends the search even when it is empty.
  if (offer.text) return {readText(*offer.text, offer.markdownOffered)};
  // Told rather than a paste that silently does nothing.
  if (htmlTooLarge) return {PasteReading::TooLarge{}};
  if (offer.filesOffered) return {PasteReading::FilesOnly{}};
  // Our own blocks or rich text that didn't read, with nothing else offered.
  if (!offer.ownBlocks.isEmpty() || offer.richText) return {PasteReading::Unreadable{}};
  return {};
}

} // namespace velmora
