#pragma once
// The reminders a library asks for, followed from one value of the library
// to the next: collect() answers exactly as ScheduledReminder::collect(), but
// after the first call it reads only what changed since the value it last
// saw (the maps' differences skip what the two values share), so a keystroke
// costs the blocks and thoughts it touched, not the library.
//
// What it keeps: the blocks holding reminder chips and the thoughts that list
// them, each thought's chips in reading order, the open tasks with
// reminders by the block map's order, and the notifications' texts once made. A thought whose chips
// could have changed (it changed, or one of its listed chip blocks did, or a
// changed block's location names it) is read again from its own list; a
// text is made again when what it reads changed, and a text that names
// another thought by its live title whenever anything changed.
//
// Known limit, as for the library's other indexes: a block listed by a
// second thought that its location entry does not name is seen there only
// once it holds a chip when that thought is read again.
//
// Not thread-safe; one owner (the reminder scheduler's own thread).

#include "core/dates/ScheduledReminder.h"
#include "core/model/Collection.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <cstdint>
#include <map>
#include <optional>
#include <stop_token>
#include <utility>
#include <vector>

namespace velmora {

class FollowedReminders {
public:
  // A stop requested while it reads the whole library (the first call, or
  // one without a location index) ends it early with nothing: what it had
  // read is forgotten, and the next call reads the library whole again.
  std::vector<ScheduledReminder> collect(const Collection& library, Timestamp after, std::stop_token stop = {});

private:
  struct Chip {
    DateMention mention;
    QString blockID;
  };
  // A thought that lists chip blocks, out of the trash.
  struct ThoughtChips {
    std::vector<Chip> chips;
    // Every chip block it lists (trashed ones too), to undo its listing.
    std::vector<QString> holders;
    std::optional<QString> title;
  };
  struct Body {
    QString text;
    bool readsLinks = false;
  };
  // An open task (an unchecked to-do with planning) with reminders,
  // available or not.
  struct Task {
    QString blockID;
    QString ownerID;
    bool available = false;
    // Its owner was found without a scan of every thought (a current
    // location entry whose thought lists it).
    bool indexedOwner = false;
    // The task's reminder, then for a standalone task its text's chips.
    std::vector<DateMention> mentions;
    std::optional<QString> title;
    bool titleReadsLinks = false;
  };
  using TaskKey = std::pair<std::uint64_t, QString>;

  // False when stopped.
  bool rebuild(const Collection& library, const std::stop_token& stop);
  void follow(const Collection& before, const Collection& after);
  void readThought(const Collection& library, const QString& thoughtID);
  void forgetThought(const QString& thoughtID);
  void readTask(const Collection& library, const QString& blockID);
  void forgetTask(const QString& blockID);
  void dropLinkedTexts();
  const QString& bodyOf(const Collection& library, const QString& blockID);
  std::vector<ScheduledReminder> assemble(const Collection& library, Timestamp after);

  std::optional<Collection> followed_;
  // Blocks holding a date mention with its reminder on, and the thoughts out
  // of the trash that list each.
  QHash<QString, QSet<QString>> holders_;
  // By thought id: the order chips are collected in.
  std::map<QString, ThoughtChips> thoughts_;
  // By the block map's iteration order, the order tasks are collected in.
  std::map<TaskKey, Task> tasks_;
  QHash<QString, QSet<QString>> tasksByOwner_;
  QSet<QString> unindexedTasks_;
  QHash<QString, Body> bodies_;
  QSet<QString> linkedBodies_;
  QSet<QString> linkedTaskTitles_;
};

} // namespace velmora
