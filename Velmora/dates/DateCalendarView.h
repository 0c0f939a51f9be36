#pragma once
// The month grid of every date picker: the month's name with previous and
// next month buttons, a row of weekday heads, and up to six weeks of day
// buttons that can be clicked or walked with the arrow keys. It flags today,
// the selected day, the day holding the keyboard and the days of
// neighbouring months, and can be limited to a closed range of allowed days.
// It reports a chosen day (onSelect), a change of the shown month by
// browsing (onBrowse) and the end of every refresh (onEntryChanged).
//
// The owner keeps its own record of the chosen day and month and passes
// them back through configure(). The grid's arithmetic is MonthGrid's.

#ifndef Q_MOC_RUN
#include "Velmora/controls/look/ControlPalette.h"
#include "core/dates/MonthGrid.h"
#endif

#include <QWidget>

#include <array>
#include <functional>
#include <optional>

class QLabel;

namespace velmora {

class DatePickerButton;

class DateCalendarView final : public QWidget {
  Q_OBJECT
public:
  // `now` reads the clock (today's mark, where the keyboard starts).
  explicit DateCalendarView(std::function<Timestamp()> now, QWidget* parent = nullptr);

  // Shows the month holding `month` in `calendar` (rows starting on the
  // locale's first weekday) with `selected` chosen, enabled or not.
  void configure(const DateCalendar& calendar, Timestamp month, std::optional<Timestamp> selected, bool enabled);
  void setAllowedDates(std::optional<AllowedDates> allowed);

  void moveFocus(int days);
  void shiftMonth(int months);
  void previousMonth() { shiftMonth(-1); }
  void nextMonth() { shiftMonth(1); }
  void choose(int index);

  std::function<void(Timestamp)> onSelect;
  std::function<void(Timestamp)> onBrowse;
  std::function<void()> onEntryChanged;

  int weekCount() const { return grid_.weekCount; }
  const MonthGrid& grid() const { return grid_; }
  Timestamp displayedMonth() const { return displayedMonth_; }
  std::optional<Timestamp> selected() const { return selected_; }
  std::optional<Timestamp> focused() const { return focused_; }
  QLabel* monthLabel() const { return month_; }
  DatePickerButton* previousButton() const { return previous_; }
  DatePickerButton* nextButton() const { return next_; }
  const std::array<QLabel*, 7>& weekdayLabels() const { return weekdays_; }
  const std::array<DatePickerButton*, 42>& dayButtons() const { return days_; }
  // The shown day button holding the keyboard entry, if any.
  DatePickerButton* keyboardDay() const;

  void setAppearance(Appearance appearance);

  QSize sizeHint() const override { return {288, 52 + 32 * grid_.weekCount}; }
  QSize minimumSizeHint() const override { return sizeHint(); }

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  void refresh();
  void place();

  std::function<Timestamp()> now_;
  QLabel* month_ = nullptr;
  DatePickerButton* previous_ = nullptr;
  DatePickerButton* next_ = nullptr;
  std::array<QLabel*, 7> weekdays_{};
  std::array<DatePickerButton*, 42> days_{};
  DateCalendar calendar_;
  int firstWeekday_ = 1;
  MonthGrid grid_;
  Timestamp displayedMonth_;
  std::optional<Timestamp> selected_;
  std::optional<Timestamp> focused_;
  bool enabled_ = true;
  std::optional<AllowedDates> allowed_;
  // The month and calendar the words were last written for.
  std::optional<Timestamp> labelledMonth_;
  DateCalendar labelledCalendar_;
  Appearance appearance_ = Appearance::light;
};

} // namespace velmora
