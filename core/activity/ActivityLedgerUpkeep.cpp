/*
 * Changes a ledger in place and decides which events may enter it. Local events pass through
 * appendActivity() to storeOne(), which numbers them and stamps the capture epoch; reversals take
 * the same path. The switches first close the current epoch through retireCaptureEpoch(), and
 * acceptsActivity() later reads what that left in the policy to judge events from other devices.
 * Sequence numbers only rise, even across a clear.
 */
#include "core/activity/ActivityLedgerUpkeep.h"

#include "core/foundation/Identifiers.h"

#include <algorithm>
#include <vector>

namespace velmora {

namespace {

// Returns a reference into the argument or to the constant, so it is good only while that optional
// is left unchanged.
const QString& epochOf(const std::optional<QString>& epoch) {
  return epoch ? *epoch : activityLedger::initialEpoch;
}

// The first event gets number 1. With no epoch set, an event with id "x" is stored under
// "x/initial".
void storeOne(ActivityLedger& ledger, ActivityEvent event) {
  const std::int64_t sequence = ledger.sequence.value_or(0) + 1;
  ledger.sequence = sequence;
  event.sequence = sequence;
  const QString& epoch = epochOf(ledger.policy.captureEpoch);
  event.captureEpoch = epoch;
  event.id += u'/';
  event.id += epoch;
  // Copied out first, because the event that holds the id is moved in the same call.
  const QString key = event.id;
  ledger.events.set(key, std::move(event));
}

// With openOnly just the current epoch is retired; otherwise the epochs still open to other kinds
// are closed along with it, at the numbers found now.
void retireCaptureEpoch(ActivityLedger& ledger, bool openOnly) {
  ActivityPolicy& policy = ledger.policy;
  const QString current = epochOf(policy.captureEpoch);
  std::set<QString> retiring{current};
  if (!openOnly && policy.openOnlyEpochs) retiring.insert(policy.openOnlyEpochs->begin(), policy.openOnlyEpochs->end());

  std::map<QString, std::map<QString, std::int64_t>> highest;
  // Makes an entry even for an epoch without events, so that it is recorded as retired and accepts
  // nothing.
  for (const QString& epoch : retiring) highest[epoch];
  for (const auto& [id, event] : ledger.events) {
    const auto found = highest.find(epochOf(event.captureEpoch));
    if (found == highest.end()) continue;
    // Starts at 0 for a device not met before. Events 3 and 7 of one device leave 7.
    std::int64_t& number = found->second[event.deviceID];
    number = std::max(number, event.sequence.value_or(0));
  }
  if (!policy.retiredEpochs) policy.retiredEpochs.emplace();
  for (auto& [epoch, devices] : highest) (*policy.retiredEpochs)[epoch] = std::move(devices);

  if (openOnly) {
    if (!policy.openOnlyEpochs) policy.openOnlyEpochs.emplace();
    policy.openOnlyEpochs->insert(current);
  } else {
    // These epochs were all retired above with their numbers, so none stays open.
    policy.openOnlyEpochs = std::set<QString>();
  }
  policy.captureEpoch = newIdentifier();
}

} // namespace

ActivityLedger newActivityLedger(Timestamp now, bool enabled) {
  return ActivityLedger{ActivityPolicy::fresh(now, enabled), std::nullopt, {}};
}

void appendActivity(ActivityLedger& ledger, ActivityEvent event) {
  const ActivityPolicy& policy = ledger.policy;
  if (!policy.enabled || event.generation != policy.generation) return;
  if (event.kind == ActivityKind::opened && !policy.includeOpened) return;
  if (!event.members || event.members->size() <= activityLedger::kMembersPerEvent) {
    storeOne(ledger, std::move(event));
    return;
  }
  // Taken out before the loop so that the copies made for the parts do not each carry the whole
  // list. With 2500 members the parts start at 0, 1000 and 2000, the last holds 500, and each gets
  // its own sequence number.
  const std::vector<QString> members = std::move(*event.members);
  for (std::size_t offset = 0; offset < members.size(); offset += activityLedger::kMembersPerEvent) {
    ActivityEvent part = event;
    part.id += QStringLiteral("/part-") + QString::number(offset);
    const auto from = members.begin() + static_cast<std::ptrdiff_t>(offset);
    const auto to = members.begin() +
                    static_cast<std::ptrdiff_t>(std::min(members.size(), offset + activityLedger::kMembersPerEvent));
    part.members = std::vector<QString>(from, to);
    storeOne(ledger, std::move(part));
  }
}

void reverseActivity(ActivityLedger& ledger, const QString& operation, bool redo, const QString& deviceID, Timestamp at,
                     const DayCalendar& calendar, ActivityIndex* index) {
  std::vector<const ActivityEvent*> reversed;
  // The operation is compared again because the index finds events by hash and may return others.
  const auto consider = [&](const ActivityEvent& event) {
    if (event.operationID == operation && !event.reverses) reversed.push_back(&event);
  };
  if (index) {
    index->follow(ledger.events);
    for (const QString& key : index->operationEvents(operation))
      if (const ActivityEvent* event = ledger.events.find(key)) consider(*event);
  } else {
    for (const auto& [id, event] : ledger.events) consider(event);
  }
  if (reversed.empty()) return;
  // The index gives keys in no set order, so sorting makes the titles chosen below the same with
  // or without it. Events without a sequence come first, and equal numbers are settled by id.
  std::ranges::sort(reversed, [](const ActivityEvent* a, const ActivityEvent* b) {
    if (a->sequence != b->sequence) return a->sequence < b->sequence;
    return a->id < b->id;
  });
  // The first title seen for each target, targets in the order first seen.
  std::vector<std::pair<ActivityTarget, QString>> targets;
  // Targets and titles are copied, so the appends below, which change the map, do not rely on
  // pointers into it.
  for (const ActivityEvent* event : reversed)
    if (std::ranges::none_of(targets, [&](const auto& seen) { return seen.first == event->target; }))
      targets.emplace_back(event->target, event->title);

  const QString reversal = newIdentifier();
  const ActivityKind kind = redo ? ActivityKind::redone : ActivityKind::undone;
  // As these go through appendActivity(), nothing is stored while recording is off.
  for (auto& [target, title] : targets)
    appendActivity(ledger, ActivityEvent::make(reversal, ledger.policy.generation, deviceID, target, kind, title, at,
                                               calendar, std::nullopt, std::nullopt, operation));
}

void setActivityRecording(ActivityLedger& ledger, bool on, Timestamp at) {
  ActivityPolicy& policy = ledger.policy;
  // Setting the current value again must not retire an epoch or raise the revision.
  if (policy.enabled == on) return;
  retireCaptureEpoch(ledger, false);
  policy.enabled = on;
  ++policy.revision;
  if (!on) {
    policy.pauses.push_back(ActivityPause{at, std::nullopt});
    return;
  }
  // Searched from the newest back; if no pause is open, none is changed.
  const auto open = std::ranges::find_if(policy.pauses.rbegin(), policy.pauses.rend(),
                                         [](const ActivityPause& pause) { return !pause.end; });
  if (open != policy.pauses.rend()) open->end = at;
}

void setActivityIncludeOpened(ActivityLedger& ledger, bool include) {
  ActivityPolicy& policy = ledger.policy;
  if (policy.includeOpened == include) return;
  retireCaptureEpoch(ledger, true);
  policy.includeOpened = include;
  ++policy.revision;
}

void clearActivityLedger(ActivityLedger& ledger, Timestamp at) {
  ActivityPolicy& policy = ledger.policy;
  policy.generation = newIdentifier();
  policy.captureEpoch = newIdentifier();
  policy.retiredEpochs = ActivityPolicy::RetiredEpochs();
  policy.openOnlyEpochs = std::set<QString>();
  ++policy.revision;
  policy.cleared = at;
  policy.started = at;
  policy.pauses.clear();
  // The old pauses are gone, so a ledger that is switched off starts its new generation with an
  // open one.
  if (!policy.enabled) policy.pauses.push_back(ActivityPause{at, std::nullopt});
  ledger.events = {};
}

bool acceptsActivity(const ActivityLedger& ledger, const ActivityEvent& event) {
  const ActivityPolicy& policy = ledger.policy;
  if (event.generation != policy.generation) return false;
  const QString& epoch = epochOf(event.captureEpoch);
  if (epoch == epochOf(policy.captureEpoch)) return true;
  // An epoch retired by the include-opened switch is in both records. If 7 was noted for a device,
  // its edit numbered 8 passes here, while an opened event numbered 8 falls through to the number
  // check and is refused.
  if (event.kind != ActivityKind::opened && policy.openOnlyEpochs && policy.openOnlyEpochs->contains(epoch))
    return true;
  if (!policy.retiredEpochs) return false;
  const auto retired = policy.retiredEpochs->find(epoch);
  if (retired == policy.retiredEpochs->end()) return false;
  const auto device = retired->second.find(event.deviceID);
  // A device with no event in the epoch at retirement is refused; a missing sequence counts as 0.
  return device != retired->second.end() && device->second >= event.sequence.value_or(0);
}

Timestamp activityRetentionStart(Timestamp now, const DayCalendar& calendar) {
  return calendar.oneYearBefore(now).value_or(now.adding(-activityLedger::kRetentionFallback));
}

void expireActivity(ActivityLedger& ledger, Timestamp now, const DayCalendar& calendar) {
  const Timestamp start = activityRetentionStart(now, calendar);
  std::vector<QString> expired;
  // Ids are gathered first so that the map is not changed while it is being walked.
  for (const auto& [id, event] : ledger.events)
    if (event.time < start) expired.push_back(id);
  for (const QString& id : expired) ledger.events.remove(id);
  // A pause without an end is kept however long ago it began.
  std::erase_if(ledger.policy.pauses, [&](const ActivityPause& pause) { return pause.end && *pause.end < start; });
}

} // namespace velmora
