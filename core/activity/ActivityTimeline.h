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

#include "core/activity/ActivityEventList.h"
#include "core/activity/ActivityKind.h"
#include "core/activity/ActivityLedger.h"
#include "core/activity/DayCalendar.h"
#include "core/model/Collection.h"
#include "core/model/ContentRef.h"

#include <QSet>
#include <QString>

#include <optional>
#include <vector>

namespace velmora {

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
