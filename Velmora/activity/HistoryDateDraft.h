#pragma once
// The state of the history's jump-to-date picker, without widgets: the typed
// text, the month the calendar shows, the days that may be chosen (never
// after today, never more than one calendar year back, whatever the caller
// asks) and the sentence that guides the user while the text names no
// usable day. `now` is fixed when the picker opens: a picker left open over
// midnight keeps the day it opened on as today.

#include "core/activity/DayCalendar.h"
#include "core/dates/MonthGrid.h"

#include <QLocale>
#include <QString>

#include <optional>

namespace velmora {

struct HistoryDateDraft {
  DayCalendar calendar;
  QLocale locale;
  Timestamp now;
  AllowedDates range;
  Timestamp month;
  QString query;

  HistoryDateDraft(Timestamp selected, std::optional<AllowedDates> range, Timestamp now, DayCalendar calendar,
                   QLocale locale = QLocale());

  // The day the text names, when it may be chosen.
  std::optional<Timestamp> candidate() const;
  // Why there is no candidate.
  QString message() const;
  // A day as the picker writes it ("Dec 12, 2026").
  QString dayText(Timestamp day) const;

private:
  std::optional<Timestamp> parsedDay() const;
};

} // namespace velmora
