/*
 * Sets up lists read through pointers alone, whose storage is held in source_ or owned_, and
 * compares them.
 */
#include "core/activity/ActivityEventList.h"

#include <algorithm>

namespace velmora {

ActivityEventList::ActivityEventList(ActivityLedger::Events source, std::vector<const ActivityEvent*> events)
    : source_(std::move(source)), events_(std::move(events)) {}

ActivityEventList::ActivityEventList(std::vector<ActivityEvent> events)
    : owned_(std::make_shared<const std::vector<ActivityEvent>>(std::move(events))) {
  // The shared vector is const, so these addresses stay good, also in copies of the list.
  events_.reserve(owned_->size());
  for (const ActivityEvent& event : *owned_) events_.push_back(&event);
}

bool operator==(const ActivityEventList& a, const ActivityEventList& b) {
  // The same address settles equality without comparing fields.
  return std::ranges::equal(a.events_, b.events_,
                            [](const ActivityEvent* x, const ActivityEvent* y) { return x == y || *x == *y; });
}

} // namespace velmora
