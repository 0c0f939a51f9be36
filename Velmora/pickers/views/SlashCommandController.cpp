/*
 * Keeps the slash text of one block and the pop-up list beside it in step. synchronize() reads the
 * block's text back from the editor and then either refreshes the selection, the panel and its
 * place, or ends the picker; show(), handleKey() and choose() run it before they act. Ending goes
 * through closeThroughEditor_, which leads back to close() and clears host_ and view_. So code
 * that follows a call which may end the picker has to ask current() or view_ again before going
 * on.
 */
#include "Velmora/pickers/views/SlashCommandController.h"

#include "Velmora/pickers/views/PickerRow.h"
#include "Velmora/pickers/views/PopupHost.h"
#include "Velmora/pickers/views/SlashCommandView.h"

#include "Velmora/editor/BlockEditorCoordinator.h"
#include "Velmora/editor/BlockTextView.h"
#include "Velmora/editor/KindChanges.h"
#include "Velmora/editor/document/DocumentEditorText.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QTextCursor>

#include <algorithm>

namespace velmora {

namespace {

constexpr qsizetype kMaximumLength = 80;
constexpr double kPanelRowHeight = 38;
// The panel's height outside its list: SlashCommandView::layOut() gives the list h - 68, so the
// two numbers must change together, as must the row heights of 38.
constexpr double kPanelChrome = 68;
constexpr double kPanelWidth = 296;
constexpr double kLeastRoom = 100;

bool isLineBreak(QChar c) {
  return c == u'\n' || c == u'\r' || c == QChar(0x2028) || c == QChar(0x2029);
}

// Strips breaks at the ends only: "/he\n" gives "/he", while "/a\nb" keeps its break and is turned
// down in synchronize(). The result points into the caller's string, which must outlive it.
QStringView trimmedLineBreaks(QStringView text) {
  while (!text.isEmpty() && isLineBreak(text.front())) text = text.mid(1);
  while (!text.isEmpty() && isLineBreak(text.back())) text.chop(1);
  return text;
}

} // namespace

SlashCommandController::SlashCommandController(BlockTextView& editor, QString blockID, PickerLook look,
                                               std::function<void()> closeThroughEditor,
                                               std::function<bool(const SlashCommandController*)> isCurrent)
    : editor_(&editor),
      blockID_(std::move(blockID)),
      look_(look),
      closeThroughEditor_(std::move(closeThroughEditor)),
      isCurrent_(std::move(isCurrent)) {}

SlashCommandController::~SlashCommandController() {
  close();
}

SlashCommandView* SlashCommandController::view() const {
  return view_;
}

void SlashCommandController::show() {
  // Fills selection_ before there is a panel, and may already end the picker, which the next line
  // catches.
  synchronize();
  if (!current() || !editor_ || !editor_->window()) return;
  host_ = std::make_unique<PopupHost>(*editor_);
  host_->outsidePress = [this] { closeThroughEditor_(); };
  host_->unavailable = [this] { closeThroughEditor_(); };
  host_->reposition = [this] { position(); };
  auto* view = new SlashCommandView;
  view->setAccessibleName(QStringLiteral("Insert block"));
  view->setLook(look_);
  view->chooseRow = [this](BlockKind kind) { choose(kind); };
  view_ = view;
  if (!host_->show(view)) return;
  view->update(selection_);
  position();
  // position() ends the picker when the room is too small or the line is out of sight; nothing is
  // announced then.
  if (!current()) return;
  announceSelection();
}

void SlashCommandController::synchronize() {
  BlockTextView* editor = editor_;
  if (!editor || editor->hasMarkedText()) return;
  BlockEditorCoordinator* coordinator = editor->owner();
  // A redraw synchronizes the picker when it ends: its text is half made.
  if (!coordinator || coordinator->rendering()) return;
  coordinator->clearGeometryCaches();
  const std::optional<TextRange> range = coordinator->range(blockID_);
  const TextRange selected = coordinator->selectedRange();
  bool holds = range && coordinator->currentID() == blockID_ && selected.isEmpty();
  QString trimmed;
  if (holds) {
    const QString text = editor->editorText().text(*range);
    trimmed = trimmedLineBreaks(text).toString();
    const qsizetype caret = selected.location;
    // The caret must stand after the slash and no further than the end of the text. With the block
    // at 10 and "/he" typed, carets 11 to 13 pass and 10 does not.
    holds = trimmed.startsWith(u'/') && !trimmed.mid(1).contains(u'/') && std::ranges::none_of(trimmed, isLineBreak) &&
            trimmed.size() <= kMaximumLength && range->location < caret && caret <= range->location + trimmed.size();
  }
  if (!holds) {
    closeThroughEditor_();
    return;
  }
  // The prefix keeps its slash because choose() hands it to the conversion as typed; the selection
  // gets only the words after it.
  prefix_ = trimmed;
  selection_.update(trimmed.mid(1));
  if (view_) {
    view_->update(selection_);
    position();
    // Asked again because position() may have closed the picker and cleared view_.
    if (view_) view_->revealChosen();
  }
}

void SlashCommandController::position() {
  BlockTextView* editor = editor_;
  if (!editor || !host_ || !view_ || !editor->window()) return;
  BlockEditorCoordinator* coordinator = editor->owner();
  if (!coordinator || coordinator->rendering()) return;
  const std::optional<TextRange> range = coordinator->range(blockID_);
  const std::optional<QRectF> line = editor->lineRect(blockID_);
  if (!range || !line) return;
  // The line's rectangle is in document coordinates; taking off the scroll offset makes it
  // comparable with the viewport's.
  const QRectF shownLine = line->translated(-editor->scrollOffset());
  if (!shownLine.intersects(QRectF(editor->viewport()->rect()))) {
    closeThroughEditor_();
    return;
  }
  QTextCursor cursor(editor->document());
  cursor.setPosition(editor->editorText().documentPosition(range->location));
  const QRectF anchor = host_->toWindow(QRectF(editor->cursorRect(cursor)));
  const QRectF area = host_->area();
  const double below = area.bottom() - 6 - anchor.bottom();
  const double aboveSpace = anchor.top() - 6 - area.top();
  // No results still count as one row, for the "No matching blocks" text: 1 * 38 + 68 = 106. Three
  // results want 182.
  const double wanted =
      std::max<double>(static_cast<double>(selection_.results.size()), 1) * kPanelRowHeight + kPanelChrome;
  // Goes above only when below is both the smaller side and too small for the list: with 150
  // below, 400 above and 182 wanted it goes above. A later, shorter list does not make it jump to
  // the other side.
  if (!above_) above_ = below < aboveSpace && below < wanted;
  const double space = *above_ ? aboveSpace : below;
  if (space < kLeastRoom) {
    closeThroughEditor_();
    return;
  }
  const double width = std::min(area.width(), kPanelWidth);
  const double height = std::min(space, wanted);
  // The right edge is applied last. In an area from 8 to 792, an anchor at 700 asks for 688 and
  // gets 792 - 296 = 496.
  const double x = std::min(std::max(area.left(), anchor.left() - 12), area.right() - width);
  const double y = *above_ ? anchor.top() - 6 - height : anchor.bottom() + 6;
  host_->place(QRectF(x, y, width, height).toRect());
}

// True means the key is used up; false leaves it to the editor.
bool SlashCommandController::handleKey(QKeyEvent& event) {
  BlockTextView* editor = editor_;
  if (!editor || editor->hasMarkedText()) return false;
  synchronize();
  // The keypad modifier is left out of the mask, so keypad Enter still chooses. A key with one of
  // these four held goes to the editor and does not by itself end the picker.
  const Qt::KeyboardModifiers held =
      event.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
  if (!current() || held) return false;
  switch (event.key()) {
  case Qt::Key_Return:
  case Qt::Key_Enter:
  case Qt::Key_Tab:
    if (selection_.selected) {
      choose(*selection_.selected);
      return true;
    }
    // With nothing to choose, the picker goes away and the key keeps its usual effect in the text.
    closeThroughEditor_();
    return false;
  case Qt::Key_Escape: closeThroughEditor_(); return true;
  case Qt::Key_Down:
  case Qt::Key_Up:
    selection_.move(event.key() == Qt::Key_Down ? 1 : -1);
    if (view_) {
      view_->update(selection_);
      view_->revealChosen();
    }
    announceSelection();
    return true;
  default: return false;
  }
}

void SlashCommandController::choose(BlockKind kind) {
  BlockTextView* editor = editor_;
  if (!editor || editor->hasMarkedText()) return;
  // The text may have moved on since the row was drawn, so the kind must still be among the fresh
  // results, not just on a visible row.
  synchronize();
  BlockEditorCoordinator* coordinator = editor->owner();
  if (!current() || !coordinator || std::ranges::find(selection_.results, kind) == selection_.results.end() ||
      coordinator->currentID() != blockID_)
    return;
  // Copied before closing: from here on only locals are used, so the conversion does not depend on
  // the picker's state. Closing comes first so that the text change made by the conversion finds
  // no picker to synchronize.
  const QString prefix = prefix_;
  closeThroughEditor_();
  KindChanges::convert(*coordinator, kind, prefix);
  editor->setFocus(Qt::OtherFocusReason);
}

// May be called again, as the destructor does: without a host there is nothing left to take down.
void SlashCommandController::close() {
  if (host_) host_->close();
  host_.reset();
  view_ = nullptr;
}

void SlashCommandController::announceSelection() {
  if (!selection_.selected || !editor_) return;
  const auto found = std::ranges::find(selection_.results, *selection_.selected);
  if (found == selection_.results.end()) return;
  lastAnnouncement_ = label(*found) + QStringLiteral(", ") + QString::number(found - selection_.results.begin() + 1) +
                      QStringLiteral(" of ") + QString::number(selection_.results.size());
  // The text is kept in lastAnnouncement_ even without a panel; with one, the panel's description
  // carries it, since the rows never get the keyboard focus.
  if (view_) {
    view_->setAccessibleDescription(lastAnnouncement_);
    QAccessibleEvent announcement(view_.data(), QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&announcement);
  }
}

} // namespace velmora
