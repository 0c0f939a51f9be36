// What a press, a drag and a release do in the text around the platform's
// own selection tracking: every press ends the block selection, Select All
// widening and keyboard block range; a date chip opens its picker; a link
// chip acts as a button (a click within 3 px opens it, a drag selects from
// it); a click on a text link follows it; clicks switch the editor between
// reading and editing. A link opens only when LinkAddress accepts it.
#include "Velmora/editor/input/PointerInput.h"

#include "Velmora/editor/input/EditorInput.h"

#include "Velmora/editor/BlockEditorCoordinator.h"
#include "Velmora/editor/document/EditorValueReading.h"
#include "Velmora/store/AppStore.h"
#include "Velmora/store/InternalLinks.h"

#include "core/interchange/LinkAddress.h"

#include <QAbstractTextDocumentLayout>
#include <QMouseEvent>

#include <cmath>

namespace velmora {

namespace read = EditorValueReading;

namespace {

constexpr double kClickThreshold = 3.0;

// Measures the straight distance, with the limit included: a move of 2 by 2 pixels (about 2.83) is
// still a click, one of 3 by 1 (about 3.16) is a drag.
bool withinClick(QPointF a, QPointF b) {
  return std::hypot(a.x() - b.x(), a.y() - b.y()) <= kClickThreshold;
}

// The character whose glyph holds the point (viewport coordinates).
std::optional<qsizetype> characterUnder(const BlockTextView& view, QPointF point) {
  // The layout works in document coordinates, so the scroll offset is added. ExactHit gives -1
  // beside the text, so a press in an empty margin finds no character.
  const QPointF document = point + view.scrollOffset();
  const int position = view.document()->documentLayout()->hitTest(document, Qt::ExactHit);
  if (position < 0) return std::nullopt;
  return view.editorText().textPosition(position);
}

// Returns the address as the chip stores it, without checking it; linkRange and linkURL pass it
// through LinkAddress before they use it.
std::optional<QString> chipAddress(const EditorAttributes& attributes) {
  const std::optional<EditorObject> object = read::value<EditorObject>(attributes.find(EditorKey::attachment));
  if (!object || object->kind != EditorObject::Kind::linkChip || !object->link) return std::nullopt;
  return object->link->url;
}

} // namespace

// A true result keeps the press from the platform, so the chip and date branches call finishPress
// themselves. After a false result, afterMousePress does it once the platform has placed the
// caret.
bool PointerInput::mousePress(QMouseEvent& event) {
  BlockEditorCoordinator* editor = input_.owner();
  if (editor && view_.structuralSelectionIDs()) editor->clearStructuralSelection();
  // Only noted here. Closing waits for finishPress, after the point has been matched to a
  // character.
  pendingFindClose_ = view_.findBarOpen();
  if (editor) {
    editor->neighbours().closeFormatPopover();
    view_.clearPassageCue();
    editor->neighbours().dismissLinkPopover();
  }
  input_.selections().forgetKeyboardSelection();
  input_.selections().forgetSelectAll();
  contextLinkRange_.reset();
  textLinkPress_.reset();
  pointerSelecting_ = false;
  const QPointF point = event.position();
  const bool single = event.button() == Qt::LeftButton && !(event.modifiers() & Qt::ShiftModifier);
  const std::optional<qsizetype> under = characterUnder(view_, point);
  const DocumentEditorText& text = view_.editorText();
  // Stays empty for a press with Shift or another button, so those never open a link.
  const std::optional<TextRange> link = under && single ? linkRange(*under) : std::nullopt;
  if (link && chipAddress(text.attributes(link->location))) {
    linkPress_ = LinkPress{*link, point, false};
    finishPress();
    return true;
  }
  const Qt::KeyboardModifiers held =
      event.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
  if (editor && !held && under && text.attributes(*under).contains(EditorKey::dateMention)) {
    editor->neighbours().dismissAllCommands();
    editor->neighbours().showDatePicker({*under, 1});
    finishPress();
    return true;
  }
  const bool reading = editor && editor->store().interface().editorFocusIntent == EditorFocusIntent::reading;
  // A plain press on a link while reading leaves the intent and the focus alone, because it may
  // turn out to be a click that only follows the link. Every other press that gets this far
  // switches to editing.
  linkNavigationWasReading_ = reading && single && link.has_value();
  if (link && single) textLinkPress_ = LinkPress{*link, point, false};
  if (editor && !linkNavigationWasReading_) {
    editor->store().updateInterface([](InterfaceState& ui) {
      ui.editorFocusIntent = EditorFocusIntent::editing;
      ui.editorReadingTarget.reset();
    });
    view_.setFocus(Qt::MouseFocusReason);
  }
  return false;
}

void PointerInput::afterMousePress() {
  // Set only after a press the platform handled, so a press on a link chip or date chip does not
  // bring up the format bar on release.
  pointerSelecting_ = true;
  finishPress();
}

void PointerInput::pointerSelectionFinished() {
  // Qt tracks a selecting drag between the press and the release, so the
  // selection the pointer made is known only now.
  BlockEditorCoordinator* editor = input_.owner();
  if (editor && view_.hasFocus() && !input_.selection().isEmpty() && !linkNavigationWasReading_) {
    editor->store().updateInterface([](InterfaceState& ui) { ui.editorFocusIntent = EditorFocusIntent::editing; });
    editor->neighbours().showFormatBar();
  }
}

// Clears the flag after use, so the find bar is closed at most once for each press.
void PointerInput::finishPress() {
  if (pendingFindClose_) view_.closeDocumentFind(false, false);
  pendingFindClose_ = false;
}

bool PointerInput::mouseMove(QMouseEvent& event) {
  const QPointF point = event.position();
  // Once set, dragging stays set: moving back to the starting point does not turn the gesture into
  // a click again.
  if (textLinkPress_ && !withinClick(point, textLinkPress_->point)) textLinkPress_->dragging = true;
  if (!linkPress_) return false;
  // Movement within the threshold is swallowed, as the press may still be a click. After the drag
  // has begun the distance is no longer checked, so the selection can shrink back to the chip.
  if (!linkPress_->dragging && withinClick(point, linkPress_->point)) return true;
  BlockEditorCoordinator* editor = input_.owner();
  if (editor) {
    if (editor->store().interface().editorFocusIntent != EditorFocusIntent::editing)
      editor->store().updateInterface([](InterfaceState& ui) { ui.editorFocusIntent = EditorFocusIntent::editing; });
    view_.setFocus(Qt::MouseFocusReason);
  }
  const DocumentEditorText& text = view_.editorText();
  // FuzzyHit takes the nearest position, so a drag beyond the text still selects. The chip always
  // stays inside: for a chip at 20 to 21, the pointer at 35 selects 20 to 35, and at 12 it selects
  // 12 to 21.
  const int position = view_.document()->documentLayout()->hitTest(point + view_.scrollOffset(), Qt::FuzzyHit);
  const qsizetype index = std::clamp<qsizetype>(position < 0 ? 0 : text.textPosition(position), 0, text.length());
  const qsizetype from = std::min(linkPress_->range.location, index);
  const qsizetype to = std::max(linkPress_->range.end(), index);
  if (editor) editor->setSelectedRange({from, to - from});
  linkPress_->dragging = true;
  return true;
}

bool PointerInput::mouseRelease(QMouseEvent& event) {
  const QPointF point = event.position();
  if (linkPress_) {
    // Takes the press out before openLink runs, so the gesture is already over whatever opening
    // the link sets off.
    const LinkPress press = *std::exchange(linkPress_, std::nullopt);
    if (!press.dragging && withinClick(point, press.point))
      if (const std::optional<QString> address = linkURL(press.range)) openLink(*address);
    return true;
  }
  const std::optional<LinkPress> press = std::exchange(textLinkPress_, std::nullopt);
  // A text link also needs an empty selection, because the platform tracks this press and may have
  // selected text, as on a double click.
  if (press && !press->dragging && withinClick(point, press->point) && input_.selection().isEmpty()) {
    clickedOnLink(press->range);
    // clickedOnLink returns early when the address is refused and leaves this flag set, so it is
    // cleared here as well.
    linkNavigationWasReading_ = false;
    return true;
  }
  // The exchange comes first in the condition, so the release of any button ends the pointer
  // selection, but only the left one goes on to the format bar.
  if (std::exchange(pointerSelecting_, false) && event.button() == Qt::LeftButton) pointerSelectionFinished();
  linkNavigationWasReading_ = false;
  return false;
}

void PointerInput::clickedOnLink(TextRange range) {
  const std::optional<QString> address = linkURL(range);
  if (!address) return;
  BlockEditorCoordinator* editor = input_.owner();
  // Sets the reading intent again before the link opens, so following a link from a page being
  // read does not leave the editor in editing.
  if (linkNavigationWasReading_ && editor) {
    editor->store().updateInterface([](InterfaceState& ui) { ui.editorFocusIntent = EditorFocusIntent::reading; });
  }
  linkNavigationWasReading_ = false;
  if (editor) editor->neighbours().dismissAllCommands();
  openLink(*address);
}

// Finds the link at one character. A chip with an accepted address is asked first and is one
// character long; otherwise the result is the whole run carrying the same link value. A position
// at the end of the text has no character and gives nothing.
std::optional<TextRange> PointerInput::linkRange(qsizetype at) const {
  const DocumentEditorText& text = view_.editorText();
  if (at < 0 || at >= text.length()) return std::nullopt;
  const EditorAttributes attributes = text.attributes(at);
  if (const std::optional<QString> chip = chipAddress(attributes); chip && LinkAddress::url(*chip))
    return TextRange{at, 1};
  TextRange longest;
  // A link is a mark of one block, so it never leaves its paragraph: the
  // search for its ends stays there (the pointer asks on every move).
  const QVariant value = text.attribute(EditorKey::link, at, &longest, text.paragraphRange(at));
  if (!value.isValid() || !LinkAddress::url(value.toString())) return std::nullopt;
  return longest;
}

// Reads only the first character of the range, preferring a chip's address to a link mark, and
// returns the parsed form of the address, not the stored text.
std::optional<QString> PointerInput::linkURL(TextRange range) const {
  const DocumentEditorText& text = view_.editorText();
  if (range.location < 0 || range.location >= text.length()) return std::nullopt;
  const EditorAttributes attributes = text.attributes(range.location);
  const QString address =
      chipAddress(attributes).value_or(read::string(attributes, EditorKey::link).value_or(QString()));
  const std::optional<LinkURL> url = LinkAddress::url(address);
  if (!url) return std::nullopt;
  return url->absoluteString();
}

void PointerInput::followLink(const QString& address) {
  if (BlockEditorCoordinator* editor = input_.owner()) followWritingLink(editor->store(), address);
}

} // namespace velmora
