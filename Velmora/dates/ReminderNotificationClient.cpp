#include "Velmora/dates/ReminderNotificationClient.h"

#include <cmath>

namespace velmora {

ReminderRequest ReminderRequest::forReminder(const ScheduledReminder& reminder) {
  // The trigger matches calendar fields down to the second: the fraction
  // falls away.
  const auto seconds = static_cast<std::int64_t>(std::floor(reminder.mention.date.unixSeconds()));
  return {reminder.id(), reminder.title, reminder.body, reminder.blockID, reminder.thoughtID, seconds};
}

bool ReminderRequest::announcesSame(const ReminderRequest& wanted) const {
  return title == wanted.title && body == wanted.body && blockID && blockID == wanted.blockID &&
         triggerSeconds == wanted.triggerSeconds;
}

} // namespace velmora
