/*
 * Turns the unordered ledger into day-and-target groups in a few passes over small arrays. Events
 * are first filtered into candidates, which keep a pointer to their event and the slot of their
 * target; the latest reversals are then attached, before the scope drops anything. Candidates in
 * scope are sorted by time, cut into days and laid out group by group in one array, so each group
 * is a span of it. Texts and search work on these spans, and the groups that stay are sorted
 * newest first.
 */
#include "core/activity/ActivityTimeline.h"

#include "core/activity/AddressOrder.h"
#include "core/activity/IdHash.h"
#include "core/activity/TimelineCandidates.h"
#include "core/activity/TimelineGroupTexts.h"
#include "core/foundation/TextTrim.h"

#include <algorithm>
#include <span>
#include <unordered_map>

namespace velmora {

using namespace timeline;

// Scans all the events, so the result does not depend on the order of the list.
Timestamp ActivityGroup::latest() const {
  if (events.empty()) return day;
  Timestamp newest = events.front().time;
  for (const ActivityEvent& event : events) newest = std::max(newest, event.time);
  return newest;
}

QString activityGroupKey(Timestamp dayStart, const ActivityTarget& target) {
  return dayKeyPart(dayStart) + target.id();
}

std::vector<ActivityGroup> activityGroups(const ActivityLedger& ledger, const Collection& library,
                                          const DayCalendar& calendar, const QString& query, ActivityScope scope,
                                          const QSet<ContentRef>& currentMatches) {
  // One pass reads what every later step needs of an event: a year of
  // events is far larger than the caches, so each is read once, in address
  // order (gathering them walks only the trie).
  std::vector<const ActivityEvent*> all;
  all.reserve(static_cast<std::size_t>(ledger.events.size()));
  for (const auto& [id, event] : ledger.events) all.push_back(&event);
  // Address order says nothing about time, so whatever depends on time is sorted again below.
  sortByAddress(all);
  CandidateFilter filter(ledger, library);
  std::vector<Candidate> candidates;
  candidates.reserve(all.size());
  std::vector<std::size_t> reversals;
  for (const ActivityEvent* record : all) {
    const ActivityEvent& event = *record;
    const std::optional<std::size_t> slot = filter.slotOf(event);
    if (!slot) continue;
    // The index is taken before the push, so it is the position this candidate is about to get.
    if (event.reverses) reversals.push_back(candidates.size());
    // An event outside the scope is marked, not dropped, because a reversal that the scope hides
    // must still be able to cancel a change that it shows.
    candidates.push_back(Candidate{event.time.seconds, &event, *slot, activityIdHash(event.operationID), event.kind,
                                   event.taskID.has_value(), event.reverses.has_value(), includes(scope, event.kind)});
  }
  const auto earlierCandidate = [&](std::size_t a, std::size_t b) {
    return earlier(candidates[a].event, candidates[b].event);
  };

  // The latest reversal of each operation among all candidates (before the
  // scope applies): on one device the higher sequence wins, else the later
  // time, then the greater id.
  std::ranges::sort(reversals, earlierCandidate);
  // Keyed by the hash of the reversed operation id. The list under a hash holds one reversal for
  // each distinct id, so ids with the same hash stay apart.
  std::unordered_map<std::uint64_t, std::vector<const ActivityEvent*>> latestReversal;
  for (std::size_t index : reversals) {
    const ActivityEvent* event = candidates[index].event;
    std::vector<const ActivityEvent*>& sameHash = latestReversal[activityIdHash(*event->reverses)];
    const auto stored =
        std::ranges::find_if(sameHash, [&](const ActivityEvent* e) { return *e->reverses == *event->reverses; });
    if (stored == sameHash.end()) {
      sameHash.push_back(event);
      continue;
    }
    // The walk goes from earlier to later, so the newer reversal normally replaces the stored one.
    // Only a lower sequence from the same device is passed over: with sequence 7 stored from
    // 10:00, sequence 5 from 10:05 does not win.
    if ((*stored)->deviceID == event->deviceID && (*stored)->sequence && event->sequence &&
        *event->sequence < *(*stored)->sequence)
      continue;
    *stored = event;
  }
  if (!latestReversal.empty()) {
    for (Candidate& candidate : candidates) {
      const auto found = latestReversal.find(candidate.operation);
      if (found == latestReversal.end()) continue;
      // The hash only narrows the search; the ids are compared whole before a reversal is
      // attached, and at most one in the list can match.
      for (const ActivityEvent* reversal : found->second)
        if (*reversal->reverses == candidate.event->operationID) candidate.reversal = reversal;
    }
  }

  // Time order, by a small key array.
  struct Key {
    // The time is copied here so that a comparison goes to the event only on a tie. The index
    // points into candidates in this sort and into groups in the last one.
    double time;
    std::uint32_t index;
  };
  std::vector<Key> order;
  order.reserve(candidates.size());
  for (std::size_t i = 0; i < candidates.size(); ++i)
    if (candidates[i].inScope) order.push_back(Key{candidates[i].time, static_cast<std::uint32_t>(i)});
  std::ranges::sort(order, [&](const Key& a, const Key& b) {
    if (a.time != b.time) return a.time < b.time;
    // Without this tie-break, events of equal time could come out in an order that depends on
    // where they lie in memory.
    return candidates[a.index].event->id < candidates[b.index].event->id;
  });

  // Groups of a day and a target; days come one after the other.
  std::vector<TargetSlot>& targets = filter.targets;
  DayMemo days(calendar);
  std::vector<Building> building;
  std::vector<std::uint32_t> groupOf(order.size());
  std::int64_t dayNumber = -1;
  std::optional<DayRange> currentDay;
  for (std::size_t i = 0; i < order.size(); ++i) {
    const Candidate& candidate = candidates[order[i].index];
    // Times ascend, so leaving the current range means a later day. Raising the number makes the
    // group remembered in each slot stale, with no need to reset the slots.
    if (!currentDay || !currentDay->contains(Timestamp{candidate.time})) {
      currentDay = days.day(Timestamp{candidate.time});
      ++dayNumber;
    }
    const DayRange day = *currentDay;
    TargetSlot& slot = targets[candidate.target];
    // The target has no group on this day yet. A target seen on days 0 and 1 gets a group on each,
    // because its slot still says 0 when day 1 begins.
    if (slot.day != dayNumber) {
      slot.day = dayNumber;
      slot.group = building.size();
      building.push_back(Building{day, candidate.target});
    }
    groupOf[i] = static_cast<std::uint32_t>(slot.group);
    ++building[slot.group].count;
  }
  // Each group's events together, in time order.
  std::size_t next = 0;
  // Running sums turn the counts into start positions: counts of 2, 3 and 1 give first as 0, 2 and
  // 5.
  for (Building& group : building) {
    group.first = next;
    next += group.count;
  }
  std::vector<const Candidate*> grouped(order.size());
  {
    std::vector<std::size_t> filled(building.size(), 0);
    // Walking the time order and appending to each group keeps every group's own events oldest
    // first, which the summary, the context and the latest time rely on.
    for (std::size_t i = 0; i < order.size(); ++i) {
      const std::uint32_t group = groupOf[i];
      grouped[building[group].first + filled[group]++] = &candidates[order[i].index];
    }
  }

  const QString trimmed = trimmedWhitespace(query);
  std::optional<QueryMatcher> search;
  if (!trimmed.isEmpty()) search.emplace(trimmed);

  std::vector<ActivityGroup> groups;
  groups.reserve(building.size());
  std::unordered_map<std::uint64_t, QString> summaries;
  WorkspaceTitles workspaceTitles(library);
  std::vector<double> latestOf; // parallel to groups
  latestOf.reserve(building.size());
  std::optional<Timestamp> keyDay;
  QString keyPart;
  for (const Building& group : building) {
    const std::span<const Candidate* const> events(grouped.data() + group.first, group.count);
    TargetSlot& slot = targets[group.target];
    // The title is worked out once for a target and kept in its slot, since one target can have
    // groups on many days.
    if (!slot.title) slot.title = slot.target.title(library);
    QString context = contextOf(events, slot.target, workspaceTitles);
    const Summary said = summaryOf(group, events, days);
    // The text is built for the first group with a given code and reused after that, so the code
    // must differ wherever the text would.
    auto [text, fresh] = summaries.try_emplace(said.code());
    if (fresh) text->second = said.text();
    QString summary = text->second;
    bool writingOnly = false;
    if (search) {
      const bool textMatch = textMatches(*slot.title, context, summary, events, *search);
      const bool writing = currentMatch(slot.target, currentMatches);
      if (!textMatch && !writing) continue;
      // A group whose texts match as well is not marked, even when the writing search also found
      // it.
      writingOnly = writing && !textMatch;
    }
    // Groups of one day stand next to each other in building, so the day is formatted once and not
    // for each group.
    if (keyDay != group.day.start) {
      keyDay = group.day.start;
      keyPart = dayKeyPart(group.day.start);
    }
    if (!slot.id) slot.id = slot.target.id();
    std::vector<const ActivityEvent*> list;
    list.reserve(events.size());
    for (const Candidate* candidate : events) list.push_back(candidate->event);
    // The span is in time order and never empty, so its last event has the newest time.
    latestOf.push_back(events.back()->time);
    groups.push_back(ActivityGroup{keyPart + *slot.id, group.day.start, slot.target, *slot.title, std::move(context),
                                   ActivityEventList(ledger.events, std::move(list)), std::move(summary), writingOnly,
                                   std::nullopt});
  }

  // Newest first; equal times by key.
  std::vector<Key> newest;
  newest.reserve(groups.size());
  for (std::size_t i = 0; i < groups.size(); ++i) newest.push_back(Key{latestOf[i], static_cast<std::uint32_t>(i)});
  std::ranges::sort(newest, [&](const Key& a, const Key& b) {
    if (a.time != b.time) return a.time > b.time;
    return groups[a.index].id < groups[b.index].id;
  });
  std::vector<ActivityGroup> result;
  result.reserve(groups.size());
  // Each index occurs once in newest, so no group is moved from twice.
  for (const Key& key : newest) result.push_back(std::move(groups[key.index]));
  return result;
}

} // namespace velmora
