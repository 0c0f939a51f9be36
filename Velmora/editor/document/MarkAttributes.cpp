// Marks as attributes: the display attributes of each mark plus the marker
// keys the decoder reads back.
#include "Velmora/editor/document/BlockTypography.h"
#include "Velmora/editor/document/EditorCharacters.h"
#include "Velmora/editor/document/EditorValueReading.h"
#include "Velmora/editor/document/WritingPalette.h"
#include "core/foundation/JsonCoding.h"
#include "core/interchange/LinkAddress.h"

namespace velmora {

namespace {

QVariant ink(EditorInk value) {
  return QVariant::fromValue(value);
}

} // namespace

// Marks are applied in order, so a later mark overwrites an earlier one's value for the same key.
// Code blocks take no marks at all. The text must already hold at least textLength characters,
// since marks are checked against that number and not against the text itself.
void BlockTypography::apply(std::span<const TextMark> marks, AttributedText& text, qsizetype textLength, BlockKind kind,
                            const TypographyContext& context) {
  if (kind == BlockKind::code) return;
  for (const TextMark& mark : marks) {
    // Never adds start and length, so huge values cannot overflow.
    if (mark.start < 0 || mark.length < 1 || mark.start > textLength || textLength - mark.start < mark.length) continue;
    // With textLength 10, a mark at 8 of length 2 passes (10 - 8 = 2) and one of length 3 is
    // skipped, so range.location always indexes a character below.
    const TextRange range{static_cast<qsizetype>(mark.start), static_cast<qsizetype>(mark.length)};
    const bool onPlaceholder = mark.length == 1 && text.string()[range.location] == kObjectReplacement;

    // A date mention becomes a chip only over a single placeholder character. Over ordinary text
    // it is passed over, and the rest of the mark still applies.
    if (mark.dateMention && onPlaceholder) {
      // The chip is drawn from the attachment but read back from these JSON bytes, so neither is
      // written when encoding fails.
      if (auto bytes = encodeJson(*mark.dateMention)) {
        EditorObject chip;
        chip.kind = EditorObject::Kind::dateChip;
        chip.date = mark.dateMention;
        // The block's own attributes must be on the text before its marks, or a chip in a ticked
        // to-do would miss its completed state.
        chip.completed = EditorValueReading::isTrue(text.attributesAt(range.location), EditorKey::blockChecked);
        text.addAttribute(range, EditorKey::attachment, QVariant::fromValue(chip));
        text.addAttribute(range, EditorKey::dateMention, *bytes);
        text.addAttribute(range, EditorKey::toolTip,
                          mark.dateMention->label(context.locale) + QStringLiteral(" · ") +
                              mark.dateMention->timeZoneID);
      }
    }
    if (mark.linkMention && mark.length == 1 && onPlaceholder && LinkAddress::url(mark.linkMention->url)) {
      if (auto bytes = encodeJson(*mark.linkMention)) {
        EditorObject chip;
        chip.kind = EditorObject::Kind::linkChip;
        chip.link = mark.linkMention;
        chip.completed = EditorValueReading::isTrue(text.attributesAt(range.location), EditorKey::blockChecked);
        // An earlier mark may have put a plain link here; the chip carries the address instead.
        text.removeAttribute(range, EditorKey::link);
        text.addAttribute(range, EditorKey::attachment, QVariant::fromValue(chip));
        text.addAttribute(range, EditorKey::linkMention, *bytes);
        text.addAttribute(range, EditorKey::toolTip, mark.linkMention->url);
      }
    }
    if (mark.linkDisabled.value_or(false)) text.addAttribute(range, EditorKey::linkDisabled, true);

    // Each mark derives its font from the one at its own first character,
    // which may already carry an earlier mark's.
    EditorFont font = EditorValueReading::value<EditorFont>(text.attributesAt(range.location).find(EditorKey::font))
                          .value_or(BlockTypography::font(kind));
    // Code comes before bold and italic because it replaces the font outright: a mark with code
    // and bold ends as monospaced 14 in bold, where the other order would lose the weight.
    if (mark.code) {
      font = EditorFont::monospaced(14);
      text.addAttribute(range, EditorKey::inlineCode, true);
      text.addAttribute(range, EditorKey::backgroundColor, ink(EditorInk::of(EditorInk::Role::quaternaryLabel, 0.12)));
    }
    // Bold gets a marker besides the font because weight alone is not read as bold in a heading.
    if (mark.bold) {
      font = font.bolded();
      text.addAttribute(range, EditorKey::inlineBold, true);
    }
    // Italic has no marker key; BlockTypography::marks reads it from the font, so the font must
    // carry it.
    if (mark.italic) font = font.italicized();
    if (mark.underline.value_or(false)) {
      text.addAttribute(range, EditorKey::inlineUnderline, true);
      text.addAttribute(range, EditorKey::underlineStyle, 1);
    }
    if (mark.strikethrough.value_or(false)) {
      text.addAttribute(range, EditorKey::inlineStrike, true);
      text.addAttribute(range, EditorKey::strikethroughStyle, 1);
    }
    // The raw name is what the decoder reads back; the ink is only for display.
    if (mark.color) {
      text.addAttribute(range, EditorKey::writingColor, QString::fromLatin1(rawString(*mark.color)));
      text.addAttribute(range, EditorKey::foregroundColor, ink(EditorInk::writing(*mark.color)));
    }
    // Set after inline code, so in a mark with both the highlight's background replaces the code
    // background.
    if (mark.highlight) {
      text.addAttribute(range, EditorKey::writingHighlight, QString::fromLatin1(rawString(*mark.highlight)));
      text.addAttribute(range, EditorKey::backgroundColor,
                        ink(WritingPalette::highlight(*mark.highlight, context.appearance)));
    }
    // One font is written over the whole range, derived from its first character even where later
    // characters had another.
    text.addAttribute(range, EditorKey::font, QVariant::fromValue(font));
    // A mark with a link mention gets no plain link, even when its chip was refused above. An
    // address that LinkAddress::url rejects leaves the text without a link.
    if (!mark.linkMention && mark.link) {
      if (auto url = LinkAddress::url(*mark.link)) {
        text.addAttribute(range, EditorKey::link, url->absoluteString());
        // Only the display key is set, not inlineUnderline, so a link's underline is not read back
        // as an underline mark.
        text.addAttribute(range, EditorKey::underlineStyle, 1);
        text.addAttribute(range, EditorKey::underlineColor, ink(EditorInk::of(EditorInk::Role::secondaryLabel)));
      }
    }
  }
}

} // namespace velmora
