#pragma once
// Task days read through the dates' environment: which day a moment falls
// on in a calendar, and the instant a day stands for there (noon, or the
// zone's next existing time when noon is skipped).

#include "core/dates/DateEnvironment.h"
#include "core/foundation/Timestamp.h"
#include "core/tasks/TaskDay.h"

#include <QTimeZone>

#include <optional>

namespace velmora {

TaskDay taskDay(Timestamp moment, const DateCalendar& calendar);
// Today in the environment's current zone.
TaskDay today(const DateEnvironment& environment);
// Noon of the day in the calendar; none for fields that form no date.
std::optional<Timestamp> noon(const TaskDay& day, const DateCalendar& calendar);
// The day `days` calendar days after `day`.
TaskDay addingDays(const TaskDay& day, int days);
// The zone a calendar reads in (the process's for an empty id).
QTimeZone timeZone(const DateCalendar& calendar);

} // namespace velmora
