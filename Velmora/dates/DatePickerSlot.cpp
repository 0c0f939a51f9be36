/*
 * Keeps at most one date picker per editor. The slot is a child object of its editor, so it is
 * found again by type and destroyed with it. Opening checks the range, closes the previous picker
 * and builds a new controller, whose closed callback clears the slot.
 */
#include "Velmora/dates/DatePickerSlot.h"

#include "Velmora/dates/DateMentionController.h"
#include "Velmora/dates/DateMentionPickerView.h"
#include "Velmora/editor/BlockEditorCoordinator.h"
#include "Velmora/editor/BlockTextView.h"
#include "Velmora/editor/chips/EditorDates.h"
#include "Velmora/store/AppStore.h"

#include <QApplication>
#include <QTimeZone>

namespace velmora {

DatePickerSlot& DatePickerSlot::of(BlockTextView& editor) {
  if (auto* slot = editor.findChild<DatePickerSlot*>(QString(), Qt::FindDirectChildrenOnly)) return *slot;
  return *new DatePickerSlot(editor);
}

DatePickerSlot::DatePickerSlot(BlockTextView& editor) : QObject(&editor), editor_(editor) {}

DateEnvironment DatePickerSlot::environment() const {
  const Clock* clock = editor_.owner() ? &editor_.owner()->store().clock() : nullptr;
  return {clock, QString::fromUtf8(QTimeZone::systemTimeZoneId()), QLocale()};
}

DateMentionController* DatePickerSlot::open(TextRange range, const std::optional<DateMention>& initial) {
  if (!EditorDates::canShowDatePicker(editor_, range)) return nullptr;
  // Comes after the range check, so a refused range leaves an open picker alone.
  close();
  const std::optional<DateMention> chip =
      range.length == 1 ? EditorDates::mention(editor_, range.location) : std::nullopt;
  auto* controller =
      new DateMentionController(editor_, range, chip, chip ? std::nullopt : initial, environment(), this);
  current_ = controller;
  // Set before show(), since the controller may already be closed when that returns. The
  // comparison keeps a late close of an older picker from clearing a newer one.
  controller->closed = [this, controller] {
    if (current_ == controller) current_ = nullptr;
    controller->deleteLater();
  };
  controller->show();
  return controller->isOpen() ? controller : nullptr;
}

DateMentionController* DatePickerSlot::current() const {
  return current_;
}

void DatePickerSlot::dismiss() {
  if (!current_) return;
  const QWidget* focus = QApplication::focusWidget();
  if (focus && current_->view() && (focus == current_->view() || current_->view()->isAncestorOf(focus))) return;
  close();
}

void DatePickerSlot::close() {
  if (DateMentionController* open = current_) {
    // Cleared first, so current() is already null while the controller closes.
    current_ = nullptr;
    open->close(false);
  }
}

} // namespace velmora
