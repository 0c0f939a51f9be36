/*
 * Runs the date panel from opening to the write into the text. Typing, shortcuts and calendar
 * clicks change draft_, and refresh() then redraws the panel from the draft and the error flags,
 * ending in position(). confirm() and remove() first ask canCommit(), then close the panel, and
 * only after that call EditorDates::replaceDate. A null view_ means the panel is closed; since
 * refresh() and position() can close it themselves, code that goes on after them has to test view_
 * again.
 */
#include "Velmora/dates/DateMentionController.h"

#include "Velmora/controls/look/PopupPlacement.h"
#include "Velmora/dates/DateCalendarView.h"
#include "Velmora/dates/DateMentionPickerView.h"
#include "Velmora/dates/DatePickerButton.h"
#include "Velmora/dates/DatePickerInput.h"
#include "Velmora/editor/BlockEditorCoordinator.h"
#include "Velmora/editor/BlockTextView.h"
#include "Velmora/editor/chips/EditorDates.h"
#include "Velmora/store/AppStore.h"
#include "Velmora/store/StoreSeams.h"
#include "core/dates/DateFormats.h"
#include "core/dates/WallTime.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QScrollBar>
#include <QTextCursor>
#include <QTimeZone>
#include <QVariantAnimation>

namespace velmora {

namespace texts = DatePickerTexts;

namespace {
// Off unless asked for: the end-to-end tests wait for the panel on it.
Q_LOGGING_CATEGORY(datePanelLog, "velmora.dates", QtWarningMsg)
} // namespace

// The draft starts from the chip being edited, else from the suggested one, else from the current
// time. Its initialiser reads original_, initial_ and environment_, so those must stay declared
// before draft_ in the class.
DateMentionController::DateMentionController(BlockTextView& editor, TextRange range, std::optional<DateMention> mention,
                                             std::optional<DateMention> initial, DateEnvironment environment,
                                             QObject* parent)
    : QObject(parent),
      editor_(&editor),
      range_(range),
      original_(std::move(mention)),
      initial_(std::move(initial)),
      environment_(std::move(environment)),
      draft_(original_ ? original_ : initial_, environment_.now(), environment_) {
  displayedMonth_ = draft_.mention.date;
  if (BlockEditorCoordinator* owner = editor.owner()) shownRef_ = owner->ref();
  const DocumentEditorText& text = editor.editorText();
  // For a range outside the text shownText_ stays empty, and stillShown() then refuses to write a
  // new chip, because the text has to start with "@".
  if (range.location >= 0 && range.end() <= text.length()) {
    shownText_ = text.text(range);
    shownBlockID_ = text.attributes(range.location).value(EditorKey::blockID).toString();
  }
}

// The view is a child of the editor's window, not of this object, so it would outlive the
// controller if it were not deleted here. Unlike close(), this does not call closed.
DateMentionController::~DateMentionController() {
  if (watching_) qApp->removeEventFilter(this);
  if (view_) view_->deleteLater();
}

DateCalendar DateMentionController::calendar() const {
  return environment_.calendar(draft_.mention.timeZoneID);
}

void DateMentionController::show() {
  if (!editor_ || !editor_->window() || view_) return;
  QWidget* host = editor_->window();
  const Appearance look = editor_->appearance().dark ? Appearance::dark : Appearance::light;
  // The view is deleted with deleteLater and can outlast the controller, so its clock callback
  // holds its own copy of the clock handle and the callbacks below hold a QPointer instead of a
  // bare this.
  view_ = new DateMentionPickerView([clock = environment_.clock] { return clock ? clock->now() : Timestamp{}; }, look,
                                    host);
  DateMentionPickerView* view = view_;
  view->cancel = [self = QPointer<DateMentionController>(this)] {
    if (self) self->cancel();
  };
  connect(view->todayButton(), &QAbstractButton::clicked, this, &DateMentionController::selectToday);
  connect(view->tomorrowButton(), &QAbstractButton::clicked, this, &DateMentionController::selectTomorrow);
  connect(view->nextWeekButton(), &QAbstractButton::clicked, this, &DateMentionController::selectNextWeek);
  connect(view->reminderBox(), &QAbstractButton::clicked, this, &DateMentionController::toggleReminder);
  connect(view->submitButton(), &QAbstractButton::clicked, this, &DateMentionController::confirm);
  connect(view->removeButton(), &QAbstractButton::clicked, this, &DateMentionController::remove);
  connect(view->cancelButton(), &QAbstractButton::clicked, this, &DateMentionController::cancel);
  QLineEdit* dateField = view->dateInput()->field();
  QLineEdit* timeField = view->timeInput()->field();
  connect(dateField, &QLineEdit::textEdited, this, &DateMentionController::dateTextChanged);
  connect(timeField, &QLineEdit::textEdited, this, &DateMentionController::timeTextChanged);
  // editingFinished also fires when the field loses focus, so leaving a field is enough to reveal
  // its error.
  connect(dateField, &QLineEdit::editingFinished, this, [this] { editingEnded(false); });
  connect(timeField, &QLineEdit::editingFinished, this, [this] { editingEnded(true); });
  dateField->installEventFilter(this);
  timeField->installEventFilter(this);

  DateCalendarView* calendarView = view->calendarView();
  calendarView->onSelect = [self = QPointer<DateMentionController>(this)](Timestamp day) {
    if (self) self->selectDay(day);
  };
  calendarView->onBrowse = [self = QPointer<DateMentionController>(this)](Timestamp month) {
    if (!self) return;
    self->displayedMonth_ = month;
    self->refresh();
  };
  calendarView->onEntryChanged = [self = QPointer<DateMentionController>(this)] {
    if (self) self->updateKeyOrder();
  };
  view->removeButton()->setHidden(!original_);
  if (original_ || initial_) {
    updateQuery();
  } else if (shownText_.size() > 1 && shownText_.startsWith(u'@')) {
    // Opened from the "@" picker: what was typed after the "@" goes on in
    // the date field, read as it is typed there.
    dateField->setText(shownText_.mid(1));
    // setText() does not emit textEdited, so the handler is called by hand. "@tomorrow" puts
    // "tomorrow" in the field and reads it; a bare "@" never gets here and leaves the field empty.
    dateTextChanged();
  }
  refresh();
  position();
  // Positioning closes the panel when its anchor is out of sight, so there may be nothing left to
  // show.
  if (!view_) return;
  view->show();
  view->raise();
  dateField->setFocus(Qt::PopupFocusReason);
  qCInfo(datePanelLog, "date panel shown");

  // Installed on the application, because clicks outside the panel and resizes of the window go to
  // objects the panel does not own.
  qApp->installEventFilter(this);
  watching_ = true;
  connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
    if (state != Qt::ApplicationActive) unavailable();
  });
  connect(editor_->verticalScrollBar(), &QScrollBar::valueChanged, this, &DateMentionController::position);
}

void DateMentionController::position() {
  if (!editor_ || !view_ || !editor_->window()) return;
  QWidget* host = editor_->window();
  QWidget* viewport = editor_->viewport();
  std::optional<QRectF> anchor;
  // A range of length 1 is tried as a chip and anchored to its frame. Otherwise, or when the chip
  // has no frame, the caret rectangle at the start of the range is used.
  if (range_.length == 1) anchor = EditorDates::frame(*editor_, range_.location);
  if (!anchor && range_.location >= 0 && range_.location <= editor_->editorText().length()) {
    QTextCursor cursor(editor_->document());
    cursor.setPosition(editor_->editorText().documentPosition(range_.location));
    anchor = QRectF(editor_->cursorRect(cursor));
  }
  if (!anchor) return unavailable();
  const QRect anchorRect(viewport->mapTo(host, anchor->topLeft().toPoint()), anchor->size().toSize());
  const QRect visible(viewport->mapTo(host, QPoint(0, 0)), viewport->size());
  // QRect::intersects is false for an empty rectangle, so one pixel is added to keep an anchor
  // whose size rounds to zero from counting as hidden.
  if (!anchorRect.adjusted(0, 0, 1, 1).intersects(visible)) return unavailable();

  const QRect bounds = PopupPlacement::bounds(*host);
  const int height = view_->idealHeight();
  // Decided on the first pass and then kept, so the panel does not jump sides when its height
  // changes or the text scrolls. With 292 pixels free below and 562 above it opens above; with 500
  // or more below it stays below, however much room there is above.
  if (!opensAbove_) {
    const int below = bounds.bottom() - anchorRect.bottom() - 8;
    const int above = anchorRect.top() - bounds.top() - 8;
    opensAbove_ = below < above && below < 500;
  }
  target_ = PopupPlacement::onSide(anchorRect, QSize(DateMentionPickerView::kWidth, height), bounds, 8,
                                   anchorRect.left() - 8, *opensAbove_);
  if (view_->geometry() != target_) {
    // Only the first pass after toggleReminder() may animate. A later call during the animation,
    // such as from a scroll, stops it and jumps straight to the target.
    const bool animate = animateResize_ && view_->isVisible() && !editor_->appearance().reduceMotion;
    if (animation_) animation_->stop();
    if (animate) {
      auto* animation = new QVariantAnimation(this);
      animation->setStartValue(view_->geometry());
      animation->setEndValue(target_);
      animation->setDuration(140);
      connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        if (view_) view_->setGeometry(value.toRect());
      });
      animation_ = animation;
      animation->start(QAbstractAnimation::DeleteWhenStopped);
    } else {
      view_->setGeometry(target_);
    }
  }
  animateResize_ = false;
  view_->layoutNow();
}

// Rewrites the panel from the draft and the flags without changing either. The closing position()
// can end the panel, so view_ may be null on return.
void DateMentionController::refresh() {
  if (!view_) return;
  DateMentionPickerView* view = view_;
  const DateCalendar zone = calendar();
  const Timestamp now = environment_.now();
  view->calendarView()->configure(zone, displayedMonth_, draft_.mention.date, true);

  const std::pair<DatePickerButton*, int> shortcuts[] = {
      {view->todayButton(), 0}, {view->tomorrowButton(), 1}, {view->nextWeekButton(), 7}};
  // Compared by day in the draft's zone. If today is 10 March, a draft on 17 March marks Next
  // week, whether it was clicked, typed or picked in the calendar.
  for (const auto& [button, days] : shortcuts)
    button->setChosen(WallTime::sameDay(WallTime::addingDays(now, days, zone), draft_.mention.date, zone));

  const bool reminder = draft_.mention.reminder;
  view->reminderBox()->setChecked(reminder);
  view->setShowsTime(reminder);
  // Text being typed, or text that could not be read, is left alone; rewriting it would take away
  // what the user is about to correct.
  if (!view->timeInput()->field()->hasFocus() && !invalidTime_) updateTime();

  const QTimeZone timeZone(zone.zoneID.isEmpty() ? QTimeZone::systemTimeZoneId() : zone.zoneID.toUtf8());
  // Taken at the draft's date, not at the present moment, so a zone with daylight saving shows the
  // abbreviation that applies on the chosen day.
  QString abbreviation = timeZone.isValid() ? timeZone.abbreviation(draft_.mention.date.toDateTime()) : QString();
  const QString zoneName =
      draft_.mention.timeZoneID.isEmpty() ? QString::fromUtf8(timeZone.id()) : draft_.mention.timeZoneID;
  view->zoneLabel()->setText(abbreviation.isEmpty() ? zoneName : abbreviation);
  view->zoneLabel()->setToolTip(zoneName);

  // A reminder due exactly now counts as past. An existing chip left unchanged is exempt, so one
  // whose reminder time has gone by can still be opened and applied as it is.
  const bool pastChange = reminder && draft_.mention.date <= now && (!original_ || draft_.mention != *original_);
  QString message;
  // One message at most, with a bad date before a bad time before a past reminder. The last is
  // held back while the user types, though the submit button below is disabled for it at once.
  if (invalidQuery_ && revealQueryError_)
    message = texts::kBadDate;
  else if (invalidTime_ && revealTimeError_ && reminder)
    message = texts::kBadTime;
  else if (!pastChange || invalidQuery_ || typingDateOrTime_ || invalidTime_)
    message = QString();
  else
    message = texts::kPastReminder;
  view->setInfo(message);

  const QString title = original_ ? texts::kApply : reminder ? texts::kSetReminder : texts::kInsertDate;
  view->submitButton()->setText(title);
  view->submitButton()->setAccessibleName(title);
  // An unreadable time blocks only while the reminder is on, since the time field is shown only
  // then.
  view->submitButton()->setEnabled(!invalidQuery_ && !pastChange && !(invalidTime_ && reminder));
  view->dateInput()->setInvalid(invalidQuery_ && revealQueryError_);
  view->timeInput()->setInvalid(invalidTime_ && revealTimeError_);
  updateKeyOrder();
  view->layoutNow();
  position();
}

// Replaces whatever was typed with the draft's date and clears the date error. setText() does not
// emit textEdited, so this does not come back through dateTextChanged().
void DateMentionController::updateQuery() {
  if (!view_) return;
  view_->dateInput()->field()->setText(
      mediumDateText(draft_.mention.date, environment_.locale, draft_.mention.timeZoneID, false, environment_.zoneID));
  invalidQuery_ = false;
  revealQueryError_ = false;
  typingDateOrTime_ = false;
}

void DateMentionController::updateTime() {
  if (!view_) return;
  view_->timeInput()->field()->setText(
      shortTimeText(draft_.mention.date, environment_.locale, draft_.mention.timeZoneID, environment_.zoneID));
}

// Links neighbours pair by pair, leaving out the hidden time field and remove button. It must run
// again whenever the day holding the keyboard changes, which is why onEntryChanged calls it too.
void DateMentionController::updateKeyOrder() {
  if (!view_) return;
  DateMentionPickerView* view = view_;
  std::vector<QWidget*> order{view->dateInput()->field(),
                              view->todayButton(),
                              view->tomorrowButton(),
                              view->nextWeekButton(),
                              view->calendarView()->previousButton(),
                              view->calendarView()->nextButton()};
  if (DatePickerButton* day = view->calendarView()->keyboardDay()) order.push_back(day);
  order.push_back(view->reminderBox());
  if (view->showsTime()) order.push_back(view->timeInput()->field());
  if (!view->removeButton()->isHidden()) order.push_back(view->removeButton());
  order.push_back(view->cancelButton());
  order.push_back(view->submitButton());
  for (std::size_t i = 0; i + 1 < order.size(); ++i) QWidget::setTabOrder(order[i], order[i + 1]);
}

void DateMentionController::dateTextChanged() {
  if (!view_) return;
  typingDateOrTime_ = true;
  QString text = view_->dateInput()->field()->text();
  // "remind tomorrow" loses its first 7 characters, leaving "tomorrow" to be parsed, and turns the
  // reminder on. Deleting the prefix afterwards does not turn it off again.
  if (text.toLower().startsWith(QStringLiteral("remind "))) {
    text = text.mid(7);
    draft_.mention.reminder = true;
  }
  if (text.trimmed().isEmpty()) {
    // An empty field is no error: the draft keeps its last date and can still be submitted.
    invalidQuery_ = false;
    revealQueryError_ = false;
  } else if (const std::optional<Timestamp> day = DateMentionDraft::parse(text, calendar(), environment_.now())) {
    draft_.selectDay(*day, environment_);
    displayedMonth_ = draft_.mention.date;
    invalidQuery_ = false;
    revealQueryError_ = false;
  } else {
    // The draft keeps its last readable day and submitting is disabled, but the message waits for
    // editingEnded() or confirm(), so half-typed words do not raise it.
    invalidQuery_ = true;
  }
  refresh();
}

void DateMentionController::timeTextChanged() {
  if (!view_) return;
  typingDateOrTime_ = true;
  const QString text = view_->timeInput()->field()->text();
  // The text is read as a time on the draft's current day, and the result replaces the whole
  // timestamp.
  if (const std::optional<Timestamp> time = DateMentionDraft::parseTime(text, calendar(), draft_.mention.date)) {
    draft_.mention.date = *time;
    invalidTime_ = false;
    revealTimeError_ = false;
  } else {
    invalidTime_ = true;
  }
  refresh();
}

void DateMentionController::editingEnded(bool timeField) {
  if (!view_) return;
  typingDateOrTime_ = false;
  if (timeField) {
    // An error is revealed only now that typing has ended. A readable time is rewritten in the
    // locale's form, while a date keeps the words the user typed.
    revealTimeError_ = invalidTime_;
    if (!invalidTime_) updateTime();
  } else {
    revealQueryError_ = invalidQuery_;
  }
  refresh();
}

// Steps from the draft and not from the text, so an unreadable time is discarded; -15 minutes
// moves the draft by -900 seconds.
void DateMentionController::stepTime(int minutes) {
  const Timestamp moved = draft_.mention.date.adding(minutes * 60.0);
  draft_.selectTime(moved, environment_);
  invalidTime_ = false;
  revealTimeError_ = false;
  typingDateOrTime_ = false;
  // Called directly because refresh() skips the time field while it has the focus, as it does
  // during arrow stepping.
  updateTime();
  refresh();
  if (view_) view_->timeInput()->field()->selectAll();
}

void DateMentionController::selectDay(Timestamp day) {
  draft_.selectDay(day, environment_);
  displayedMonth_ = day;
  updateQuery();
  refresh();
}

void DateMentionController::selectToday() {
  selectDay(environment_.now());
}
void DateMentionController::selectTomorrow() {
  selectDay(WallTime::addingDays(environment_.now(), 1, calendar()));
}
void DateMentionController::selectNextWeek() {
  selectDay(WallTime::addingDays(environment_.now(), 7, calendar()));
}

void DateMentionController::toggleReminder() {
  if (!view_) return;
  draft_.mention.reminder = view_->reminderBox()->isChecked();
  typingDateOrTime_ = false;
  // Set before refresh(), whose position() call uses it up; showing or hiding the time row is the
  // one height change that glides.
  animateResize_ = true;
  refresh();
}

bool DateMentionController::stillShown() const {
  BlockEditorCoordinator* owner = editor_ ? editor_->owner() : nullptr;
  if (!owner || !shownRef_ || !(owner->ref() == *shownRef_)) return false;
  const DocumentEditorText& text = editor_->editorText();
  if (range_.location < 0 || range_.length < 1 || range_.end() > text.length()) return false;
  // The whole mention is compared, not just its id, so a chip whose date or reminder was changed
  // elsewhere meanwhile is not overwritten.
  if (original_) return EditorDates::mention(*editor_, range_.location) == original_;
  // A new chip replaces exactly the "@…" text it was opened on, in the
  // same block: a re-render or an undo meanwhile may have put other text
  // there.
  return shownText_.startsWith(u'@') && text.text(range_) == shownText_ &&
         text.attributes(range_.location).value(EditorKey::blockID).toString() == shownBlockID_;
}

// Requires an open panel, a writable editor and store, and unchanged content. Without a
// coordinator there is no store to ask and nothing is written.
bool DateMentionController::canCommit() const {
  if (!editor_ || !view_ || editor_->isReadOnly()) return false;
  BlockEditorCoordinator* owner = editor_->owner();
  if (!owner || owner->store().readOnly()) return false;
  return stillShown();
}

void DateMentionController::confirm() {
  if (!canCommit()) return;
  revealQueryError_ = invalidQuery_;
  revealTimeError_ = invalidTime_;
  typingDateOrTime_ = false;
  refresh();
  // Everything is tested again because refresh() may have closed the panel or disabled the button.
  // The button also stands for the bad time and past reminder rules, so they are not repeated
  // here.
  if (invalidQuery_ || !editor_ || !view_ || !view_->submitButton()->isEnabled()) {
    if (alert)
      alert();
    else
      QApplication::beep();
    return;
  }
  // Applying an unchanged chip closes the panel without touching the text.
  if (original_ && draft_.mention == *original_) {
    close(true);
    return;
  }
  // What the write needs is copied to locals first: close() calls closed, and the holder may drop
  // this controller there. No member may be used after close().
  const DateMention written = draft_.mention;
  QPointer<BlockTextView> editor = editor_;
  AppStore& store = editor->owner()->store();
  const TextRange range = range_;
  close(false);
  EditorDates::replaceDate(*editor, range, written);
  // Saved at once rather than after the usual delay.
  store.saving().flushAsync();
  // Permission is requested only once a chip with a reminder has been confirmed, not while the
  // user tries the checkbox.
  if (written.reminder)
    if (ReminderSeam* reminders = store.reminders()) reminders->requestNotificationPermission();
}

// Does nothing for a new chip. As in confirm(), the editor and range are copied before close();
// the empty replacement takes the chip out.
void DateMentionController::remove() {
  if (!original_ || !canCommit()) return;
  QPointer<BlockTextView> editor = editor_;
  const TextRange range = range_;
  close(false);
  EditorDates::replaceDate(*editor, range, std::nullopt);
}

void DateMentionController::cancel() {
  close(true);
}

// Closes without pulling the keyboard back to the editor, since the user has clicked elsewhere,
// left the application or scrolled the anchor away.
void DateMentionController::unavailable() {
  close(false);
}

// A second call returns at once, so closed is told once for each time the panel was shown.
void DateMentionController::close(bool restoreFocus) {
  if (!view_) return;
  if (watching_) {
    qApp->removeEventFilter(this);
    watching_ = false;
  }
  if (animation_) animation_->stop();
  disconnect(qApp, nullptr, this, nullptr);
  if (editor_) disconnect(editor_->verticalScrollBar(), nullptr, this, nullptr);
  DateMentionPickerView* view = view_;
  // Cleared before hide(), because hiding a focused field can emit editingFinished; editingEnded()
  // then finds no view and stops instead of refreshing a panel on its way out.
  view_ = nullptr;
  view->hide();
  view->deleteLater();
  if (restoreFocus && editor_ && editor_->isVisible()) editor_->setFocus(Qt::OtherFocusReason);
  // Kept last, as the callback may lead to this object's deletion.
  if (closed) closed();
}

bool DateMentionController::keyInField(QLineEdit* field, QKeyEvent& event) {
  // While an input method is composing, Return, Escape and the arrows belong to it, for instance
  // to accept a candidate.
  if (composing_) return false;
  const bool timeField = view_ && field == view_->timeInput()->field();
  switch (event.key()) {
  case Qt::Key_Escape: cancel(); return true;
  case Qt::Key_Return:
  case Qt::Key_Enter: confirm(); return true;
  case Qt::Key_Up:
    if (timeField) {
      stepTime(15);
      return true;
    }
    return false;
  case Qt::Key_Down:
    if (timeField) {
      stepTime(-15);
      return true;
    }
    // Down in the date field moves into the calendar, to the day that holds the keyboard; with no
    // such day the key goes on to the field.
    if (view_) {
      if (DatePickerButton* day = view_->calendarView()->keyboardDay()) {
        day->setFocus(Qt::TabFocusReason);
        return true;
      }
    }
    return false;
  default: return false;
  }
}

bool DateMentionController::eventFilter(QObject* watched, QEvent* event) {
  if (!view_) return false;
  // The panel follows the window's size.
  if (event->type() == QEvent::Resize && editor_ && watched == editor_->window()) {
    // The filter sees the event before the window handles it, so positioning is queued until the
    // new size has been laid out.
    QMetaObject::invokeMethod(this, &DateMentionController::position, Qt::QueuedConnection);
    return false;
  }
  auto* field = qobject_cast<QLineEdit*>(watched);
  const bool ourField = field && (field == view_->dateInput()->field() || field == view_->timeInput()->field());
  if (ourField && event->type() == QEvent::InputMethod)
    composing_ = !static_cast<QInputMethodEvent*>(event)->preeditString().isEmpty();
  if (ourField && event->type() == QEvent::KeyPress) return keyInField(field, *static_cast<QKeyEvent*>(event));
  if (ourField && event->type() == QEvent::ShortcutOverride) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    // Accepting the override makes Qt deliver the key as an ordinary press, which reaches
    // keyInField(), instead of triggering a shortcut of the window.
    if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter) event->accept();
    return false;
  }
  if (event->type() == QEvent::MouseButtonPress) {
    auto* widget = qobject_cast<QWidget*>(watched);
    // An application filter also sees presses addressed to window objects that are not widgets;
    // the cast gives null for those and they are ignored. Returning false lets the click reach its
    // target.
    if (widget && widget != view_ && !view_->isAncestorOf(widget)) unavailable();
    return false;
  }
  if (event->type() == QEvent::KeyPress && view_) {
    // Return on a button of the panel confirms; day buttons take their own.
    auto* widget = qobject_cast<QWidget*>(watched);
    auto* key = static_cast<QKeyEvent*>(event);
    if (widget && view_->isAncestorOf(widget) && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
      auto* day = qobject_cast<DatePickerButton*>(widget);
      // A day button gets Return itself, so the key picks that day instead of submitting the
      // panel.
      if (day && day->style() == DatePickerButton::Style::day) return false;
      confirm();
      return true;
    }
  }
  return false;
}

} // namespace velmora
