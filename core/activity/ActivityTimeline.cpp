#include "core/activity/ActivityTimeline.h"

#include "core/activity/AddressOrder.h"
#include "core/activity/IdHash.h"
#include "core/foundation/PersistentHash.h"
#include "core/foundation/TextFolding.h"
#include "core/foundation/TextTrim.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <span>
#include <unordered_map>
#include <utility>

namespace velmora {

namespace {

// Per-event look-ups in maps of this call only use the ledger's id hash.
using TextHash = ActivityIdHash;
struct TargetHash {
  std::size_t operator()(const ActivityTarget& target) const noexcept {
    return hashing::step(activityIdHash(target.rawID), static_cast<std::uint64_t>(target.kind));
  }
};

// Day ranges already asked for, sorted by start: events come in time order,
// so nearly every look-up is answered by the last range.
class DayMemo {
public:
  explicit DayMemo(const DayCalendar& calendar) : calendar_(calendar) {}

  DayRange day(Timestamp t) {
    if (last_ < ranges_.size() && ranges_[last_].contains(t)) return ranges_[last_];
    auto after = std::ranges::upper_bound(ranges_, t, {}, &DayRange::start);
    if (after != ranges_.begin() && std::prev(after)->contains(t)) {
      last_ = static_cast<std::size_t>(std::prev(after) - ranges_.begin());
      return ranges_[last_];
    }
    const DayRange range = calendar_.dayContaining(t);
    last_ = static_cast<std::size_t>(ranges_.insert(after, range) - ranges_.begin());
    return range;
  }

private:
  const DayCalendar& calendar_;
  std::vector<DayRange> ranges_;
  std::size_t last_ = 0;
};

// One distinct target of the ledger, with what the library says about it.
struct TargetSlot {
  ActivityTarget target;
  bool exists = false;
  std::optional<QString> title;
  std::optional<QString> id;
  // The group of the day being grouped, while `day` is that day's number.
  std::int64_t day = -1;
  std::size_t group = 0;
};

struct Candidate {
  double time;
  const ActivityEvent* event;
  std::size_t target;
  // Read while the event is at hand, so later steps rarely go back to it.
  std::uint64_t operation;  // the hash of its operation id
  ActivityKind kind;
  bool hasTask;
  bool isReversal;
  bool inScope;
  // The latest reversal of the event's operation, if any.
  const ActivityEvent* reversal = nullptr;
};

// A group while it is built: its events are candidates[first ... first +
// count) of the candidates in group order.
struct Building {
  DayRange day;
  std::size_t target;
  std::size_t first = 0;
  std::size_t count = 0;
};

// Candidates: events of the ledger's generation about what the library
// holds. Distinct targets and task ids are looked up in the library once.
class CandidateFilter {
public:
  CandidateFilter(const ActivityLedger& ledger, const Collection& library) : ledger_(ledger), library_(library) {}

  // The target slot of a candidate; none for an event that is not one.
  std::optional<std::size_t> slotOf(const ActivityEvent& event) {
    if (event.generation != ledger_.policy.generation) return std::nullopt;
    auto [slot, added] = slots_.try_emplace(event.target, targets.size());
    if (added) targets.push_back(TargetSlot{event.target, event.target.exists(library_)});
    if (!targets[slot->second].exists) return std::nullopt;
    if (event.taskID) {
      auto [held, asked] = tasks_.try_emplace(*event.taskID, false);
      if (asked) held->second = library_.blocks.contains(*event.taskID);
      if (!held->second) return std::nullopt;
    }
    return slot->second;
  }

  std::vector<TargetSlot> targets;

private:
  const ActivityLedger& ledger_;
  const Collection& library_;
  std::unordered_map<ActivityTarget, std::size_t, TargetHash> slots_;
  std::unordered_map<QString, bool, TextHash> tasks_;
};

// Whether texts contain the query, ignoring case and diacritics. The texts
// are joined by line feeds; a query without one can only match inside one
// of them, so they are tested (and remembered) one by one.
class QueryMatcher {
public:
  explicit QueryMatcher(const QString& query) : needle_(foldedForSearch(query)), partwise_(!needle_.contains(u'\n')) {
    for (ActivityKind kind : allCases<ActivityKind>())
      kindMatches_[static_cast<std::size_t>(kind)] =
          !needle_.isEmpty() && foldedForSearch(displayTitle(kind)).contains(needle_);
  }

  bool partwise() const { return partwise_; }
  bool matches(const QString& text) {
    if (needle_.isEmpty() || text.isEmpty()) return false;
    auto [found, added] = seen_.try_emplace(text, false);
    if (added) found->second = foldedForSearch(text).contains(needle_);
    return found->second;
  }
  bool matchesKind(ActivityKind kind) const { return kindMatches_[static_cast<std::size_t>(kind)]; }
  bool matchesJoined(const QStringList& parts) const {
    return !needle_.isEmpty() && foldedForSearch(parts.join(u'\n')).contains(needle_);
  }

private:
  QString needle_;
  bool partwise_;
  std::array<bool, allCases<ActivityKind>().size()> kindMatches_{};
  std::unordered_map<QString, bool, TextHash> seen_;
};

bool earlier(const ActivityEvent* a, const ActivityEvent* b) {
  if (a->time != b->time) return a->time < b->time;
  return a->id < b->id;
}



void addDistinct(std::vector<const QString*>& ids, const QString& id) {
  if (std::ranges::none_of(ids, [&](const QString* seen) { return *seen == id; })) ids.push_back(&id);
}

// What a group's summary says, as a few small numbers: groups with equal
// summaries share one text.
struct Summary {
  enum class Writing : std::uint8_t { none, created, latest };
  enum class Tasks : std::uint8_t { none, completed, activity };
  enum class Otherwise : std::uint8_t { none, opened, redone, undone };
  Writing writing = Writing::none;
  ActivityKind latest = ActivityKind::edited;
  Tasks tasks = Tasks::none;
  std::uint32_t completed = 0;
  Otherwise otherwise = Otherwise::none;
  bool laterUndone = false;

  std::uint64_t code() const {
    return static_cast<std::uint64_t>(writing) | static_cast<std::uint64_t>(latest) << 2 |
           static_cast<std::uint64_t>(tasks) << 6 | static_cast<std::uint64_t>(otherwise) << 8 |
           static_cast<std::uint64_t>(laterUndone) << 10 | static_cast<std::uint64_t>(completed) << 11;
  }

  QString text() const {
    static const QString separator = QStringLiteral(" \u00B7 ");
    QString summary;
    const auto add = [&](const QString& part) {
      if (!summary.isEmpty()) summary += separator;
      summary += part;
    };
    if (writing == Writing::created) add(QStringLiteral("Created"));
    if (writing == Writing::latest) add(displayTitle(latest));
    if (tasks == Tasks::completed)
      add(QString::number(completed) +
          (completed == 1 ? QStringLiteral(" task completed") : QStringLiteral(" tasks completed")));
    if (tasks == Tasks::activity) add(QStringLiteral("Task activity"));
    if (otherwise == Otherwise::opened) add(QStringLiteral("Opened"));
    if (otherwise == Otherwise::redone) add(QStringLiteral("Changes redone"));
    if (otherwise == Otherwise::undone) add(QStringLiteral("Changes undone"));
    if (laterUndone) add(QStringLiteral("Later undone"));
    return summary;
  }
};

Summary summaryOf(const Building& group, std::span<const Candidate* const> events, DayMemo& days) {
  Summary summary;
  const Candidate* newestWriting = nullptr;
  bool created = false;
  bool anyTask = false;
  bool anyOpened = false;
  std::vector<const QString*> completed;
  std::vector<const QString*> reopened;
  for (const Candidate* candidate : events) {
    const ActivityEvent* latest = candidate->reversal;
    const bool undone = latest && latest->kind == ActivityKind::undone;
    // Undone on its own day, it no longer counts; reversals never count.
    const bool counts = undone ? !(days.day(latest->time) == group.day) : !candidate->isReversal;
    if (!counts) continue;
    summary.laterUndone = summary.laterUndone || undone;
    const ActivityKind kind = candidate->kind;
    if (kind == ActivityKind::opened) anyOpened = true;
    if (candidate->hasTask) {
      anyTask = true;
      if (kind == ActivityKind::completed) addDistinct(completed, *candidate->event->taskID);
      if (kind == ActivityKind::reopened) addDistinct(reopened, *candidate->event->taskID);
    } else if (kind != ActivityKind::opened) {
      newestWriting = candidate;
      created = created || kind == ActivityKind::created;
    }
  }
  if (created) {
    summary.writing = Summary::Writing::created;
  } else if (newestWriting) {
    summary.writing = Summary::Writing::latest;
    summary.latest = newestWriting->kind;
  }
  if (!completed.empty() && reopened.empty()) {
    summary.tasks = Summary::Tasks::completed;
    summary.completed = static_cast<std::uint32_t>(completed.size());
  } else if (anyTask) {
    summary.tasks = Summary::Tasks::activity;
  }
  if (summary.writing == Summary::Writing::none && summary.tasks == Summary::Tasks::none) {
    if (anyOpened) {
      summary.otherwise = Summary::Otherwise::opened;
    } else {
      const auto reversal = std::ranges::find_if(events.rbegin(), events.rend(), [](const Candidate* candidate) {
        return candidate->isReversal;
      });
      summary.otherwise = reversal != events.rend() && (*reversal)->kind == ActivityKind::redone
                              ? Summary::Otherwise::redone
                              : Summary::Otherwise::undone;
    }
  }
  return summary;
}

// The current titles of the workspaces events name, each looked up once.
class WorkspaceTitles {
public:
  explicit WorkspaceTitles(const Collection& library) : library_(library) {}
  const QString& of(const QString& id) {
    auto [found, added] = titles_.try_emplace(id);
    if (added)
      if (const Workspace* workspace = library_.workspaces.find(id)) found->second = workspace->title;
    return found->second;
  }

private:
  const Collection& library_;
  std::unordered_map<QString, QString, TextHash> titles_;
};

QString contextOf(std::span<const Candidate* const> events, const ActivityTarget& target, WorkspaceTitles& workspaces) {
  switch (target.kind) {
  case ActivityTarget::Kind::thought: {
    const ActivityEvent& newest = *events.back()->event;
    return newest.workspaceID ? workspaces.of(*newest.workspaceID) : QString();
  }
  case ActivityTarget::Kind::task: return QStringLiteral("Standalone task");
  case ActivityTarget::Kind::workspace: return QStringLiteral("Workspace");
  case ActivityTarget::Kind::imported: {
    QSet<QString> members;
    for (const Candidate* candidate : events)
      if (const auto& list = candidate->event->members) members.unite(QSet<QString>(list->begin(), list->end()));
    return QString::number(members.size()) + QStringLiteral(" thoughts imported");
  }
  }
  return {};
}

bool textMatches(const QString& title, const QString& context, const QString& summary,
                 std::span<const Candidate* const> events, QueryMatcher& query) {
  if (query.partwise()) {
    if (query.matches(title) || query.matches(context) || query.matches(summary)) return true;
    for (const Candidate* candidate : events) {
      if (query.matchesKind(candidate->kind)) return true;
      const ActivityEvent* event = candidate->event;
      if (query.matches(event->title)) return true;
      if ((event->previousTitle && query.matches(*event->previousTitle)) ||
          (event->taskTitle && query.matches(*event->taskTitle)) ||
          (event->workspaceTitle && query.matches(*event->workspaceTitle)))
        return true;
    }
    return false;
  }
  const QString empty;
  QStringList parts{title, context, summary};
  for (const Candidate* candidate : events)
    parts << candidate->event->title << candidate->event->previousTitle.value_or(empty)
          << candidate->event->taskTitle.value_or(empty) << candidate->event->workspaceTitle.value_or(empty)
          << displayTitle(candidate->event->kind);
  return query.matchesJoined(parts);
}

bool currentMatch(const ActivityTarget& target, const QSet<ContentRef>& matches) {
  switch (target.kind) {
  case ActivityTarget::Kind::thought: return matches.contains(ContentRef::thought(target.rawID));
  case ActivityTarget::Kind::task: return matches.contains(ContentRef::block(target.rawID));
  case ActivityTarget::Kind::workspace:
  case ActivityTarget::Kind::imported: return false;
  }
  return false;
}

// The key's day part: shortest round-trip digits in fixed notation, never an
// exponent, always with a fraction.
QString dayKeyPart(Timestamp dayStart) {
  std::array<char, 400> digits{};
  const auto written = std::to_chars(digits.data(), digits.data() + digits.size(), dayStart.unixSeconds(),
                                     std::chars_format::fixed);
  QString part = QString::fromLatin1(digits.data(), written.ptr - digits.data());
  if (!part.contains(u'.')) part += QStringLiteral(".0");
  part += u'/';
  return part;
}

} // namespace

ActivityEventList::ActivityEventList(ActivityLedger::Events source, std::vector<const ActivityEvent*> events)
    : source_(std::move(source)), events_(std::move(events)) {}

ActivityEventList::ActivityEventList(std::vector<ActivityEvent> events)
    : owned_(std::make_shared<const std::vector<ActivityEvent>>(std::move(events))) {
  events_.reserve(owned_->size());
  for (const ActivityEvent& event : *owned_) events_.push_back(&event);
}

bool operator==(const ActivityEventList& a, const ActivityEventList& b) {
  return std::ranges::equal(a.events_, b.events_,
                            [](const ActivityEvent* x, const ActivityEvent* y) { return x == y || *x == *y; });
}

Timestamp ActivityGroup::latest() const {
  if (events.empty()) return day;
  Timestamp newest = events.front().time;
  for (const ActivityEvent& event : events) newest = std::max(newest, event.time);
  return newest;
}

QString activityGroupKey(Timestamp dayStart, const ActivityTarget& target) { return dayKeyPart(dayStart) + target.id(); }

std::vector<ActivityGroup> activityGroups(const ActivityLedger& ledger, const Collection& library,
                                          const DayCalendar& calendar, const QString& query, ActivityScope scope,
                                          const QSet<ContentRef>& currentMatches) {
  // One pass over the ledger reads what every later step needs of an event;
  // a year of events is far larger than the caches, so each is read once.
  // The events are gathered first (that walks only the trie) and then read
  // in one pass.
  std::vector<const ActivityEvent*> all;
  all.reserve(static_cast<std::size_t>(ledger.events.size()));
  for (const auto& [id, event] : ledger.events) all.push_back(&event);
  sortByAddress(all);
  CandidateFilter filter(ledger, library);
  std::vector<Candidate> candidates;
  candidates.reserve(all.size());
  std::vector<std::size_t> reversals;
  for (std::size_t i = 0; i < all.size(); ++i) {
    const ActivityEvent& event = *all[i];
    const std::optional<std::size_t> slot = filter.slotOf(event);
    if (!slot) continue;
    if (event.reverses) reversals.push_back(candidates.size());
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
  std::unordered_map<std::uint64_t, std::vector<const ActivityEvent*>> latestReversal;
  for (std::size_t index : reversals) {
    const ActivityEvent* event = candidates[index].event;
    std::vector<const ActivityEvent*>& sameHash = latestReversal[activityIdHash(*event->reverses)];
    const auto stored = std::ranges::find_if(sameHash, [&](const ActivityEvent* e) { return *e->reverses == *event->reverses; });
    if (stored == sameHash.end()) {
      sameHash.push_back(event);
      continue;
    }
    if ((*stored)->deviceID == event->deviceID && (*stored)->sequence && event->sequence &&
        *event->sequence < *(*stored)->sequence)
      continue;
    *stored = event;
  }
  if (!latestReversal.empty()) {
    for (Candidate& candidate : candidates) {
      const auto found = latestReversal.find(candidate.operation);
      if (found == latestReversal.end()) continue;
      for (const ActivityEvent* reversal : found->second)
        if (*reversal->reverses == candidate.event->operationID) candidate.reversal = reversal;
    }
  }

  // Time order, by a small key array.
  struct Key {
    double time;
    std::uint32_t index;
  };
  std::vector<Key> order;
  order.reserve(candidates.size());
  for (std::size_t i = 0; i < candidates.size(); ++i)
    if (candidates[i].inScope) order.push_back(Key{candidates[i].time, static_cast<std::uint32_t>(i)});
  std::ranges::sort(order, [&](const Key& a, const Key& b) {
    if (a.time != b.time) return a.time < b.time;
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
    if (!currentDay || !currentDay->contains(Timestamp{candidate.time})) {
      currentDay = days.day(Timestamp{candidate.time});
      ++dayNumber;
    }
    const DayRange day = *currentDay;
    TargetSlot& slot = targets[candidate.target];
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
  for (Building& group : building) {
    group.first = next;
    next += group.count;
  }
  std::vector<const Candidate*> grouped(order.size());
  {
    std::vector<std::size_t> filled(building.size(), 0);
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
  std::vector<double> latestOf;  // parallel to groups
  latestOf.reserve(building.size());
  std::optional<Timestamp> keyDay;
  QString keyPart;
  for (const Building& group : building) {
    const std::span<const Candidate* const> events(grouped.data() + group.first, group.count);
    TargetSlot& slot = targets[group.target];
    if (!slot.title) slot.title = slot.target.title(library);
    QString context = contextOf(events, slot.target, workspaceTitles);
    const Summary said = summaryOf(group, events, days);
    auto [text, fresh] = summaries.try_emplace(said.code());
    if (fresh) text->second = said.text();
    QString summary = text->second;
    bool writingOnly = false;
    if (search) {
      const bool text = textMatches(*slot.title, context, summary, events, *search);
      const bool writing = currentMatch(slot.target, currentMatches);
      if (!text && !writing) continue;
      writingOnly = writing && !text;
    }
    if (keyDay != group.day.start) {
      keyDay = group.day.start;
      keyPart = dayKeyPart(group.day.start);
    }
    if (!slot.id) slot.id = slot.target.id();
    std::vector<const ActivityEvent*> list;
    list.reserve(events.size());
    for (const Candidate* candidate : events) list.push_back(candidate->event);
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
  for (const Key& key : newest) result.push_back(std::move(groups[key.index]));
  return result;
}

} // namespace velmora
