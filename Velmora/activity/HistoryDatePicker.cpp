/*
 * Joins the typed field, the guidance line, the go button and the month calendar around one draft.
 * Typing goes through setQuery, Return and the go button through submit, and a click in the
 * calendar straight to the select callback. Changes to the draft or to submitted_ end in refresh,
 * which sets all the widgets from those two and the day in view, so no widget has to be updated on
 * its own.
 */
#include "Velmora/activity/HistoryDatePicker.h"

#include "Velmora/activity/HistoryButton.h"
#include "Velmora/dates/DateCalendarView.h"
#include "Velmora/dates/DatePickerInput.h"

#include "core/dates/DateFormats.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace velmora {

namespace {

DateCalendar pickerCalendar(const HistoryDateDraft& draft) {
  return DateCalendar{QString::fromUtf8(draft.calendar.zone().id()), draft.locale};
}

} // namespace

HistoryDatePicker::HistoryDatePicker(Timestamp selected, HistoryDateDraft draft, std::function<void(Timestamp)> select,
                                     std::function<Timestamp()> now, Appearance appearance, QWidget* parent)
    : QFrame(parent), selected_(selected), draft_(std::move(draft)), select_(std::move(select)) {
  setObjectName(QStringLiteral("history-date-picker"));
  setAccessibleName(QStringLiteral("Jump to date"));
  // The calendar gets 252 pixels; the other 32 are the two side margins of 16.
  setFixedWidth(252 + 32);
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, paletteColor(PaletteColor::floating, appearance));
  setPalette(palette);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 16, 16, 16);
  column->setSpacing(12);
  input_ = new DatePickerInput(QStringLiteral("Type a date…"), QStringLiteral("calendar"), this);
  input_->setAccessibleName(QStringLiteral("Jump to date"));
  input_->field()->setAccessibleName(QStringLiteral("Jump to date"));
  input_->setAutofocus(true);
  input_->setAppearance(appearance);
  column->addWidget(input_);
  // textEdited reports only the user's own edits. The setText and clear calls in this class
  // therefore do not come back into setQuery.
  connect(input_->field(), &QLineEdit::textEdited, this, [this](const QString& text) { setQuery(text); });
  connect(input_->field(), &QLineEdit::returnPressed, this, [this] { submit(); });

  message_ = new QLabel(this);
  message_->setObjectName(QStringLiteral("date-message"));
  message_->setWordWrap(true);
  // The same height as the go button that takes its place, so the calendar below stays put when
  // they swap, as long as the sentence fits.
  message_->setMinimumHeight(36);
  QPalette secondary = message_->palette();
  secondary.setColor(QPalette::WindowText, historySecondaryText(appearance));
  message_->setPalette(secondary);
  column->addWidget(message_);
  go_ = new HistoryButton(QString(), QStringLiteral("history-date-go"), appearance, this);
  go_->setEmphasis(ControlEmphasis::secondary);
  go_->setTrailingSymbol(QStringLiteral("return"));
  go_->setFixedHeight(36);
  connect(go_, &QAbstractButton::clicked, this, [this] { submit(); });
  column->addWidget(go_);

  calendar_ = new DateCalendarView(std::move(now), this);
  calendar_->setAppearance(appearance);
  calendar_->onSelect = [this](Timestamp day) {
    const Timestamp start = draft_.calendar.startOfDay(day);
    if (draft_.range.contains(start) && select_) select_(start);
  };
  calendar_->onBrowse = [this](Timestamp month) {
    draft_.month = month;
    // Turning the month drops the typed date; otherwise its day would stay chosen while another
    // month is shown.
    draft_.query.clear();
    input_->field()->clear();
    submitted_ = false;
    refresh();
  };
  column->addWidget(calendar_);
  // refresh uses all four child widgets, so it can run only once they exist.
  refresh();
}

void HistoryDatePicker::setQuery(const QString& text) {
  draft_.query = text;
  submitted_ = false;
  // Only a usable day moves the calendar; half-typed text leaves the month where it was.
  if (const std::optional<Timestamp> day = draft_.candidate()) draft_.month = *day;
  // Text that came from the field is already there, and setting it again would throw the cursor to
  // the end.
  if (input_->field()->text() != text) input_->field()->setText(text);
  refresh();
}

void HistoryDatePicker::submit() {
  if (const std::optional<Timestamp> day = draft_.candidate()) {
    // Nothing in the picker is touched after the callback, which decides what becomes of it. Keep
    // it the last step.
    if (select_) select_(*day);
    return;
  }
  submitted_ = true;
  refresh();
}

void HistoryDatePicker::refresh() {
  const std::optional<Timestamp> candidate = draft_.candidate();
  // The mark waits for a failed submit, so the field does not turn invalid while a date is still
  // being typed.
  input_->setInvalid(submitted_ && !candidate);
  message_->setVisible(!candidate);
  message_->setText(draft_.message());
  go_->setVisible(candidate.has_value());
  if (candidate) {
    go_->setText(draft_.dayText(*candidate));
    go_->setAccessibleName(QStringLiteral("Go to ") +
                           QLocale().toString(draft_.calendar.dateOf(*candidate), QLocale::LongFormat));
  }
  calendar_->setAllowedDates(draft_.range);
  // The calendar marks the recognised day, else the day in view if it lies in the range, else
  // none.
  const std::optional<Timestamp> chosen = candidate ? candidate
                                                    : (draft_.range.contains(draft_.calendar.startOfDay(selected_))
                                                           ? std::optional(draft_.calendar.startOfDay(selected_))
                                                           : std::nullopt);
  calendar_->configure(pickerCalendar(draft_), draft_.month, chosen, true);
}

} // namespace velmora
