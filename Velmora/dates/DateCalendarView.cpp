/*
 * Shows one month as a grid of day buttons with arrows to browse, and keeps three separate dates:
 * the month displayed, the day selected and the day the keyboard is on. Clicks, arrows and key
 * moves change these through choose(), shiftMonth() and moveFocus(), which use configure() to
 * rebuild the grid when the month may change. Changes of dates or limits end in refresh(), which
 * writes the state into the buttons and places them. The owner hears of a choice or a new month by
 * callback, after the view is up to date.
 */
#include "Velmora/dates/DateCalendarView.h"

#include "Velmora/dates/DateControlLook.h"
#include "Velmora/dates/DatePickerButton.h"
#include "core/dates/WallTime.h"

#include <QApplication>
#include <QLabel>

namespace velmora {

DateCalendarView::DateCalendarView(std::function<Timestamp()> now, QWidget* parent)
    : QWidget(parent), now_(std::move(now)) {
  setAccessibleName(QStringLiteral("Calendar"));
  month_ = new QLabel(this);
  month_->setTextFormat(Qt::PlainText);
  QFont title = month_->font();
  title.setPixelSize(13);
  title.setWeight(QFont::Medium);
  month_->setFont(title);
  previous_ = new DatePickerButton(QString(), QStringLiteral("chevron.left"), DatePickerButton::Style::plain, this);
  previous_->setAccessibleName(QStringLiteral("Previous month"));
  previous_->setToolTip(QStringLiteral("Previous month"));
  connect(previous_, &QAbstractButton::clicked, this, [this] { previousMonth(); });
  next_ = new DatePickerButton(QString(), QStringLiteral("chevron.right"), DatePickerButton::Style::plain, this);
  next_->setAccessibleName(QStringLiteral("Next month"));
  next_->setToolTip(QStringLiteral("Next month"));
  connect(next_, &QAbstractButton::clicked, this, [this] { nextMonth(); });
  for (QLabel*& head : weekdays_) {
    head = new QLabel(this);
    head->setAlignment(Qt::AlignCenter);
    QFont small = head->font();
    small.setPixelSize(11);
    head->setFont(small);
  }
  // Six weeks of seven days, the most a month can touch: 31 days after 6 leading cells need 37.
  // The buttons are made once and refresh() hides those a month doesn't use.
  for (int i = 0; i < 42; ++i) {
    auto* day = new DatePickerButton(QString(), QString(), DatePickerButton::Style::day, this);
    day->move = [this](int days) { moveFocus(days); };
    connect(day, &QAbstractButton::clicked, this, [this, i] { choose(i); });
    days_[static_cast<std::size_t>(i)] = day;
  }
  // The order matters: the grid needs the calendar and its first weekday, and setAppearance() and
  // refresh() need every child widget made above.
  calendar_ = DateCalendar{QString(), QLocale()};
  firstWeekday_ = CalendarWords::firstWeekday(calendar_.locale);
  displayedMonth_ = now_();
  grid_ = MonthGrid::make(displayedMonth_, calendar_, firstWeekday_);
  setAppearance(Appearance::light);
  refresh();
}

void DateCalendarView::setAppearance(Appearance appearance) {
  appearance_ = appearance;
  QPalette primary = month_->palette();
  primary.setColor(QPalette::WindowText, DateControlLook::label(appearance));
  month_->setPalette(primary);
  QPalette secondary = primary;
  secondary.setColor(QPalette::WindowText, DateControlLook::secondaryLabel(appearance));
  for (QLabel* head : weekdays_) head->setPalette(secondary);
  previous_->setAppearance(appearance);
  next_->setAppearance(appearance);
  for (DatePickerButton* day : days_) day->setAppearance(appearance);
}

void DateCalendarView::configure(const DateCalendar& calendar, Timestamp month, std::optional<Timestamp> selected,
                                 bool enabled) {
  const bool sameCalendar = calendar.zoneID == calendar_.zoneID && calendar.locale == calendar_.locale;
  // The first weekday depends on the locale, so it is kept until the calendar changes.
  if (!sameCalendar) firstWeekday_ = CalendarWords::firstWeekday(calendar.locale);
  const MonthGrid next = MonthGrid::make(month, calendar, firstWeekday_);
  // Compared before grid_ is replaced below; the old week count is noted here for the same reason.
  const bool sameMonth = sameCalendar && next.firstOfMonth == grid_.firstOfMonth;
  const bool sameSelection = selected == selected_;
  const int weeks = grid_.weekCount;
  calendar_ = calendar;
  grid_ = next;
  displayedMonth_ = month;
  selected_ = selected;
  enabled_ = enabled;
  // An update that changes neither month nor selection leaves the keyboard day where the user
  // moved it. Otherwise it starts again on the selected day, else today, else the first, taking
  // the first of these in the month.
  const bool keepEntry = sameMonth && sameSelection && focused_ && grid_.cellOf(*focused_, calendar_);
  if (!keepEntry) {
    const Timestamp today = now_();
    if (selected_ && grid_.inMonth(*selected_))
      focused_ = selected_;
    else if (grid_.inMonth(today))
      focused_ = today;
    else
      focused_ = grid_.firstOfMonth;
  }
  // The day picked above may lie outside the allowed dates, where its button would be disabled and
  // the grid would have no keyboard day.
  if (allowed_ && focused_) focused_ = MonthArithmetic::clampedDay(*focused_, *allowed_, calendar_);
  refresh();
  // Layouts measure again only when the number of week rows changes.
  if (grid_.weekCount != weeks) updateGeometry();
}

void DateCalendarView::setAllowedDates(std::optional<AllowedDates> allowed) {
  allowed_ = allowed;
  if (allowed_ && focused_) focused_ = MonthArithmetic::clampedDay(*focused_, *allowed_, calendar_);
  refresh();
}

// The button the keyboard enters the grid by, as refresh() marked it; null when the focused day
// has no cell or may not be chosen. isHidden() rather than isVisible() lets this work before the
// calendar itself is shown.
DatePickerButton* DateCalendarView::keyboardDay() const {
  for (DatePickerButton* day : days_)
    if (!day->isHidden() && day->keyboardEntry()) return day;
  return nullptr;
}

void DateCalendarView::refresh() {
  // The words change with the month, zone and locale only: a refresh for a
  // new selection or keyboard day keeps them.
  const bool relabel = !(labelledMonth_ && *labelledMonth_ == grid_.firstOfMonth &&
                         labelledCalendar_.zoneID == calendar_.zoneID && labelledCalendar_.locale == calendar_.locale);
  if (relabel) {
    labelledMonth_ = grid_.firstOfMonth;
    labelledCalendar_ = calendar_;
    month_->setText(CalendarWords::monthTitle(displayedMonth_, calendar_));
    const std::array<QString, 7> heads = CalendarWords::weekdayHeads(calendar_.locale, firstWeekday_);
    for (std::size_t i = 0; i < 7; ++i) weekdays_[i]->setText(heads[i]);
  }
  // Each mark is one cell of the grid: found once, not asked of every cell.
  const std::optional<int> chosenCell = selected_ ? grid_.cellOf(*selected_, calendar_) : std::nullopt;
  const std::optional<int> focusedCell = focused_ ? grid_.cellOf(*focused_, calendar_) : std::nullopt;
  const std::optional<int> todayCell = grid_.cellOf(now_(), calendar_);
  const int firstNumber = grid_.dates.empty() ? 1 : WallTime::fields(grid_.dates.front(), calendar_).day;
  for (std::size_t i = 0; i < days_.size(); ++i) {
    DatePickerButton* button = days_[i];
    const int cell = static_cast<int>(i);
    // Cleared before the early continue below, so a button that gets hidden doesn't keep an old
    // mark.
    button->setKeyboardEntry(false);
    if (i >= grid_.dates.size()) {
      button->hide();
      button->setEnabled(enabled_);
      continue;
    }
    const Timestamp d = grid_.dates[i];
    const bool allowed = enabled_ && (!allowed_ || MonthArithmetic::dayAllowed(d, allowed_, calendar_));
    button->setEnabled(allowed);
    // Counted from the cell's place, so only the first date is split into fields. With firstNumber
    // 29, leading 3 and days 30, cells 0 to 2 read 29 to 31, cells 3 to 32 read 1 to 30, and cell
    // 33 starts again at 1.
    const int number = cell < grid_.leading                ? firstNumber + cell
                       : cell < grid_.leading + grid_.days ? cell - grid_.leading + 1
                                                           : cell - grid_.leading - grid_.days + 1;
    button->setText(QString::number(number));
    // An empty optional equals no cell, so without a selection no day is marked.
    button->setChosen(chosenCell == cell);
    button->setKeyboardEntry(allowed && focusedCell == cell);
    button->setToday(todayCell == cell);
    button->setOutsideMonth(cell < grid_.leading || cell >= grid_.leading + grid_.days);
    if (relabel) button->setAccessibleName(CalendarWords::fullDate(d, calendar_));
    button->show();
  }
  previous_->setEnabled(enabled_ && MonthArithmetic::canGoBack(grid_, allowed_));
  next_->setEnabled(enabled_ && MonthArithmetic::canGoForward(grid_, allowed_));
  if (DatePickerButton* entry = keyboardDay()) {
    // Tab goes from the arrows to the keyboard day, and the order is set again here because that
    // day moves from button to button.
    setTabOrder(previous_, next_);
    setTabOrder(next_, entry);
  }
  place();
  if (onEntryChanged) onEntryChanged();
}

// Takes the day in a cell as the selection. A day of a neighbouring month shown in the grid can be
// chosen too, and configure() then turns to its month.
void DateCalendarView::choose(int index) {
  if (!enabled_ || index < 0 || index >= static_cast<int>(grid_.dates.size())) return;
  const Timestamp d = grid_.dates[static_cast<std::size_t>(index)];
  if (!MonthArithmetic::dayAllowed(d, allowed_, calendar_)) return;
  // Both are set before configure(), which then sees an unchanged selection and keeps this day as
  // the keyboard's.
  focused_ = d;
  selected_ = d;
  const QWidget* focus = QApplication::focusWidget();
  // Asked before configure(), since a refresh can disable or hide the button that has the focus.
  const bool keyboardInGrid = focus && isAncestorOf(focus);
  configure(calendar_, d, d, enabled_);
  // The keyboard stays in the grid, on the chosen day.
  if (keyboardInGrid)
    if (DatePickerButton* entry = keyboardDay()) entry->setFocus(Qt::OtherFocusReason);
  if (onSelect) onSelect(d);
}

// Browses by whole months and leaves the selection alone; a month that can't be reached within the
// allowed dates changes nothing.
void DateCalendarView::shiftMonth(int months) {
  if (!enabled_) return;
  const std::optional<Timestamp> target = MonthArithmetic::shiftedMonth(displayedMonth_, months, calendar_);
  if (!target || !MonthArithmetic::monthReachable(*target, allowed_, calendar_)) return;
  configure(calendar_, *target, selected_, enabled_);
  if (onBrowse) onBrowse(*target);
}

// Moves the keyboard day by a number of days without selecting it. A step onto a day that isn't
// allowed is dropped, not shortened to the nearest allowed one.
void DateCalendarView::moveFocus(int days) {
  if (!enabled_ || !focused_) return;
  const Timestamp candidate = WallTime::addingDays(*focused_, days, calendar_);
  if (!MonthArithmetic::dayAllowed(candidate, allowed_, calendar_)) return;
  if (grid_.inMonth(candidate)) {
    focused_ = candidate;
    refresh();
  } else {
    configure(calendar_, candidate, selected_, enabled_);
    // configure() has just put the keyboard day on its own default for the new month, so it is set
    // again: 7 days on from 30 January is 6 February, where configure() may have picked the 1st.
    focused_ = candidate;
    refresh();
    if (onBrowse) onBrowse(candidate);
  }
  if (DatePickerButton* entry = keyboardDay()) entry->setFocus(Qt::TabFocusReason);
}

void DateCalendarView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  place();
}

// Lays the children out by hand from the width. At 280 a column is 40 wide, the arrows start at
// 216 and 252, and cell 16, in column 2 of row 2, sits at x 80, y 116.
void DateCalendarView::place() {
  const int w = width();
  const double c = w / 7.0;
  month_->setGeometry(4, 6, std::max(w - 82, 0), 20);
  previous_->setGeometry(w - 64, 0, 28, 28);
  next_->setGeometry(w - 28, 0, 28, 28);
  // Positions come from the unrounded column width, so rounding doesn't add up across the row: at
  // 300 the last column starts at 257, not at 6 times 42.
  for (int i = 0; i < 7; ++i)
    weekdays_[static_cast<std::size_t>(i)]->setGeometry(static_cast<int>(i * c), 34, static_cast<int>(c), 17);
  for (int i = 0; i < 42; ++i)
    days_[static_cast<std::size_t>(i)]->setGeometry(static_cast<int>((i % 7) * c), 52 + (i / 7) * 32,
                                                    static_cast<int>(c), 32);
}

} // namespace velmora
