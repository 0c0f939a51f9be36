#pragma once
// What "current" means for dates: the clock, the current time zone and the
// current locale, in one value handed to whoever reads a day or writes a
// label, so tests pin all three instead of inheriting the machine's.
//
// A `DateCalendar` is the calendar that reads days and times: a zone that is
// known to exist (an unknown id has already become the current zone) and the
// locale whose calendar and words are used.

#include "core/foundation/Timestamp.h"

#include <QLocale>
#include <QString>

namespace velmora {

struct DateCalendar {
  QString zoneID;
  QLocale locale;
};

struct DateEnvironment {
  const Clock* clock = nullptr;
  // The current zone's database id; empty or unknown means the process's.
  QString zoneID;
  QLocale locale;

  Timestamp now() const { return clock ? clock->now() : Timestamp{}; }

  // The calendar in the zone named by id, or in the current zone when the id
  // names none.
  DateCalendar calendar(const QString& zoneID) const;
  DateCalendar currentCalendar() const { return calendar(zoneID); }
};

// Whether the zone database knows this id.
bool isKnownZone(const QString& zoneID);

} // namespace velmora
