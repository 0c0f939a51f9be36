/*
 * Finds date chips in a view's text, measures them on screen and writes them back as edits.
 * Reading a date goes through mention(), so one rule decides what counts as a date chip for the
 * frame, the hit test, the picker and the list. Two kinds of position meet here: the text's own,
 * which callers pass, and the document's, which cursors and hit tests use. replaceDate() gets its
 * refusals and the JSON encoding done first, then edits inside one labelled batch, and last resets
 * the format for typing.
 */
#include "Velmora/editor/chips/EditorDates.h"

#include "Velmora/editor/BlockEditorCoordinator.h"
#include "Velmora/editor/BlockTextView.h"
#include "Velmora/editor/EditorNeighbours.h"
#include "Velmora/editor/chips/EditorLinks.h"
#include "Velmora/editor/document/EditorCharacters.h"
#include "Velmora/editor/document/EditorValueReading.h"
#include "Velmora/editor/document/EditorValues.h"
#include "Velmora/editor/input/EditorInput.h"
#include "Velmora/store/AppStore.h"
#include "core/foundation/JsonCoding.h"

#include <QAbstractTextDocumentLayout>
#include <QScrollBar>
#include <QTextCursor>

namespace velmora::EditorDates {

namespace {

// An empty range is refused too, so range.location names a character whose attributes can be read.
// In a text of 5 characters {4, 1} passes, while {5, 1} ends at 6 and fails.
bool insideText(const BlockTextView& view, TextRange range) {
  return range.location >= 0 && range.length >= 1 && range.end() <= view.editorText().length();
}

bool writable(const BlockTextView& view) {
  BlockEditorCoordinator* editor = view.owner();
  return editor && !editor->store().readOnly() && !view.isReadOnly();
}

} // namespace

// Both the character and the data must fit: dateMention data on an ordinary letter makes no chip,
// nor does a U+FFFC whose data is absent or does not decode.
std::optional<DateMention> mention(const BlockTextView& view, qsizetype at) {
  const DocumentEditorText& text = view.editorText();
  if (at < 0 || at >= text.length()) return std::nullopt;
  if (text.text({at, 1}) != DateMention::character()) return std::nullopt;
  return EditorValueReading::decoded<DateMention>(text.attributes(at).find(EditorKey::dateMention));
}

bool canShowDatePicker(const BlockTextView& view, TextRange range) {
  if (!writable(view) || !view.window() || !view.isVisible()) return false;
  if (const_cast<BlockTextView&>(view).input().hasMarkedText()) return false;
  if (!insideText(view, range)) return false;
  if (range.length == 1 && mention(view, range.location)) return true;
  return view.editorText().text(range).startsWith(u'@');
}

namespace {

// The rectangle of the character at `at`, as the chip drawn there.
std::optional<QRectF> drawnChipFrame(const BlockTextView& view, qsizetype at) {
  const int position = view.editorText().documentPosition(at);
  QTextCursor cursor(view.document());
  cursor.setPosition(position);
  const QRect before = view.cursorRect(cursor);
  cursor.setPosition(position + 1);
  const QRect after = view.cursorRect(cursor);
  // The width is the distance from the caret before the chip to the caret after it: 40 and 112
  // give 72. If the second caret is on another line or further left, that distance is no width, so
  // the first caret's rectangle stands in.
  if (after.top() != before.top() || after.left() < before.left()) return QRectF(before);
  return QRectF(before.left(), before.top(), after.left() - before.left(), before.height());
}

} // namespace

std::optional<QRectF> frame(const BlockTextView& view, qsizetype at) {
  if (!mention(view, at)) return std::nullopt;
  return drawnChipFrame(view, at);
}

std::optional<qsizetype> chipAt(const BlockTextView& view, QPointF documentPoint) {
  // A fuzzy hit gives the nearest cursor position even for a point beside the text, so the hit
  // only proposes candidates and the rectangle test below decides.
  const int hit = view.document()->documentLayout()->hitTest(documentPoint, Qt::FuzzyHit);
  if (hit < 0) return std::nullopt;
  const QPointF inViewport =
      documentPoint - QPointF(view.horizontalScrollBar()->value(), view.verticalScrollBar()->value());
  // Cursor positions lie between characters: a point on the right half of a chip at 7 gives 8, so
  // the character before the hit is tried as well.
  for (const int position : {hit, hit - 1}) {
    if (position < 0) continue;
    const qsizetype at = view.editorText().textPosition(position);
    if (!mention(view, at) && !EditorLinks::mention(view.editorText(), at)) continue;
    if (const std::optional<QRectF> rect = drawnChipFrame(view, at); rect && rect->contains(inViewport)) return at;
  }
  return std::nullopt;
}

void replaceDate(BlockTextView& view, TextRange range, const std::optional<DateMention>& mention) {
  BlockEditorCoordinator* editor = view.owner();
  if (!writable(view) || !insideText(view, range)) return;
  std::optional<QByteArray> bytes;
  if (mention) {
    // Encoding comes before the picker closes or the text changes, so a failure here leaves both
    // as they were.
    auto encoded = encodeJson(*mention);
    if (!encoded) return;
    bytes = std::move(*encoded);
  }
  editor->neighbours().closeDatePicker();
  DocumentEditorText& text = view.editorText();
  EditorAttributes carried = text.attributes(range.location);
  for (const EditorKey key :
       {EditorKey::attachment, EditorKey::dateMention, EditorKey::link, EditorKey::toolTip, EditorKey::linkMention,
        EditorKey::automaticLink, EditorKey::linkDisabled, EditorKey::codePlaceholder})
    carried.remove(key);
  AttributedText replacement;
  if (mention) {
    EditorObject chip;
    chip.kind = EditorObject::Kind::dateChip;
    chip.date = mention;
    chip.completed = EditorValueReading::isTrue(carried, EditorKey::blockChecked);
    carried.set(EditorKey::attachment, QVariant::fromValue(chip));
    carried.set(EditorKey::dateMention, *bytes);
    carried.set(EditorKey::toolTip, mention->label(QLocale()) + QStringLiteral(" · ") + mention->timeZoneID);
    replacement = AttributedText(DateMention::character(), carried);
  }
  // The caret goes behind what was written: replacing {5, 4} by a chip puts it at 6, removing that
  // text puts it at 5.
  const qsizetype caret = range.location + replacement.length();
  const QString label = mention ? kSetDate : kRemoveDate;
  view.input().labelledBatch(label, [&] {
    // A chip over a chip changes no character: the label makes the
    // pipeline read the change all the same.
    editor->nextEditLabel = label;
    {
      EditingGroup group(text);
      text.replace(range, replacement);
    }
    editor->setSelectedRange({caret, 0});
    editor->textDidChange();
    editor->synchronizeTypingAttributes();
  });
  // Typing after the chip is plain text.
  QTextCharFormat typing = view.currentCharFormat();
  // The format at the caret can come from the chip just before it; with the object type or these
  // keys left in, typed letters would carry the chip's data.
  typing.setObjectType(QTextFormat::NoObject);
  for (const EditorKey key :
       {EditorKey::attachment, EditorKey::dateMention, EditorKey::toolTip, EditorKey::link, EditorKey::linkMention})
    typing.clearProperty(static_cast<int>(key));
  view.setCurrentCharFormat(typing);
  if (view.isVisible()) view.setFocus(Qt::OtherFocusReason);
}

std::vector<Chip> chips(const BlockTextView& view) {
  std::vector<Chip> found;
  const DocumentEditorText& text = view.editorText();
  text.forEachRun(EditorKey::dateMention, {0, text.length()}, [&](const QVariant& value, TextRange run) {
    if (!value.isValid()) return true;
    // Neighbouring chips with the same date can share one run, so each character of the run is
    // read by itself and gives a chip of length 1.
    for (qsizetype at = run.location; at < run.end(); ++at)
      if (std::optional<DateMention> chip = mention(view, at)) found.push_back({{at, 1}, *chip});
    return true;
  });
  return found;
}

} // namespace velmora::EditorDates
