/*
 * Turns blocks into attributed text for the editor and derives the fonts, spacing and paragraph
 * keys that text carries. The render function walks a range of the list, gives each block its
 * attributes and then takes one of three paths: a table goes to its own renderer, an embedded kind
 * becomes a single object character, and other kinds become text with marks applied. Position
 * within the whole list, not within the range, decides table spacing and the closing line feed, so
 * a partial render matches the same stretch of a full one. Trailing attributes and link detection
 * come last, once the pieces are joined.
 */
#include "Velmora/editor/document/BlockTypography.h"

#include "Velmora/editor/document/EditorCharacters.h"
#include "Velmora/editor/find/ContentsOutlines.h"

#include "Velmora/editor/WritingBlockMetadata.h"
#include "Velmora/editor/document/TypographyParts.h"

#include <algorithm>

namespace velmora {

namespace {

// Kinds that paragraphStyle sets in by 28 on top of their nesting indent.
bool takesListIndent(BlockKind kind) {
  switch (kind) {
  case BlockKind::todo:
  case BlockKind::bullet:
  case BlockKind::numbered:
  case BlockKind::quote:
  case BlockKind::callout:
  case BlockKind::toggle: return true;
  default: return false;
  }
}

// Takes off 24 per indent level, the step paragraphStyle uses, and 10 more, then holds the result
// within 100 to 680. A width of 650 at indent 2 gives 650 - 48 - 10 = 592; a very narrow column
// still gets 100.
double clampedObjectWidth(double width, std::int64_t indent) {
  return std::clamp(width - 24.0 * static_cast<double>(indent) - 10.0, 100.0, 680.0);
}

} // namespace

QString TypographyParts::withLineSeparators(QString text) {
  for (QChar& c : text) {
    const char16_t u = c.unicode();
    // U+FDD0 and U+FDD1 are the characters QTextDocument uses for the start and end of a frame, so
    // they cannot stay in plain text. A CR LF pair becomes two separators, which keeps the length.
    if (u == u'\n' || u == u'\r' || u == 0x2029 || u == 0xFDD0 || u == 0xFDD1) c = QChar(0x2028);
  }
  return text;
}

// BlockGeometry.cpp also measures an empty last line with this font when the layout gives it no
// height.
EditorFont BlockTypography::font(BlockKind kind) {
  switch (kind) {
  case BlockKind::heading1: return EditorFont::system(26, EditorFont::Weight::semibold);
  case BlockKind::heading2: return EditorFont::system(20, EditorFont::Weight::semibold);
  case BlockKind::heading3: return EditorFont::system(17, EditorFont::Weight::semibold);
  case BlockKind::code: return EditorFont::monospaced(14);
  default: return EditorFont::system(16);
  }
}

bool BlockTypography::hasTaskDateSummary(const Block& block) {
  return block.kind == BlockKind::todo && block.task &&
         (block.task->planned || block.task->due || block.task->reminder);
}

EditorParagraphStyle BlockTypography::paragraphStyle(const Block& block, bool afterTable) {
  EditorParagraphStyle style;
  const BlockKind kind = block.kind;
  const bool framed = kind == BlockKind::callout || kind == BlockKind::code;
  style.lineSpacing = 5;
  // The date line of a to-do needs the larger gap of 38. The framed value below cannot replace it,
  // as a to-do is never framed.
  style.spacingAfter = hasTaskDateSummary(block) ? 38 : kind == BlockKind::quote ? 14 : 10;
  style.spacingBefore = isHeading(kind) ? 16 : framed ? 12 : 0;
  if (framed) style.spacingAfter = 22;
  if (afterTable) style.spacingBefore = std::max(style.spacingBefore, 32.0);
  // A bullet at indent 2 gets 2 * 24 + 28 = 76; a heading at indent 1 gets 24.
  const double indent = static_cast<double>(block.indent) * 24 + (takesListIndent(kind)     ? 28
                                                                  : kind == BlockKind::code ? 12
                                                                                            : 0);
  style.headIndent = indent;
  style.firstLineHeadIndent = indent;
  if (framed) style.tailIndent = -12;
  // Must stay after the general rules: it overrides their indents and spacing, including the gap
  // of 32 after a table.
  if (kind == BlockKind::code) {
    // The code block's frame does the spacing and indenting.
    style.code = true;
    style.codeLanguage = block.codeLanguage();
    style.headIndent = style.firstLineHeadIndent = style.tailIndent = 0;
    style.spacingBefore = style.spacingAfter = 0;
    style.lineSpacing = 4;
    style.tabIntervalSpaces = 2;
  }
  return style;
}

EditorAttributes BlockTypography::attributes(const Block& block, bool afterTable) {
  const bool muted = block.kind == BlockKind::quote || (block.kind == BlockKind::todo && block.checked);
  EditorAttributes attributes;
  attributes.set(EditorKey::font, QVariant::fromValue(font(block.kind)));
  attributes.set(EditorKey::foregroundColor,
                 QVariant::fromValue(EditorInk::of(muted ? EditorInk::Role::mutedLabel : EditorInk::Role::label)));
  attributes.set(EditorKey::paragraphStyle, QVariant::fromValue(paragraphStyle(block, afterTable)));
  attributes.set(EditorKey::blockID, block.id);
  // Stored as the raw string because kindAt in BlockGeometry.cpp parses it back with
  // fromRawString.
  attributes.set(EditorKey::blockKind, QString::fromLatin1(rawString(block.kind)));
  attributes.set(EditorKey::blockChecked, block.checked);
  attributes.set(EditorKey::blockIndent, static_cast<qint64>(block.indent));
  attributes.set(EditorKey::inlineBold, false);
  if (block.task) {
    if (auto bytes = encodeJson(*block.task)) attributes.set(EditorKey::taskPlanning, *bytes);
  }
  if (auto bytes = WritingBlockMetadata(block).data()) attributes.set(EditorKey::writingMetadata, *bytes);
  if (block.kind == BlockKind::todo && block.checked) attributes.set(EditorKey::strikethroughStyle, 1);
  return attributes;
}

EditorAttributes BlockTypography::trailingAttributes(std::span<const Block> blocks) {
  // The empty test comes first, since back() on an empty span is undefined.
  if (blocks.empty() || blocks.back().kind == BlockKind::table) return {};
  const bool afterTable = blocks.size() > 1 && blocks[blocks.size() - 2].kind == BlockKind::table;
  return attributes(blocks.back(), afterTable);
}

AttributedText BlockTypography::render(std::span<const Block> blocks, const TypographyContext& context,
                                       std::optional<BlockRange> indices) {
  const BlockRange range = indices.value_or(BlockRange{0, static_cast<qsizetype>(blocks.size())});
  AttributedText result;
  const auto count = static_cast<qsizetype>(blocks.size());
  std::optional<std::vector<Block>> headings; // for contents blocks, made once
  for (qsizetype index = range.begin; index < range.end; ++index) {
    const Block& block = blocks[static_cast<std::size_t>(index)];
    const bool afterTable = index > 0 && blocks[static_cast<std::size_t>(index - 1)].kind == BlockKind::table;
    // Compared with the full count: with five blocks and the range 1 to 3, block 2 still ends in a
    // line feed.
    const bool last = index == count - 1;
    if (block.kind == BlockKind::table) {
      result.append(TypographyParts::renderTable(block, afterTable, context));
      continue;
    }
    const EditorAttributes paragraph = attributes(block, afterTable);
    if (isEmbedded(block.kind)) {
      EditorObject object;
      object.kind = EditorObject::Kind::embeddedBlock;
      object.block = block;
      object.maxWidth = clampedObjectWidth(context.width, block.indent);
      if (block.kind == BlockKind::contents) {
        // Built at the first contents block and reused by later ones; a render without any skips
        // the work.
        if (!headings) headings = ContentsOutlines::headings(context.outlineBlocks.value_or(blocks));
        object.outline = *headings;
      }
      EditorAttributes withObject = paragraph;
      withObject.set(EditorKey::attachment, QVariant::fromValue(object));
      result.append(QStringView(&kObjectReplacement, 1), withObject);
      // The line feed takes the plain paragraph attributes, so the attachment sits on the object
      // character alone.
      if (!last) result.append(u"\n", paragraph);
      continue;
    }
    QString display;
    if (block.kind == BlockKind::divider) {
      display = QString(kZeroWidthSpace);
    } else if (block.kind == BlockKind::code && block.text.isEmpty()) {
      display = QString(kZeroWidthSpace);
    } else {
      display = TypographyParts::withLineSeparators(block.text);
    }
    // Measured before the line feed is added, so marks cannot reach the paragraph break.
    const qsizetype textLength = display.size();
    AttributedText part(display, paragraph);
    if (!last) part.append(u"\n", paragraph);
    // Only the zero-width space is flagged as placeholder, not the line feed after it.
    if (block.kind == BlockKind::code && block.text.isEmpty())
      part.addAttribute({0, 1}, EditorKey::codePlaceholder, true);
    apply(block.marks, part, textLength, block.kind, context);
    result.append(part);
  }
  // A range that stops before the end of the list gets empty trailing attributes, as its last
  // paragraph is already closed by a line feed.
  result.setTrailing(range.end == count ? trailingAttributes(blocks) : EditorAttributes());
  TypographyParts::neighbours(context).detectLinks(result, std::nullopt);
  return result;
}

} // namespace velmora
