// Every text that enters the writing (a typed character, a committed
// composition, clipboard text) passes here: typing over selected blocks,
// the empty code block's placeholder, the Markdown block shortcuts, typing
// across table cells, on an embedded block or a divider, over date chips,
// the "@" of a mention, the code fence and typed inline Markdown; and the
// quote and dash substitution of a typed character.
#include "Velmora/editor/input/TypedTextInput.h"

#include "Velmora/editor/input/EditorInput.h"

#include "Velmora/editor/BlockEditorCoordinator.h"
#include "Velmora/editor/BlockReplacement.h"
#include "Velmora/editor/KindChanges.h"
#include "Velmora/editor/document/EditorValueReading.h"
#include "Velmora/editor/input/MarkdownShortcuts.h"
#include "Velmora/store/AppStore.h"

#include "core/foundation/Identifiers.h"
#include "core/interchange/LinkAddress.h"
#include "core/interchange/TypedInlineMarkdown.h"
#include "core/model/Availability.h"
#include "core/model/TaskMetadata.h"
#include "core/model/WritingStructure.h"

#include <QTextCursor>

namespace velmora {

namespace read = EditorValueReading;

namespace {

// How far back typed inline Markdown looks for its opening delimiter.
constexpr qsizetype kTypedMarkdownLookBack = 8192;

bool typedTextIsLineBreak(QChar c) {
  return c == u'\n' || c == u'\r' || c == QChar(0x2028) || c == QChar(0x2029);
}

} // namespace

// The flag is read at the moment of the call, so it must be set before insertText() runs and
// cleared afterwards. Composed is fixed at false here: text from a composition has to go through
// typeText() itself to keep the typing rules from firing.
void TypedTextInput::insertText(const QString& text, std::optional<TextRange> replacement) {
  typeText(text, replacement, insertingClipboardContent, false);
}

// Tries the special cases in order. One that takes the text returns, and some call this method
// again once the selection is simplified; whatever is left ends in standardInsert(). What the
// later rules need (`location`, `mention`, `plainTyping`) is worked out before the insertion,
// because afterwards the caret and the text before it have changed.
void TypedTextInput::typeText(const QString& text, std::optional<TextRange> replacement, bool pasted, bool composed) {
  // The composition is asked first: when it reports the text as taken, nothing below may insert it
  // a second time.
  if (input_.composition().completeBlockComposition(text)) return;
  BlockEditorCoordinator* editor = input_.owner();
  if (editor) {
    view_.clearPassageCue();
    editor->neighbours().closeFormatPopover();
  }
  // Typing over whole selected blocks: one paragraph holding the text.
  if (editor && view_.structuralSelectionIDs()) {
    // The callback comes back into typeText() with no replacement, so the text goes to the
    // selection as it stands by then and not to a range measured before the blocks were replaced.
    // A false result falls through to the ordinary path.
    if (replacingWritingBlocks(*editor, kReplaceBlocksLabel, false, !pasted,
                               [&] { typeText(text, std::nullopt, pasted, composed); }))
      return;
  }
  const TextRange selected = input_.selection();
  TextRange target = replacement.value_or(selected);
  const TextRange mapped = input_.composition().codeInsertionRange(target);
  if (mapped != target) target = mapped;

  // True only for a keystroke at a bare caret. A replacement elsewhere rules it out: with the
  // caret at {8, 0} and a replacement of {5, 3}, `target` differs from `selected`, so no shortcut,
  // fence or inline Markdown fires. A target moved by codeInsertionRange() rules it out in the
  // same way.
  const bool plainTyping = !pasted && !composed && !input_.hasMarkedText() && selected.isEmpty() && target == selected;
  // Has to come before the insertion: the space that completes a shortcut is used up by it and
  // never enters the text.
  if (plainTyping && text == u" " && applyMarkdownShortcut()) return;

  if (editor && !input_.hasMarkedText() && target == selected && input_.tablesAndCode().hasCrossCellSelection()) {
    // The selection is cleared first and the text typed by a second pass, both under one label.
    // `target` was measured on the old selection, so the second pass gets no replacement and reads
    // the selection anew.
    input_.labelledBatch(InputLabels::kReplaceTableCells, [&] {
      input_.tablesAndCode().clearTableSelection();
      typeText(text, std::nullopt, pasted, composed);
    });
    return;
  }
  const Block* current = input_.currentBlock();
  if (editor && !input_.hasMarkedText() && selected.isEmpty() && current && isEmbedded(current->kind)) {
    // Copied because insertBlock() renders a new list of blocks, and `current` was obtained before
    // that.
    const QString id = current->id;
    input_.labelledBatch(InputLabels::kInsertBlock, [&] {
      insertBlock(BlockKind::paragraph, id);
      input_.standardInsert(text, input_.selection());
    });
    return;
  }
  const DocumentEditorText& editorText = view_.editorText();
  const qsizetype location = target.location;
  bool mention = false;
  // Decided from the character before the insertion point, while the "@" is not there yet. At the
  // very start, after a space or after an opening bracket it begins a mention; in "name@" the
  // character before is "e", so it stays plain text.
  if (!pasted && !composed && text == u"@" && !input_.hasMarkedText() &&
      !(current && current->kind == BlockKind::code) && location >= 0 && location <= editorText.length()) {
    if (location == 0) {
      mention = true;
    } else {
      const QChar before = editorText.text({location - 1, 1}).front();
      mention = before.isSpace() || typedTextIsLineBreak(before) || before == u'(' || before == u'[' || before == u'{';
    }
  }
  if (editor) editor->neighbours().dismissLinkPopover();
  // Typed text never continues a date chip.
  {
    // The format for the next character can still carry the chip's properties when the caret is
    // beside one. The mention, the attachment and the object type go together, so that the typed
    // text is neither part of the date nor an inline object.
    QTextCharFormat typing = view_.currentCharFormat();
    if (typing.hasProperty(static_cast<int>(EditorKey::dateMention))) {
      typing.clearProperty(static_cast<int>(EditorKey::dateMention));
      typing.clearProperty(static_cast<int>(EditorKey::attachment));
      typing.setObjectType(QTextFormat::NoObject);
      view_.setCurrentCharFormat(typing);
    }
  }
  if (editor && current && current->kind == BlockKind::divider) {
    if (typeOnDivider(text, *current, mention)) return;
  }
  bool hasDate = false;
  if (editor && target.end() <= editorText.length() && !target.isEmpty())
    editorText.forEachRun(EditorKey::dateMention, target, [&](const QVariant& value, TextRange) {
      if (value.isValid()) hasDate = true;
      return !hasDate;
    });
  if (hasDate)
    input_.labelledBatch(InputLabels::kReplaceDate, [&] { input_.standardInsert(text, target); });
  else
    input_.standardInsert(text, target);
  // Only after the insertion: beginMentions() reads the attributes of the "@" at `location`, which
  // must already be in the text.
  if (mention) beginMentions(location);
  if (!plainTyping) return;
  // A single backtick goes through both rules. The fence is tried first; applyInlineMarkdown()
  // then looks up the current block again and stops if that has become code. Three backticks
  // arriving as one string can only make a fence.
  if (text == u"`" || text == u"```") applyTypedCodeFence();
  if (text.size() == 1 && QStringView(u"*_~)`").contains(text.front())) applyInlineMarkdown();
}

// Turns the divider into a paragraph and types into it. False means nothing was changed and the
// caller goes on with the ordinary insertion.
bool TypedTextInput::typeOnDivider(const QString& text, const Block& divider, bool mention) {
  BlockEditorCoordinator* editor = input_.owner();
  const std::optional<TextRange> found = editor->range(divider.id);
  if (!found) return false;
  const TextRange selected = input_.selection();
  // A selection may cover the divider's one position but not run past it. For a divider at 40,
  // {40, 1} ends at 41 and is taken; {40, 5} ends at 45 and is left to the caller.
  if (!(selected.isEmpty() || selected.end() <= found->location + 1)) return false;
  // The id and the start are kept by value, since the render below replaces the blocks that
  // `divider` and `found` describe.
  const QString id = divider.id;
  const qsizetype start = found->location;
  input_.labelledBatch(InputLabels::kEditText, [&] {
    std::vector<Block> blocks = editor->lastBlocks();
    for (Block& block : blocks)
      if (block.id == id) block.kind = BlockKind::paragraph;
    AppStore& store = editor->store();
    blocks = preservingTaskMetadata(store.archive().collection, std::move(blocks), store.clock().now(), true);
    if (editor->render(std::move(blocks), true, {}, true))
      input_.placeCaret(std::min(view_.editorText().length(), start));
    input_.standardInsert(text, input_.selection());
  });
  if (mention) beginMentions(start);
  return true;
}

// Runs before the space is inserted, so the prefix is just the marker: in a block starting at 100
// with the caret at 102, the offset is 2 and the prefix is the block's first two characters. False
// lets the caller type the space as usual.
bool TypedTextInput::applyMarkdownShortcut() {
  BlockEditorCoordinator* editor = input_.owner();
  if (input_.hasMarkedText() || !editor || editor->taskEditing) return false;
  const TextRange selected = input_.selection();
  if (!selected.isEmpty()) return false;
  const Block* block = input_.currentBlock();
  if (!block || block->kind != BlockKind::paragraph) return false;
  const std::optional<TextRange> found = editor->range(block->id);
  if (!found) return false;
  const qsizetype offset = selected.location - found->location;
  if (offset < 1 || offset > 3 || offset > block->text.size()) return false;
  const QString prefix = block->text.left(offset);
  const std::optional<BlockKind> kind = markdownShortcutKind(prefix);
  if (!kind) return false;
  // A divider holds no text, so "---" with words behind the caret is not converted; blanks there
  // do not count.
  if (*kind == BlockKind::divider && !block->text.mid(offset).trimmed().isEmpty()) return false;
  KindChanges::convert(*editor, *kind, prefix);
  return true;
}

// Runs after the backtick is in the text. The caret must stand exactly three units into the
// paragraph: for a block at 50 that is 53. A fourth backtick gives an offset of 4 and does
// nothing; text behind the caret does not prevent the conversion.
void TypedTextInput::applyTypedCodeFence() {
  BlockEditorCoordinator* editor = input_.owner();
  if (!editor || input_.hasMarkedText()) return;
  const TextRange selected = input_.selection();
  if (!selected.isEmpty()) return;
  const Block* block = input_.currentBlock();
  if (!block || block->kind != BlockKind::paragraph) return;
  const std::optional<TextRange> found = editor->range(block->id);
  if (!found || selected.location - found->location != 3 || !block->text.startsWith(u"```")) return;
  KindChanges::convert(*editor, BlockKind::code, QStringLiteral("```"));
}

// Replaces a just completed Markdown span by its content alone, with the style added. For "**hi**"
// in a block at 100, the caret is at 106 and the window starts at 100; a match of {0, 6} with
// content {2, 2} becomes span {100, 6} and content {102, 2}. The returns before the replacement
// leave the typed characters as they are.
void TypedTextInput::applyInlineMarkdown() {
  BlockEditorCoordinator* editor = input_.owner();
  if (!editor) return;
  const Block* block = input_.currentBlock();
  if (!block || block->kind == BlockKind::code || !(isText(block->kind) || block->kind == BlockKind::table)) return;
  const std::optional<TextRange> found = editor->range(block->id);
  const TextRange selected = input_.selection();
  DocumentEditorText& text = view_.editorText();
  if (!found || !selected.isEmpty() || selected.location > text.length()) return;
  const qsizetype start = std::max(found->location, selected.location - kTypedMarkdownLookBack);
  if (selected.location <= start) return;
  const std::optional<InlineMarkdown::Match> match =
      InlineMarkdown::completed(text.text({start, selected.location - start}));
  if (!match) return;
  // The match counts from the start of the window, so both ranges are shifted by `start` to become
  // editor positions.
  const TextRange span{start + match->range.location, match->range.length};
  const TextRange content{start + match->content.location, match->content.length};
  const bool link = std::holds_alternative<InlineMarkdown::Link>(match->style);
  bool refused = false;
  // Inline code or an attachment anywhere in the span refuses the change, and so does an existing
  // link. Only a typed link tolerates link runs, and only outside its content: with content {102,
  // 2}, a run starting at 104 does not overlap. Returning false stops the walk at the first
  // refusal.
  text.forEachRun(span, [&](const EditorAttributes& attributes, TextRange run) {
    if (read::isTrue(attributes, EditorKey::inlineCode) || attributes.contains(EditorKey::attachment)) refused = true;
    if (attributes.contains(EditorKey::link)) {
      const bool overlapsContent = run.location < content.end() && content.location < run.end();
      if (!link || overlapsContent) refused = true;
    }
    return !refused;
  });
  if (refused) return;

  // Undo puts the caret back after the closing delimiter: the selection the
  // coordinator noted after that keystroke is this step's "before".
  const EditorAttributes continuing = text.attributes(span.location).characterPart();
  AttributedText styled = text.attributedText(content);
  AttributedText result;
  const BlockKind kind = block->kind;
  // Goes run by run so that formatting already inside the content survives: bold typed around a
  // partly italic phrase keeps the italic part. A run without a font starts from the block kind's
  // own.
  styled.forEachRun({0, styled.length()}, [&](const EditorAttributes& runAttributes, TextRange run) {
    const QStringView piece = QStringView(styled.string()).mid(run.location, run.length);
    EditorAttributes attributes = runAttributes;
    EditorFont font = read::value<EditorFont>(attributes.find(EditorKey::font)).value_or(BlockTypography::font(kind));
    std::visit(
        [&](const auto& style) {
          using S = std::decay_t<decltype(style)>;
          if constexpr (std::is_same_v<S, InlineMarkdown::Bold>) {
            attributes.set(EditorKey::inlineBold, true);
            font = font.bolded();
          } else if constexpr (std::is_same_v<S, InlineMarkdown::Italic>) {
            // Italic is carried by the font alone, whereas bold sets an attribute as well as the
            // font.
            font = font.italicized();
          } else if constexpr (std::is_same_v<S, InlineMarkdown::BoldItalic>) {
            attributes.set(EditorKey::inlineBold, true);
            font = font.bolded().italicized();
          } else if constexpr (std::is_same_v<S, InlineMarkdown::Strike>) {
            attributes.set(EditorKey::inlineStrike, true);
            attributes.set(EditorKey::strikethroughStyle, 1);
          } else if constexpr (std::is_same_v<S, InlineMarkdown::Code>) {
            EditorFont code = EditorFont::monospaced(14, font.hasBoldTrait() ? EditorFont::Weight::bold
                                                                             : EditorFont::Weight::regular);
            code.italic = font.italic;
            font = code;
            attributes.set(EditorKey::inlineCode, true);
            // A highlight already on the text keeps its own background; the code tint is only for
            // text without one.
            if (!attributes.contains(EditorKey::writingHighlight))
              attributes.set(EditorKey::backgroundColor,
                             QVariant::fromValue(EditorInk::of(EditorInk::Role::quaternaryLabel, 0.12)));
          } else {
            if (const auto url = LinkAddress::url(style.address)) {
              attributes.set(EditorKey::link, url->absoluteString());
              attributes.set(EditorKey::underlineStyle, 1);
            } else {
              // The address gave no URL: the content stays, without its delimiters and without a
              // link.
              attributes.remove(EditorKey::link);
            }
          }
        },
        match->style);
    attributes.set(EditorKey::font, QVariant::fromValue(font));
    result.append(piece, attributes);
    return true;
  });
  // The change is filed under its own label as the document reports it.
  editor->nextEditLabel = InputLabels::kFormatMarkdown;
  {
    // The group closes with this scope, before the caret is set and textDidChange() is called.
    EditingGroup group(text);
    text.replace(span, result);
  }
  // The caret goes right after the content, which now begins where the opening delimiter stood:
  // 100 + 2 = 102 for "**hi**" at 100.
  editor->setSelectedRange({span.location + content.length, 0});
  view_.setCurrentCharFormat(view_.editorText().characterFormat(continuing));
  editor->textDidChange();
  // Set before textDidChange() and again after it, so that whatever the call does to the typing
  // format, the next character continues the text before the span and not the new style.
  view_.setCurrentCharFormat(view_.editorText().characterFormat(continuing));
  if (BlockTextView* shown = editor->textView()) shown->viewport()->update();
}

// `location` is the "@" itself, already inserted, hence the strict bound against the length. Its
// attributes decide: in a code block, in inline code or on a link it remains an ordinary
// character.
void TypedTextInput::beginMentions(qsizetype location) {
  BlockEditorCoordinator* editor = input_.owner();
  if (!input_.editable() || input_.hasMarkedText() || !editor || editor->store().readOnly()) return;
  if (!isAvailable(editor->store().archive().collection, editor->ref())) return;
  const std::optional<QString> id = editor->currentID();
  const DocumentEditorText& text = view_.editorText();
  if (!id || location < 0 || location >= text.length()) return;
  const EditorAttributes at = text.attributes(location);
  if (read::string(at, EditorKey::blockKind) == u"code" || read::isTrue(at, EditorKey::inlineCode) ||
      at.contains(EditorKey::link))
    return;
  editor->neighbours().dismissAllCommands();
  editor->neighbours().beginMentions(location, *id);
}

void TypedTextInput::insertBlock(BlockKind kind, const QString& after) {
  BlockEditorCoordinator* editor = input_.owner();
  if (!editor) return;
  const std::vector<Block>& last = editor->lastBlocks();
  const auto found = std::ranges::find_if(last, [&](const Block& block) { return block.id == after; });
  // An unknown `after` leaves before the batch opens, so nothing is labelled or rendered.
  if (found == last.end()) return;
  // Starts as a paragraph whatever `kind` is; the conversion follows once the block is in the
  // document.
  const Block created = Block::make(newIdentifier(), BlockKind::paragraph, QString());
  input_.labelledBatch(InputLabels::kInsertBlock, [&] {
    std::vector<Block> blocks = editor->lastBlocks();
    const auto at = std::ranges::find_if(blocks, [&](const Block& block) { return block.id == after; });
    blocks.insert(at + 1, created);
    if (!editor->collapsedBlocks().isEmpty())
      blocks =
          WritingStructure::retainingFoldedContent(std::move(blocks), editor->lastBlocks(), editor->collapsedBlocks());
    AppStore& store = editor->store();
    blocks = preservingTaskMetadata(store.archive().collection, std::move(blocks), store.clock().now(), true);
    editor->render(std::move(blocks), true, {}, true);
    // The order matters: the block exists in the editor only after the render, and convert() is
    // given no id, so the caret must be in the new block first.
    KindChanges::selectBlock(*editor, created.id);
    if (kind != BlockKind::paragraph) KindChanges::convert(*editor, kind);
  });
  view_.scrollRangeToVisible(input_.selection());
}

// An opening quote comes at the start, after a space or an opening bracket, and after another
// opening quote, so a single quote nested right inside a double one opens too. After a letter it
// closes, which gives "don't" its apostrophe. Quotes replace nothing before the caret.
TypedTextInput::Substitution TypedTextInput::substitution(QStringView before, QChar typed) {
  const QChar previous = before.isEmpty() ? QChar() : before.back();
  const bool opening = before.isEmpty() || previous.isSpace() || previous == u'(' || previous == u'[' ||
                       previous == u'{' || previous == QChar(0x2028) || previous == u'\u201C' || previous == u'\u2018';
  if (typed == u'"') return {0, QString(opening ? QChar(0x201C) : QChar(0x201D))};
  if (typed == u'\'') return {0, QString(opening ? QChar(0x2018) : QChar(0x2019))};
  // Two hyphens after a word become an em dash once the next character
  // comes; at a paragraph's start they stay, for the "---" divider.
  if (typed != u'-' && before.size() >= 3 && before.endsWith(u"--") && before[before.size() - 3] != u'-' &&
      !before[before.size() - 3].isSpace())
    return {2, QString(QChar(0x2014)) + typed};
  // Reached too when two hyphens stay: "--" is shorter than 3, "---" has a hyphen third from the
  // end, and "word --" a space. For "word--" followed by "x", that character is "d", so the branch
  // above returns {2, "—x"} and both hyphens go.
  return {0, QString(typed)};
}

} // namespace velmora
