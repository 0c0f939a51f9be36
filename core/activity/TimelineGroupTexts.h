#pragma once
// The texts of a timeline group (not part of the timeline's interface): its
// summary, the line that places it, its key, and whether a search finds it.

#include "core/activity/ActivityKind.h"
#include "core/activity/TimelineCandidates.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <span>
#include <unordered_map>

namespace velmora::timeline {

// Whether texts contain the query, ignoring case and diacritics. The texts
// are joined by line feeds; a query without one can only match inside one
// of them, so they are tested (and remembered) one by one.
class QueryMatcher {
public:
  explicit QueryMatcher(const QString& query);

  bool partwise() const { return partwise_; }
  bool matches(const QString& text);
  bool matchesKind(ActivityKind kind) const { return kindMatches_[static_cast<std::size_t>(kind)]; }
  bool matchesJoined(const QStringList& parts) const;

private:
  QString needle_;
  bool partwise_;
  std::array<bool, allCases<ActivityKind>().size()> kindMatches_{};
  std::unordered_map<QString, bool, TextHash> seen_;
};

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

  QString text() const;
};

// The summary of a group's events (a change undone on its own day no longer
// counts; reversals never do).
Summary summaryOf(const Building& group, std::span<const Candidate* const> events, DayMemo& days);

// The current titles of the workspaces events name, each looked up once.
class WorkspaceTitles {
public:
  explicit WorkspaceTitles(const Collection& library) : library_(library) {}
  const QString& of(const QString& id);

private:
  const Collection& library_;
  std::unordered_map<QString, QString, TextHash> titles_;
};

// The line that places the group's target.
QString contextOf(std::span<const Candidate* const> events, const ActivityTarget& target, WorkspaceTitles& workspaces);

// Whether the group's own texts contain the query.
bool textMatches(const QString& title, const QString& context, const QString& summary,
                 std::span<const Candidate* const> events, QueryMatcher& query);

// Whether the writing search found the target (a thought or a standalone task).
bool currentMatch(const ActivityTarget& target, const QSet<ContentRef>& matches);

// The key's day part: shortest round-trip digits in fixed notation, never an
// exponent, always with a fraction.
QString dayKeyPart(Timestamp dayStart);

} // namespace velmora::timeline
