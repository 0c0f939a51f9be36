/*
 * Works out what a group says and whether a search finds it. The summary is first reduced from the
 * group's events to a few codes and a count, and only then written as text, so groups with equal
 * codes can share one string. The matcher folds the query once and remembers its answers for texts
 * it has seen, as the same titles recur across events. The functions that take a span expect its
 * events oldest first.
 */
#include "core/activity/TimelineGroupTexts.h"

#include "core/foundation/TextFolding.h"

#include <algorithm>
#include <charconv>

namespace velmora::timeline {

namespace {

// Stores pointers, not copies, so the ids must outlive the list; here they belong to the events.
// The search is linear.
void addDistinct(std::vector<const QString*>& ids, const QString& id) {
  if (std::ranges::none_of(ids, [&](const QString* seen) { return *seen == id; })) ids.push_back(&id);
}

} // namespace

QueryMatcher::QueryMatcher(const QString& query)
    : needle_(foldedForSearch(query)), partwise_(!needle_.contains(u'\n')) {
  // Each kind's title is tested once here, so matching an event's kind later needs no folding. A
  // query with a line break can match across two texts, which is why it rules out searching part
  // by part.
  for (ActivityKind kind : allCases<ActivityKind>())
    kindMatches_[static_cast<std::size_t>(kind)] =
        !needle_.isEmpty() && foldedForSearch(displayTitle(kind)).contains(needle_);
}

bool QueryMatcher::matches(const QString& text) {
  // A query that folds to nothing matches nothing, and neither does an empty text.
  if (needle_.isEmpty() || text.isEmpty()) return false;
  auto [found, added] = seen_.try_emplace(text, false);
  if (added) found->second = foldedForSearch(text).contains(needle_);
  return found->second;
}

// The line break between parts lets a query such as "a", line break, "b" match where one part ends
// in "a" and the next starts with "b".
bool QueryMatcher::matchesJoined(const QStringList& parts) const {
  return !needle_.isEmpty() && foldedForSearch(parts.join(u'\n')).contains(needle_);
}

QString Summary::text() const {
  static const QString separator = QStringLiteral(" \u00B7 ");
  QString summary;
  const auto add = [&](const QString& part) {
    if (!summary.isEmpty()) summary += separator;
    summary += part;
  };
  // The order of these lines is the order in the text: a created thought with two completed tasks
  // and a later undo reads "Created · 2 tasks completed · Later undone".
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
    // Only a latest reversal of kind undone cancels a change; after a redo the change counts
    // again.
    const bool undone = latest && latest->kind == ActivityKind::undone;
    // Undone on its own day, it no longer counts; reversals never count.
    const bool counts = undone ? !(days.day(latest->time) == group.day) : !candidate->isReversal;
    if (!counts) continue;
    // An undone change gets this far only when the undo fell on another day.
    summary.laterUndone = summary.laterUndone || undone;
    const ActivityKind kind = candidate->kind;
    if (kind == ActivityKind::opened) anyOpened = true;
    // An event with a task never becomes a writing change, so creating a task gives "Task
    // activity" and not "Created".
    if (candidate->hasTask) {
      anyTask = true;
      // Distinct ids are kept, so completing the same task twice counts as one task.
      if (kind == ActivityKind::completed) addDistinct(completed, *candidate->event->taskID);
      if (kind == ActivityKind::reopened) addDistinct(reopened, *candidate->event->taskID);
    } else if (kind != ActivityKind::opened) {
      // Events come oldest first, so the last assignment leaves the newest change.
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
  // One counted reopening is enough to drop the number: three tasks completed and one reopened
  // give "Task activity".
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
      // Searching from the end finds the newest reversal.
      const auto reversal = std::ranges::find_if(events.rbegin(), events.rend(),
                                                 [](const Candidate* candidate) { return candidate->isReversal; });
      // With no reversal in the group, all its events were undone on their own day, as when the
      // scope leaves out the undo itself, so "undone" is the right answer there too.
      summary.otherwise = reversal != events.rend() && (*reversal)->kind == ActivityKind::redone
                              ? Summary::Otherwise::redone
                              : Summary::Otherwise::undone;
    }
  }
  return summary;
}

const QString& WorkspaceTitles::of(const QString& id) {
  // A workspace the library does not hold is remembered as an empty title, so it is not looked up
  // again.
  auto [found, added] = titles_.try_emplace(id);
  if (added)
    if (const Workspace* workspace = library_.workspaces.find(id)) found->second = workspace->title;
  return found->second;
}

QString contextOf(std::span<const Candidate* const> events, const ActivityTarget& target, WorkspaceTitles& workspaces) {
  switch (target.kind) {
  case ActivityTarget::Kind::thought: {
    // The newest event decides the workspace, since a thought's events may name different ones.
    // The span must not be empty.
    const ActivityEvent& newest = *events.back()->event;
    return newest.workspaceID ? workspaces.of(*newest.workspaceID) : QString();
  }
  case ActivityTarget::Kind::task: return QStringLiteral("Standalone task");
  case ActivityTarget::Kind::workspace: return QStringLiteral("Workspace");
  case ActivityTarget::Kind::imported: {
    // A set counts a thought once even when several events list it: members A, B and B, C give "3
    // thoughts imported".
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
  // A query without a line break cannot span two texts, so each is tested alone and the first hit
  // ends the search.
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
  // A missing title still takes its place as an empty part, and the order of the parts decides
  // which neighbours a query can span.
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

QString dayKeyPart(Timestamp dayStart) {
  // Fixed notation has no exponent, so large values get long; the largest double has 309 digits
  // before the point and still fits.
  std::array<char, 400> digits{};
  const auto written =
      std::to_chars(digits.data(), digits.data() + digits.size(), dayStart.unixSeconds(), std::chars_format::fixed);
  QString part = QString::fromLatin1(digits.data(), written.ptr - digits.data());
  // A whole number is written without a point, so 86400 becomes "86400.0" here.
  if (!part.contains(u'.')) part += QStringLiteral(".0");
  part += u'/';
  return part;
}

} // namespace velmora::timeline
