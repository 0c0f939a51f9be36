#pragma once
// What an entry of the history says and whether it can be pressed, decided
// from its group and the library as it is now, without widgets:
// permanently deleted ("Unavailable item", disabled), in the Trash ("In
// Trash · Open Trash to restore"), matching the current writing, or
// ordinary (its summary). Also the lines of its details: the actions kept
// (events of task blocks that are gone are left out), newest first, and the
// thoughts the events name.

#include "core/activity/ActivityTimeline.h"

#include <QString>

#include <optional>
#include <vector>

namespace velmora {

struct Collection;

struct HistoryEntryText {
  bool exists = false;
  QString title;
  // None for a deleted target.
  std::optional<QString> status;
  std::optional<QString> context;
  QString tooltip;
  bool inTrash = false;
};

HistoryEntryText historyEntryText(const ActivityGroup& group, const Collection& library);

// The events shown as actions, oldest first.
std::vector<const ActivityEvent*> historyKeptEvents(const ActivityGroup& group, const Collection& library);
// The member thought ids of every event, distinct, in plain string order.
std::vector<QString> historyMemberIDs(const ActivityGroup& group);
// An action's line: "Planned to Dec 12, 2026 · Buy milk".
QString historyActionLine(const ActivityEvent& event, const QLocale& locale);
// A thought row's title: generated title, else preview, else "Untitled thought".
QString historyThoughtTitle(const Collection& library, const QString& thoughtID);

} // namespace velmora
