// Bold, italic, inline code, underline and strikethrough over the selection
// (or in the typing attributes with nothing selected), and opening the link
// editor. A selection's state is on, off or mixed: a toggle over a mixed
// selection formats all of it. Never inside code blocks.
#include "Velmora/editor/input/InlineFormatting.h"

#include "Velmora/editor/input/EditorInput.h"

#include "Velmora/editor/BlockEditorCoordinator.h"
#include "Velmora/editor/document/BlockTypography.h"
#include "Velmora/editor/document/EditorValueReading.h"
#include "Velmora/editor/document/WritingPalette.h"

#include "core/foundation/RawStrings.h"
#include "core/model/WritingColor.h"

namespace velmora {

namespace read = EditorValueReading;

namespace {

// U+2028 and U+2029 count beside the plain breaks because Qt's text documents use them for line
// and paragraph separators.
bool formattingIsLineBreak(QChar c) {
  return c == u'\n' || c == u'\r' || c == QChar(0x2028) || c == QChar(0x2029);
}

// A missing kind and a string that names no known kind both read as a paragraph.
BlockKind formattingKind(const EditorAttributes& attributes) {
  if (const std::optional<QString> raw = read::string(attributes, EditorKey::blockKind))
    if (const std::optional<BlockKind> kind = fromRawString<BlockKind>(raw->toStdString())) return *kind;
  return BlockKind::paragraph;
}

// A run without a stored font gets the one its block kind is drawn in, so changes to a trait start
// from a real font.
EditorFont formattingFont(const EditorAttributes& attributes) {
  return read::value<EditorFont>(attributes.find(EditorKey::font))
      .value_or(BlockTypography::font(formattingKind(attributes)));
}

} // namespace

// True means formatting may go ahead. A caret is judged by the code block it stands in, a
// selection by whether it contains code anywhere.
bool InlineFormatting::codeGuard() const {
  if (input_.selection().isEmpty()) return !input_.tablesAndCode().selectedCode().has_value();
  return !view_.selectionContainsCode();
}

// Asks the predicate once for each run of the selection, or once for the typing attributes at a
// caret, where the answer is therefore never mixed. The callback returns true throughout because
// an early stop could miss a run that makes the state mixed.
InlineFormatting::State
InlineFormatting::attributeState(const std::function<bool(const EditorAttributes&)>& predicate) const {
  const TextRange selected = input_.selection();
  const DocumentEditorText& text = view_.editorText();
  if (selected.isEmpty()) return predicate(text.typingAttributes(view_.currentCharFormat())) ? State::on : State::off;
  if (selected.end() > text.length()) return State::off;
  bool any = false;
  bool all = true;
  text.forEachRun(selected, [&](const EditorAttributes& attributes, TextRange run) {
    const QString piece = text.text(run);
    qsizetype from = 0;
    qsizetype to = piece.size();
    while (from < to && formattingIsLineBreak(piece[from])) ++from;
    while (to > from && formattingIsLineBreak(piece[to - 1])) --to;
    // Breaks at a run's ends are trimmed, and a run of nothing else has no say: two bold words
    // with a plain line break between them still read as on.
    if (from == to) return true;
    if (predicate(attributes))
      any = true;
    else
      all = false;
    return true;
  });
  // Tested before `all`, which is still true when no run had a say, as in a selection of line
  // breaks alone.
  if (!any) return State::off;
  return all ? State::on : State::mixed;
}

// The inline bold mark, when present, outranks the font, so a heading drawn in a heavy font with
// the mark set to false does not count as bold. Italic has no such mark and is read from the font;
// without a font it is off.
bool InlineFormatting::traitApplied(const EditorAttributes& attributes, Trait trait) {
  if (trait == Trait::bold)
    if (const std::optional<bool> bold = read::boolean(attributes, EditorKey::inlineBold)) return *bold;
  const std::optional<EditorFont> font = read::value<EditorFont>(attributes.find(EditorKey::font));
  if (!font) return false;
  return trait == Trait::bold ? font->hasBoldTrait() : font->italic;
}

EditorAttributes InlineFormatting::changedTrait(const EditorAttributes& run, Trait trait, bool adding) const {
  EditorAttributes attributes = run;
  const BlockKind kind = formattingKind(run);
  EditorFont font = formattingFont(run);
  // Set to false rather than removed when bold goes off, because without the mark traitApplied
  // would judge by the font's weight and could report a heading as bold still.
  if (trait == Trait::bold) attributes.set(EditorKey::inlineBold, adding);
  if (adding) {
    font = trait == Trait::bold ? font.bolded() : font.italicized();
  } else if (trait == Trait::italic) {
    // Only the slant is cleared, so the run keeps its weight, size and family.
    font.italic = false;
  } else if (isHeading(kind) && !read::isTrue(run, EditorKey::inlineCode)) {
    // A heading keeps its own weight.
    const bool italic = font.italic;
    // The heading's font replaces the run's whole font, so italic is saved and put back. Inline
    // code in a heading takes the next branch instead, which changes only the weight and so keeps
    // its monospaced face.
    font = BlockTypography::font(kind);
    font.italic = italic;
  } else {
    font.weight = EditorFont::Weight::regular;
  }
  attributes.set(EditorKey::font, QVariant::fromValue(font));
  return attributes;
}

// Builds the font anew, monospaced for code or the block kind's own otherwise, then puts the run's
// bold and italic back on it. Without that, switching code on or off would lose both.
EditorAttributes InlineFormatting::changedCode(const EditorAttributes& run, bool adding) const {
  EditorAttributes attributes = run;
  const BlockKind kind = formattingKind(run);
  const EditorFont current = formattingFont(run);
  EditorFont font = adding ? EditorFont::monospaced(14) : BlockTypography::font(kind);
  const std::optional<bool> flagged = read::boolean(run, EditorKey::inlineBold);
  // The mark decides if there is one, false included; only an unmarked run is judged by its font.
  if (flagged.value_or(current.hasBoldTrait())) font = font.bolded();
  if (current.italic) font = font.italicized();
  attributes.set(EditorKey::font, QVariant::fromValue(font));
  attributes.set(EditorKey::inlineCode, adding);
  const std::optional<QString> highlight = read::string(run, EditorKey::writingHighlight);
  const std::optional<WritingColor> colour =
      highlight ? fromRawString<WritingColor>(highlight->toStdString()) : std::nullopt;
  // A highlight colour outranks code's own background both ways, so it survives turning code on
  // and off. With no readable highlight, code gets a faint fill, and leaving code clears it.
  if (colour)
    attributes.set(EditorKey::backgroundColor,
                   QVariant::fromValue(WritingPalette::highlight(*colour, EditorAppearance{})));
  else if (adding)
    attributes.set(EditorKey::backgroundColor,
                   QVariant::fromValue(EditorInk::of(EditorInk::Role::quaternaryLabel, 0.12)));
  else
    attributes.remove(EditorKey::backgroundColor);
  return attributes;
}

void InlineFormatting::toggleTrait(Trait trait) {
  BlockEditorCoordinator* editor = input_.owner();
  if (!input_.editable() || !codeGuard()) return;
  // Any composition is ended first, since that may change the text and the selection, which are
  // read from here on.
  input_.composition().unmarkText();
  const State state = attributeState([trait](const EditorAttributes& a) { return traitApplied(a, trait); });
  const TextRange selected = input_.selection();
  DocumentEditorText& text = view_.editorText();
  if (selected.isEmpty()) {
    const EditorAttributes typing = text.typingAttributes(view_.currentCharFormat());
    // Nothing in the text changes at a caret; only the character part of the attributes goes into
    // the format for what is typed next.
    view_.setCurrentCharFormat(text.characterFormat(changedTrait(typing, trait, state == State::off).characterPart()));
    return;
  }
  if (!editor) return;
  // The changed attributes are collected first and written afterwards, so the text is not altered
  // while its runs are being walked.
  std::vector<std::pair<TextRange, EditorAttributes>> runs;
  text.forEachRun(selected, [&](const EditorAttributes& attributes, TextRange run) {
    // The state of the whole selection sets one direction for its runs: off and mixed both add the
    // trait, and only on removes it.
    runs.emplace_back(run, changedTrait(attributes, trait, state != State::on));
    return true;
  });
  {
    EditingGroup group(text);
    for (const auto& [run, attributes] : runs) text.setAttributes(run, attributes);
  }
  editor->nextEditLabel = trait == Trait::bold ? InputLabels::kBold : InputLabels::kItalic;
  editor->textDidChange();
  editor->setSelectedRange(selected);
}

// Follows toggleTrait, but cuts the runs at line breaks, so the breaks never become inline code.
void InlineFormatting::toggleCode() {
  BlockEditorCoordinator* editor = input_.owner();
  if (!input_.editable() || !codeGuard()) return;
  input_.composition().unmarkText();
  const TextRange selected = input_.selection();
  DocumentEditorText& text = view_.editorText();
  if (selected.isEmpty()) {
    const EditorAttributes typing = text.typingAttributes(view_.currentCharFormat());
    view_.setCurrentCharFormat(
        text.characterFormat(changedCode(typing, !read::isTrue(typing, EditorKey::inlineCode)).characterPart()));
    return;
  }
  if (!editor) return;
  std::vector<std::pair<TextRange, EditorAttributes>> pieces;
  text.forEachRun(selected, [&](const EditorAttributes& attributes, TextRange run) {
    const QString piece = text.text(run);
    qsizetype start = 0;
    // Goes one step past the end so that the last stretch is closed as well. A run at 10 holding
    // "ab", a break and "c" gives the pieces {10, 2} and {13, 1}; two breaks in a row give no
    // empty piece.
    for (qsizetype i = 0; i <= piece.size(); ++i) {
      if (i < piece.size() && !formattingIsLineBreak(piece[i])) continue;
      if (i > start) pieces.emplace_back(TextRange{run.location + start, i - start}, attributes);
      start = i + 1;
    }
    return true;
  });
  // Code comes off only when every piece already has it; one plain piece turns it on for all of
  // them.
  const bool allCode =
      std::ranges::all_of(pieces, [](const auto& piece) { return read::isTrue(piece.second, EditorKey::inlineCode); });
  {
    EditingGroup group(text);
    for (const auto& [range, attributes] : pieces) text.setAttributes(range, changedCode(attributes, !allCode));
  }
  editor->nextEditLabel = InputLabels::kInlineCode;
  editor->textDidChange();
  editor->setSelectedRange(selected);
}

// The marker holds what was asked for, the visual what is drawn, and the two may differ: turning
// strikethrough off in a ticked to-do leaves the marker false and the visual at 1.
EditorAttributes InlineFormatting::styleToggled(EditorAttributes attributes, EditorKey marker, EditorKey visual,
                                                bool turningOn) {
  attributes.set(marker, turningOn);
  if (turningOn) {
    attributes.set(visual, 1);
    return attributes;
  }
  // What the block or a link draws stays drawn: a ticked to-do is struck
  // through and a link underlined whatever the marks say.
  const bool keptStrike = visual == EditorKey::strikethroughStyle && read::isTrue(attributes, EditorKey::blockChecked);
  const bool keptUnderline = visual == EditorKey::underlineStyle && attributes.contains(EditorKey::link);
  if (keptStrike || keptUnderline)
    attributes.set(visual, 1);
  else
    attributes.remove(visual);
  return attributes;
}

bool InlineFormatting::writingAttributesEditable() const {
  return input_.editable() && codeGuard();
}

void InlineFormatting::changeWritingAttributes(const QString& label,
                                               const std::function<void(EditorAttributes&)>& transform) {
  if (!writingAttributesEditable()) return;
  BlockEditorCoordinator* editor = input_.owner();
  if (input_.hasMarkedText()) input_.composition().unmarkText();
  const TextRange selected = input_.selection();
  DocumentEditorText& text = view_.editorText();
  if (selected.isEmpty()) {
    EditorAttributes typing = text.typingAttributes(view_.currentCharFormat());
    transform(typing);
    view_.setCurrentCharFormat(text.characterFormat(typing.characterPart()));
    return;
  }
  if (selected.end() > text.length()) return;
  std::vector<std::pair<TextRange, EditorAttributes>> runs;
  text.forEachRun(selected, [&](const EditorAttributes& attributes, TextRange run) {
    EditorAttributes changed = attributes;
    // Works on a copy of the run's attributes and is called once per run, so a transform must not
    // count on being called a single time or on seeing the whole selection.
    transform(changed);
    runs.emplace_back(run, std::move(changed));
    return true;
  });
  {
    EditingGroup group(text);
    for (const auto& [run, attributes] : runs) text.setAttributes(run, attributes);
  }
  if (!editor) return;
  editor->nextEditLabel = label;
  editor->textDidChange();
  editor->setSelectedRange(selected);
}

void InlineFormatting::toggleWritingStyle(EditorKey marker, EditorKey visual, const QString& label) {
  if (!input_.editable()) return;
  // Settled once before anything changes. If each run were flipped by its own marker, a mixed
  // selection would just swap its styled and plain parts.
  const bool on = attributeState([marker](const EditorAttributes& a) { return read::isTrue(a, marker); }) == State::on;
  changeWritingAttributes(label, [&](EditorAttributes& attributes) {
    attributes = styleToggled(std::move(attributes), marker, visual, !on);
  });
}

// Picks the range in order of preference: the link the pointer's context holds, then a link at the
// selection's start, then the selection itself. A caret inside a link therefore edits the whole
// link.
void InlineFormatting::editSelectedLink() {
  BlockEditorCoordinator* editor = input_.owner();
  if (!codeGuard() || !editor) return;
  TextRange range = input_.selection();
  if (const std::optional<TextRange>& context = input_.pointer().contextLinkRange())
    range = *context;
  else if (const std::optional<TextRange> link = input_.pointer().linkRange(range.location))
    range = *link;
  // Still empty here means a caret with no link around it, so there is nothing to edit.
  if (!editor->canEditBlockControls() || range.isEmpty()) return;
  const DocumentEditorText& text = view_.editorText();
  if (range.end() > text.length()) return;
  bool date = false;
  text.forEachRun(EditorKey::dateMention, range, [&](const QVariant& value, TextRange) {
    date = value.isValid();
    // The walk must stop at the first date mention: `date` is overwritten for each run, and a
    // later run without one would reset it. A range touching a date mention gets no link editor.
    return !date;
  });
  if (date) return;
  editor->neighbours().showLinkEditor(range);
}

} // namespace velmora
