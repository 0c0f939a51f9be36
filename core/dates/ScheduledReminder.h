#pragma once
// Which reminder notifications ought to be waiting, read from the library
// alone: one for every chip and task reminder whose reminder is on and whose
// moment lies strictly after the given instant, with the texts of its
// notification. Pure; the reminder scheduler calls it on every pass.
//
// Chips written in thoughts come first (thoughts by id, blocks in order,
// table cells row by row, marks in order; checked to-dos and trashed writing
// give nothing), then tasks (the block map's own order: a task's reminder,
// and for a standalone task the chips of its text). The first occurrence of
// a chip id wins, so every id appears once. The result is stably sorted by
// moment.

#include "core/dates/DateMention.h"
#include "core/model/Collection.h"

#include <QString>

#include <vector>

namespace velmora {

struct ScheduledReminder {
  DateMention mention;
  // The block holding the chip (a table's id for a chip in a cell).
  QString blockID;
  // Empty for a task without an owning thought.
  QString thoughtID;
  QString title;
  QString body;

  static constexpr int kBodyLimit = 240;

  // The notification's identity: "velmora.reminder." and the chip id.
  QString id() const { return QStringLiteral("velmora.reminder.") + mention.id; }

  static std::vector<ScheduledReminder> collect(const Collection& library, Timestamp after);

  friend bool operator==(const ScheduledReminder&, const ScheduledReminder&) = default;
};

} // namespace velmora
