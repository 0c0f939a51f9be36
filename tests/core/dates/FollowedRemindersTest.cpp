#include "core/dates/FollowedReminders.h"

#include <gtest/gtest.h>

#include <random>
#include <stop_token>

using namespace velmora;

namespace {

const QString kChipCharacter = DateMention::character();

// Random edits of a small library that move reminders: chips added, switched
// off and moved in time, blocks made tasks (standalone or not, checked or
// not), tables with chips in cells, titles, trash, thoughts and blocks added
// and removed, links naming other thoughts by their live titles, and
// location entries lost.
class ReminderEditor {
public:
  explicit ReminderEditor(unsigned seed) : random_(seed) {}

  Collection start() {
    Collection library;
    for (int i = 0; i < 4; ++i) addThought(library);
    reindex(library);
    return library;
  }

  Collection next(Collection library) {
    bool indexed = true;
    for (int edits = pick(1, 3); edits > 0; --edits) indexed = editOnce(library) && indexed;
    if (indexed) reindex(library);
    return library;
  }

private:
  int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

  // Thought ids are UUID-shaped, so that links to them resolve.
  QString newID() {
    return QStringLiteral("%1-0000-4000-8000-000000000000").arg(++counter_, 8, 16, QChar('0')).toUpper();
  }

  template <class V>
  QString anyKey(const PersistentMap<QString, V>& map) {
    if (map.empty()) return {};
    int skip = pick(0, int(map.size()) - 1);
    for (const auto& [key, value] : map)
      if (skip-- == 0) return key;
    return {};
  }

  // A small pool of chip ids, so that one id is sometimes written twice.
  DateMention mention() {
    return DateMention{QStringLiteral("chip-%1").arg(pick(0, 30)), Timestamp{double(pick(0, 100))}, pick(0, 3) > 0,
                       QStringLiteral("UTC")};
  }

  static void addChip(QString& text, std::vector<TextMark>& marks, DateMention chip) {
    text += kChipCharacter;
    TextMark mark{text.size() - 1, 1};
    mark.dateMention = std::move(chip);
    marks.push_back(mark);
  }

  static void reindex(Collection& library) {
    Collection::Locations locations;
    for (const auto& [id, thought] : library.thoughts)
      for (std::size_t i = 0; i < thought.blocks.size(); ++i) locations.set(thought.blocks[i], {id, std::int64_t(i)});
    library.blockLocations = locations;
  }

  Block newBlock() {
    Block block = Block::make(newID(), BlockKind::paragraph, QStringLiteral("words %1").arg(counter_));
    if (pick(0, 2) == 0) addChip(block.text, block.marks, mention());
    return block;
  }

  void addThought(Collection& library) {
    Thought thought;
    thought.id = newID();
    thought.title = pick(0, 2) ? QStringLiteral("Thought %1").arg(counter_) : QString();
    for (int n = pick(1, 4); n > 0; --n) {
      const Block block = newBlock();
      library.blocks.set(block.id, block);
      thought.blocks.push_back(block.id);
    }
    library.thoughts.set(thought.id, thought);
  }

  template <class V, class F>
  static void edit(PersistentMap<QString, V>& map, const QString& key, F&& change) {
    const V* found = map.find(key);
    if (!found) return;
    V value = *found;
    change(value);
    map.set(key, std::move(value));
  }

  // False when the edit left the location index behind on purpose.
  bool editOnce(Collection& library) {
    const QString t = anyKey(library.thoughts);
    const QString b = anyKey(library.blocks);
    switch (pick(0, 18)) {
    case 0: edit(library.blocks, b, [&](Block& x) { addChip(x.text, x.marks, mention()); }); break;
    case 1:
      edit(library.blocks, b, [&](Block& x) {
        for (TextMark& mark : x.marks)
          if (mark.dateMention && pick(0, 1)) {
            DateMention changed = *mark.dateMention;
            changed.reminder = !changed.reminder;
            changed.date = Timestamp{double(pick(0, 100))};
            mark.dateMention = changed;
          }
      });
      break;
    case 2:
      edit(library.blocks, b, [&](Block& x) {
        if (!x.marks.empty()) x.marks.erase(x.marks.begin() + pick(0, int(x.marks.size()) - 1));
      });
      break;
    case 3: edit(library.blocks, b, [&](Block& x) { x.text += QChar(u'a' + pick(0, 25)); }); break;
    case 4:
      edit(library.blocks, b, [&](Block& x) {
        x.kind = BlockKind::todo;
        if (pick(0, 1)) x.checked = !x.checked;
        if (!x.task || pick(0, 2) == 0) x.task = TaskPlanning::make(false, Timestamp{1});
        if (pick(0, 1)) x.task->reminder = mention();
        if (pick(0, 3) == 0) x.task->reminder.reset();
      });
      break;
    case 5: {
      // A standalone task, listed nowhere.
      Block task = Block::make(newID(), BlockKind::todo, QStringLiteral("task %1").arg(counter_));
      task.task = TaskPlanning::make(true, Timestamp{1});
      task.task->reminder = mention();
      if (pick(0, 1)) addChip(task.text, task.marks, mention());
      library.blocks.set(task.id, task);
      break;
    }
    case 6: {
      Block table = Block::make(newID(), BlockKind::table, QString(), {}, false, 0,
                                {{QStringLiteral("a"), kChipCharacter}, {kChipCharacter, QStringLiteral("d")}});
      std::vector<TextMark> first, second;
      QString ignored;
      addChip(ignored, first, mention());
      addChip(ignored, second, mention());
      first[0].start = second[0].start = 0;
      table.cellMarks = std::vector<std::vector<std::vector<TextMark>>>{{{}, first}, {second}};
      library.blocks.set(table.id, table);
      edit(library.thoughts, t, [&](Thought& x) { x.blocks.push_back(table.id); });
      break;
    }
    case 7:
      if (!b.isEmpty()) {
        if (library.trashBlocks.contains(b))
          library.trashBlocks.remove(b);
        else
          library.trashBlocks.set(b, Timestamp{double(pick(1, 99))});
      }
      break;
    case 8:
      edit(library.thoughts, t, [&](Thought& x) {
        x.title = pick(0, 3) ? QStringLiteral("Renamed %1").arg(pick(0, 99)) : QString();
        if (pick(0, 1)) x.titleIsUserChosen = !x.titleIsUserChosen.value_or(false);
      });
      break;
    case 9:
      edit(library.thoughts, t,
           [&](Thought& x) { x.trashed = x.trashed ? std::nullopt : std::optional(Timestamp{double(pick(1, 99))}); });
      break;
    case 10: addThought(library); break;
    case 11:
      if (const Thought* x = library.thoughts.find(t)) {
        for (const QString& id : x->blocks) library.blocks.remove(id), library.trashBlocks.remove(id);
        library.thoughts.remove(t);
      }
      break;
    case 12:
      edit(library.thoughts, t, [&](Thought& x) {
        const Block block = newBlock();
        library.blocks.set(block.id, block);
        x.blocks.insert(x.blocks.begin() + pick(0, int(x.blocks.size())), block.id);
      });
      break;
    case 13:
      edit(library.thoughts, t, [&](Thought& x) {
        if (x.blocks.empty()) return;
        const auto at = x.blocks.begin() + pick(0, int(x.blocks.size()) - 1);
        library.blocks.remove(*at);
        library.trashBlocks.remove(*at);
        x.blocks.erase(at);
      });
      break;
    case 14: {
      // A block moved to another thought.
      const QString to = anyKey(library.thoughts);
      const Thought* from = library.thoughts.find(t);
      if (!from || from->blocks.empty() || to == t) break;
      const QString moved = from->blocks.front();
      edit(library.thoughts, t, [&](Thought& x) { x.blocks.erase(x.blocks.begin()); });
      edit(library.thoughts, to, [&](Thought& x) { x.blocks.push_back(moved); });
      break;
    }
    case 15:
      // A link naming a thought by its live title.
      edit(library.blocks, b, [&](Block& x) {
        x.text += kChipCharacter;
        TextMark mark{x.text.size() - 1, 1};
        mark.linkMention = LinkMention{QStringLiteral("velmora://thought/") + anyKey(library.thoughts), std::nullopt};
        x.marks.push_back(mark);
      });
      break;
    case 16: {
      // A block listed nowhere (a standalone task) listed behind the
      // index's back.
      QSet<QString> listedSomewhere;
      for (const auto& [id, thought] : library.thoughts)
        for (const QString& blockID : thought.blocks) listedSomewhere.insert(blockID);
      std::vector<QString> unlisted;
      for (const auto& [id, block] : library.blocks)
        if (!listedSomewhere.contains(id)) unlisted.push_back(id);
      if (unlisted.empty()) break;
      const QString listed = unlisted[std::size_t(pick(0, int(unlisted.size()) - 1))];
      edit(library.thoughts, t, [&](Thought& x) { x.blocks.push_back(listed); });
      return false;
    }
    case 17:
      // A lost location entry.
      if (library.blockLocations && !b.isEmpty()) library.blockLocations->remove(b);
      return false;
    default:
      // A block unlisted behind the index's back.
      edit(library.thoughts, t, [&](Thought& x) {
        if (!x.blocks.empty()) x.blocks.erase(x.blocks.begin() + pick(0, int(x.blocks.size()) - 1));
      });
      return false;
    }
    return true;
  }

  std::mt19937 random_;
  int counter_ = 0;
};

// Following each change gives what reading the whole library gives, at
// moments before, among and after the chips' dates.
TEST(FollowedReminders, FollowingChangesEqualsCollectingEverything) {
  std::size_t collected = 0;
  for (unsigned seed = 1; seed <= 150; ++seed) {
    ReminderEditor editor(seed);
    std::mt19937 random(seed);
    FollowedReminders followed;
    Collection library = editor.start();
    for (int step = 0; step < 40; ++step) {
      const Timestamp after{double(random() % 110) - 5};
      const std::vector<ScheduledReminder> everything = ScheduledReminder::collect(library, after);
      ASSERT_EQ(followed.collect(library, after), everything) << "seed " << seed << " step " << step;
      collected += everything.size();
      // Now and then nothing changes between two passes.
      if (random() % 5) library = editor.next(library);
    }
  }
  EXPECT_GT(collected, 5000u); // the edits did make reminders
}

// A pass told to stop answers nothing while it reads the whole library (the
// first pass, one after the location index went) and forgets what it had
// read; following it answers all again as if it had never run.
TEST(FollowedReminders, AStoppedPassAnswersNothingAndTheNextReadsAll) {
  std::stop_source stopping;
  stopping.request_stop();
  int stoppedEarly = 0;
  for (unsigned seed = 1; seed <= 60; ++seed) {
    ReminderEditor editor(seed);
    std::mt19937 random(seed);
    FollowedReminders followed;
    Collection library = editor.start();
    for (int step = 0; step < 30; ++step) {
      const Timestamp after{double(random() % 110) - 5};
      const std::vector<ScheduledReminder> everything = ScheduledReminder::collect(library, after);
      if (step == 0 || random() % 4 == 0) {
        const std::vector<ScheduledReminder> answer = followed.collect(library, after, stopping.get_token());
        if (answer.empty() && !everything.empty())
          ++stoppedEarly;
        else
          ASSERT_EQ(answer, everything) << "a pass that only follows changes is not stopped";
      }
      ASSERT_EQ(followed.collect(library, after), everything) << "seed " << seed << " step " << step;
      library = editor.next(library);
    }
  }
  EXPECT_GT(stoppedEarly, 30);
}

} // namespace
