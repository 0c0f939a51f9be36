#pragma once
// Times the activity tests share: one test folder compiles as one unit, so a
// constant defined in each file would be defined twice.
#include "core/activity/DayCalendar.h"

#include <QTimeZone>

namespace velmora::test_support {

inline constexpr double kDay = 86400;
inline const DayCalendar kUtc{QTimeZone::utc()};

} // namespace velmora::test_support
