#pragma once
// The system's current time zone, asked afresh each time so a change of zone
// while the program runs applies to the next event.

#include "core/activity/DayCalendar.h"

namespace velmora {

class SystemZone final : public ZoneSource {
public:
  QTimeZone current() const override { return QTimeZone::systemTimeZone(); }
};

} // namespace velmora
