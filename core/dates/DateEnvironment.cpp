/*
 * Chooses a calendar's zone: the named id, else the environment's, else an empty id.
 */
#include "core/dates/DateEnvironment.h"

#include "core/dates/DateFormats.h"

namespace velmora {

DateCalendar DateEnvironment::calendar(const QString& id) const {
  if (isKnownZone(id)) return {id, locale};
  return {isKnownZone(zoneID) ? zoneID : QString(), locale};
}

} // namespace velmora
