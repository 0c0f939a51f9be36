/*
 * Presents a BlockTextView to assistive technology as one editable text element whose children are
 * its visible scroll bars and the controls laid over it. A factory makes the interface for such
 * views; child count, child and index lookups all go through one freshly built list, so they agree
 * as long as the controls do not change between calls. Text queries work on the view's document
 * and cursor, with offsets clamped or refused before they reach a QTextCursor.
 */
#include "Velmora/editor/controls/EditorAccessibility.h"

#include "Velmora/controls/look/EditorControlButton.h"
#include "Velmora/editor/BlockEditorCoordinator.h"
#include "Velmora/editor/BlockTextView.h"
#include "Velmora/editor/controls/CheckboxControls.h"
#include "Velmora/editor/controls/EditorControls.h"

#include <QFontMetrics>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>

#include <algorithm>
#include <unordered_set>

namespace velmora {

namespace {

// Returning null for other objects lets Qt go on to its other factories.
QAccessibleInterface* editorAccessibleFactory(const QString&, QObject* object) {
  if (auto* view = qobject_cast<BlockTextView*>(object)) return new EditorAccessible(view);
  return nullptr;
}

// The controls laid over this editor, when they are ours.
const EditorControls* controlsOf(const BlockTextView& view) {
  // The neighbours may be another implementation, so the cast is checked; null then means that
  // only the scroll bars are listed.
  BlockEditorCoordinator* editor = view.owner();
  return editor ? dynamic_cast<const EditorControls*>(&editor->neighbours()) : nullptr;
}

// Each replacement swaps one character for one, so offsets in the result still match document
// positions.
QString plainText(QString text) {
  text.replace(QChar::ParagraphSeparator, u'\n');
  text.replace(QChar::LineSeparator, u'\n');
  return text;
}

} // namespace

void installEditorAccessibility() {
  // Qt keeps one entry per factory, however often it is installed.
  QAccessible::installFactory(editorAccessibleFactory);
}

// Collects the check boxes first and remembers them, because forEachOverlayButton visits them
// again among the other buttons.
std::vector<QObject*> editorAccessibleControls(const EditorControls& controls) {
  std::vector<QObject*> list;
  // Check boxes top to bottom, hidden ones too; a stable sort keeps boxes
  // at the same height in registry order.
  std::vector<EditorControlButton*> boxes;
  controls.checkboxes().boxes().forEach([&](const QString&, EditorControlButton& box) { boxes.push_back(&box); });
  std::ranges::stable_sort(boxes, {}, [](const EditorControlButton* box) { return box->y(); });
  list.insert(list.end(), boxes.begin(), boxes.end());
  const std::unordered_set<QObject*> listed(boxes.begin(), boxes.end());
  controls.forEachOverlayButton([&](EditorControlButton& button) {
    // A check box is skipped here as already listed, whether hidden or not; the other buttons must
    // be showing and have a parent.
    if (listed.contains(&button) || button.isHidden() || !button.parentWidget()) return;
    list.push_back(&button);
  });
  controls.forEachAccessibleElement([&](QObject& element) { list.push_back(&element); });
  return list;
}

EditorAccessible::EditorAccessible(BlockTextView* view) : QAccessibleWidget(view, QAccessible::EditableText) {}

BlockTextView* EditorAccessible::view() const {
  return static_cast<BlockTextView*>(widget());
}

// The cast to the text interface adjusts the pointer to the second base class; a plain this turned
// into void* would point at the wrong part of the object.
void* EditorAccessible::interface_cast(QAccessible::InterfaceType type) {
  if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
  return QAccessibleWidget::interface_cast(type);
}

QAccessible::State EditorAccessible::state() const {
  QAccessible::State state = QAccessibleWidget::state();
  state.multiLine = true;
  state.editable = !view()->isReadOnly();
  state.readOnly = view()->isReadOnly();
  state.selectableText = true;
  // Matches children(), which is empty under the same condition.
  if (view()->accessibilityObscured()) {
    state.invisible = true;
    state.focusable = false;
  }
  return state;
}

QString EditorAccessible::text(QAccessible::Text type) const {
  // Only the value is the document's text; name, description and the rest come from the widget, as
  // does the value while the editor is covered.
  if (type == QAccessible::Value && !view()->accessibilityObscured()) return plainText(view()->toPlainText());
  return QAccessibleWidget::text(type);
}

// Builds the list anew at each call, since controls come, go and move; no interface is kept here
// between calls.
std::vector<QAccessibleInterface*> EditorAccessible::children() const {
  std::vector<QAccessibleInterface*> list;
  BlockTextView* editor = view();
  if (editor->accessibilityObscured()) return list;
  // The platform's own: the scroll bars. The viewport is left out: its
  // text is this element's, and its controls are listed here directly.
  for (QScrollBar* bar : {editor->verticalScrollBar(), editor->horizontalScrollBar()})
    if (bar && bar->isVisible())
      if (QAccessibleInterface* face = QAccessible::queryAccessibleInterface(bar)) list.push_back(face);
  if (const EditorControls* controls = controlsOf(*editor)) {
    for (QObject* control : editorAccessibleControls(*controls)) {
      QAccessibleInterface* face = QAccessible::queryAccessibleInterface(control);
      // Skips objects without an interface, and those already in the list, so that indexOfChild
      // has one answer per child.
      if (face && std::ranges::find(list, face) == list.end()) list.push_back(face);
    }
  }
  return list;
}

int EditorAccessible::childCount() const {
  return static_cast<int>(children().size());
}

QAccessibleInterface* EditorAccessible::child(int index) const {
  const std::vector<QAccessibleInterface*> list = children();
  // An index out of range, negative ones included, gives null.
  return index >= 0 && index < static_cast<int>(list.size()) ? list[static_cast<std::size_t>(index)] : nullptr;
}

int EditorAccessible::indexOfChild(const QAccessibleInterface* child) const {
  const std::vector<QAccessibleInterface*> list = children();
  const auto found = std::ranges::find(list, child);
  return found == list.end() ? -1 : static_cast<int>(found - list.begin());
}

// ---- text ----

void EditorAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const {
  *startOffset = *endOffset = 0;
  const QTextCursor cursor = view()->textCursor();
  // The editor has at most one selection, so only index 0 can name one; otherwise both offsets
  // stay 0.
  if (selectionIndex != 0 || !cursor.hasSelection()) return;
  *startOffset = cursor.selectionStart();
  *endOffset = cursor.selectionEnd();
}

int EditorAccessible::selectionCount() const {
  return view()->textCursor().hasSelection() ? 1 : 0;
}

// There is room for one selection only, so adding one replaces what was selected.
void EditorAccessible::addSelection(int startOffset, int endOffset) {
  setSelection(0, startOffset, endOffset);
}

void EditorAccessible::removeSelection(int selectionIndex) {
  if (selectionIndex != 0) return;
  QTextCursor cursor = view()->textCursor();
  // Drops the anchor and leaves the caret where it was.
  cursor.clearSelection();
  view()->setTextCursor(cursor);
}

void EditorAccessible::setSelection(int selectionIndex, int startOffset, int endOffset) {
  if (selectionIndex != 0) return;
  const int last = characterCount();
  QTextCursor cursor = view()->textCursor();
  // The start becomes the anchor and the end the caret, so a start beyond the end makes a backward
  // selection. Clamping matters because QTextCursor refuses a position outside the document and
  // would stay where it was.
  cursor.setPosition(std::clamp(startOffset, 0, last));
  cursor.setPosition(std::clamp(endOffset, 0, last), QTextCursor::KeepAnchor);
  view()->setTextCursor(cursor);
}

int EditorAccessible::cursorPosition() const {
  return view()->textCursor().position();
}

void EditorAccessible::setCursorPosition(int position) {
  QTextCursor cursor = view()->textCursor();
  cursor.setPosition(std::clamp(position, 0, characterCount()));
  view()->setTextCursor(cursor);
}

QString EditorAccessible::text(int startOffset, int endOffset) const {
  const int last = characterCount();
  startOffset = std::clamp(startOffset, 0, last);
  // The end is clamped from the start upwards, so a reversed range gives an empty text: 8 to 5
  // becomes 8 to 8.
  endOffset = std::clamp(endOffset, startOffset, last);
  QTextCursor cursor(view()->document());
  cursor.setPosition(startOffset);
  cursor.setPosition(endOffset, QTextCursor::KeepAnchor);
  return plainText(cursor.selectedText());
}

int EditorAccessible::characterCount() const {
  // QTextDocument counts the final paragraph separator too, so an empty document reports 1 and has
  // 0 characters here.
  return std::max(0, view()->document()->characterCount() - 1);
}

QRect EditorAccessible::characterRect(int offset) const {
  BlockTextView* editor = view();
  // The offset just past the last character is allowed: the caret can stand there.
  if (offset < 0 || offset > characterCount()) return {};
  QTextCursor cursor(editor->document());
  cursor.setPosition(offset);
  QRect rect = editor->cursorRect(cursor);
  // The end of the text has no character to measure, so a space gives the width.
  const QChar c = offset < characterCount() ? editor->document()->characterAt(offset) : QChar(u' ');
  // A caret rectangle is only as wide as the caret, so the width comes from the font; at least 1
  // keeps the rectangle from being empty for characters without an advance.
  rect.setWidth(std::max(1, QFontMetrics(cursor.charFormat().font()).horizontalAdvance(c)));
  return QRect(editor->viewport()->mapToGlobal(rect.topLeft()), rect.size());
}

int EditorAccessible::offsetAtPoint(const QPoint& point) const {
  BlockTextView* editor = view();
  const QPoint local = editor->viewport()->mapFromGlobal(point);
  // Points outside the viewport give -1; cursorForPosition alone would answer with the nearest
  // position.
  if (!editor->viewport()->rect().contains(local)) return -1;
  return editor->cursorForPosition(local).position();
}

void EditorAccessible::scrollToSubstring(int startIndex, int endIndex) {
  BlockTextView* editor = view();
  const int last = characterCount();
  QTextCursor cursor(editor->document());
  // Scrolls to the end first and the start last, so the start stays in view when both do not fit.
  // This moves the editor's own caret, which is left at the start with nothing selected.
  cursor.setPosition(std::clamp(endIndex, 0, last));
  editor->setTextCursor(cursor);
  editor->ensureCursorVisible();
  cursor.setPosition(std::clamp(startIndex, 0, last));
  editor->setTextCursor(cursor);
  editor->ensureCursorVisible();
}

QString EditorAccessible::attributes(int offset, int* startOffset, int* endOffset) const {
  *startOffset = *endOffset = offset;
  // No text attributes are reported: the run is empty and starts and ends at the offset asked for.
  return {};
}

} // namespace velmora
