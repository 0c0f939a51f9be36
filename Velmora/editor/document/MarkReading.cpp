// Attribute runs back into marks: one mark per run that carries formatting,
// never merged, so a run boundary from an ignored attribute splits a mark.
#include "Velmora/editor/document/BlockTypography.h"
#include "Velmora/editor/document/EditorValueReading.h"

#include <QUrl>

namespace velmora {

namespace {

// False reads as absent, because marks() tests these optionals for presence: an optional holding
// false would count as formatting.
std::optional<bool> trueOrAbsent(const EditorAttributes& attributes, EditorKey key) {
  return EditorValueReading::isTrue(attributes, key) ? std::optional<bool>(true) : std::nullopt;
}

// Reads the stored colour name, not the ink shown for it.
std::optional<WritingColor> colorOf(const EditorAttributes& attributes, EditorKey key) {
  const auto name = EditorValueReading::string(attributes, key);
  if (!name) return std::nullopt;
  return fromRawString<WritingColor>(name->toStdString());
}

std::optional<QString> linkOf(const EditorAttributes& attributes) {
  // A detected link is display only; a link chip's address lives in the chip.
  if (EditorValueReading::isTrue(attributes, EditorKey::automaticLink)) return std::nullopt;
  if (attributes.contains(EditorKey::linkMention)) return std::nullopt;
  const QVariant* value = attributes.find(EditorKey::link);
  if (!value) return std::nullopt;
  // A QUrl is taken in its encoded form and a string as it stands; a value of any other type reads
  // as no link.
  if (value->metaType().id() == QMetaType::QUrl) return value->toUrl().toString(QUrl::FullyEncoded);
  return EditorValueReading::string(value);
}

} // namespace

// Mark positions are relative to the range: for a range at 20, a run at 25 of length 3 becomes a
// mark with start 5. An empty range gives no marks.
std::vector<TextMark> BlockTypography::marks(const EditorText& text, TextRange range, BlockKind kind) {
  std::vector<TextMark> result;
  if (range.length < 1) return result;
  text.forEachRun(range, [&](const EditorAttributes& attributes, TextRange run) {
    const EditorFont font =
        EditorValueReading::value<EditorFont>(attributes.find(EditorKey::font)).value_or(BlockTypography::font(kind));
    TextMark mark;
    mark.start = run.location - range.location;
    mark.length = run.length;
    // The marker decides when present, even when it is false. Without it the weight does, except
    // in headings: a 600 font reads as bold in a paragraph but not in a heading, whose weight may
    // be the block's own.
    mark.bold = EditorValueReading::boolean(attributes, EditorKey::inlineBold)
                    .value_or(font.hasBoldTrait() && !isHeading(kind));
    // The font is the only record of italic, for apply() writes no marker for it.
    mark.italic = font.italic;
    mark.code = EditorValueReading::isTrue(attributes, EditorKey::inlineCode);
    mark.link = linkOf(attributes);
    // Bytes that do not decode leave the mention empty, and the run keeps its other formatting.
    mark.dateMention = EditorValueReading::decoded<DateMention>(attributes.find(EditorKey::dateMention));
    mark.linkMention = EditorValueReading::decoded<LinkMention>(attributes.find(EditorKey::linkMention));
    mark.linkDisabled = trueOrAbsent(attributes, EditorKey::linkDisabled);
    mark.underline = trueOrAbsent(attributes, EditorKey::inlineUnderline);
    mark.strikethrough = trueOrAbsent(attributes, EditorKey::inlineStrike);
    mark.color = colorOf(attributes, EditorKey::writingColor);
    mark.highlight = colorOf(attributes, EditorKey::writingHighlight);
    const bool formatted = mark.bold || mark.italic || mark.code || mark.link || mark.dateMention || mark.linkMention ||
                           mark.linkDisabled || mark.underline || mark.strikethrough || mark.color || mark.highlight;
    // Plain runs leave no mark, so the result may have gaps. Returning true goes on to the next
    // run.
    if (formatted) result.push_back(std::move(mark));
    return true;
  });
  return result;
}

} // namespace velmora
