#pragma once
// The history timeline: the ledger's events grouped by calendar day and by
// what they are about, newest first, each group with the thing's current
// title, a line that places it, a one-line summary and its events (oldest
// first). A pure function of its inputs, so it may run on any thread.
//
// Only events of the ledger's current generation about things the library
// still holds show (trashed things still do; an event about a task inside a
// thought goes with its task block). Days follow the given calendar, not the
// zone the event was recorded in.
//
// Undo and redo: for each operation the latest reversal wins (on one device
// the higher sequence number, across devices the later time, then the
// greater id). A change undone on its own day no longer counts; undone on a
// later day it counts and its group says "Later undone"; undo and redo
// events never count. Summary parts, joined by " · ": "Created" or the kind
// of the newest counted writing change; "N task(s) completed" when tasks
// were only completed, else "Task activity"; and only when neither applies,
// "Opened" for visits, else "Changes redone" / "Changes undone" after the
// newest reversal in the group.
//
// Search: the query is trimmed; when something is left, a group stays when
// its texts (title, context, summary, and each event's recorded titles and
// kind) contain it, insensitive to case and diacritics, or when the writing
// search found its thought or standalone task (`currentMatches`); a group
// found only that way has currentWritingMatch set. The scope filter applies
// before grouping.

#include "core/activity/ActivityKind.h"
#include "core/activity/ActivityLedger.h"
#include "core/activity/DayCalendar.h"
#include "core/model/Collection.h"
#include "core/model/ContentRef.h"

#include <QSet>
#include <QString>

#include <compare>
#include <cstddef>
#include <iterator>
#include <memory>
#include <optional>
#include <vector>

namespace velmora {

// The events of one group, oldest first. They are read in place from the
// ledger value the timeline was built from, which the list keeps alive: a
// year of events is grouped without being copied. Lists compare by the
// events' values.
class ActivityEventList {
public:
  class const_iterator {
  public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = ActivityEvent;
    using difference_type = std::ptrdiff_t;
    using pointer = const ActivityEvent*;
    using reference = const ActivityEvent&;

    const_iterator() = default;
    explicit const_iterator(const ActivityEvent* const* at) : at_(at) {}
    reference operator*() const { return **at_; }
    pointer operator->() const { return *at_; }
    reference operator[](difference_type n) const { return *at_[n]; }
    const_iterator& operator++() { ++at_; return *this; }
    const_iterator operator++(int) { return const_iterator(at_++); }
    const_iterator& operator--() { --at_; return *this; }
    const_iterator operator--(int) { return const_iterator(at_--); }
    const_iterator& operator+=(difference_type n) { at_ += n; return *this; }
    const_iterator& operator-=(difference_type n) { at_ -= n; return *this; }
    friend const_iterator operator+(const_iterator it, difference_type n) { return it += n; }
    friend const_iterator operator+(difference_type n, const_iterator it) { return it += n; }
    friend const_iterator operator-(const_iterator it, difference_type n) { return it -= n; }
    friend difference_type operator-(const_iterator a, const_iterator b) { return a.at_ - b.at_; }
    friend bool operator==(const_iterator a, const_iterator b) { return a.at_ == b.at_; }
    friend auto operator<=>(const_iterator a, const_iterator b) { return a.at_ <=> b.at_; }

  private:
    const ActivityEvent* const* at_ = nullptr;
  };

  ActivityEventList() = default;
  // `events` point into `source`.
  ActivityEventList(ActivityLedger::Events source, std::vector<const ActivityEvent*> events);
  // A list holding its own copies (groups made by hand).
  explicit ActivityEventList(std::vector<ActivityEvent> events);

  std::size_t size() const { return events_.size(); }
  bool empty() const { return events_.empty(); }
  const ActivityEvent& operator[](std::size_t i) const { return *events_[i]; }
  const ActivityEvent& front() const { return *events_.front(); }
  const ActivityEvent& back() const { return *events_.back(); }
  const_iterator begin() const { return const_iterator(events_.data()); }
  const_iterator end() const { return const_iterator(events_.data() + events_.size()); }

  friend bool operator==(const ActivityEventList& a, const ActivityEventList& b);

private:
  ActivityLedger::Events source_;
  std::shared_ptr<const std::vector<ActivityEvent>> owned_;
  std::vector<const ActivityEvent*> events_;
};

struct ActivityGroup {
  // The day start (seconds since 1970, written with a fraction: "86400.0"),
  // "/", and the target's text id: "86400.0/thought:T".
  QString id;
  Timestamp day;
  ActivityTarget target;
  QString title;
  QString context;
  ActivityEventList events;
  QString summary;
  bool currentWritingMatch = false;
  // Filled in by the history browser's loading.
  std::optional<QString> matchedBlockID;

  // The newest event time; the day when there are no events.
  Timestamp latest() const;

  friend bool operator==(const ActivityGroup&, const ActivityGroup&) = default;
};

// The group key of a day start and a target.
QString activityGroupKey(Timestamp dayStart, const ActivityTarget& target);

std::vector<ActivityGroup> activityGroups(const ActivityLedger& ledger, const Collection& library,
                                          const DayCalendar& calendar, const QString& query, ActivityScope scope,
                                          const QSet<ContentRef>& currentMatches);

} // namespace velmora
