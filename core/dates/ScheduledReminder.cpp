/*
 * Gathers the pending reminders of a library in two passes, first the chips written in thoughts,
 * then the tasks, and sorts them by moment. Both passes feed add, which shares one set of chip ids
 * between them, so their order decides which block and title a repeated chip gets. Titles are
 * passed as functions and built when a reminder is really added. Taking the result comes last,
 * since it moves the list out.
 */
#include "core/dates/ScheduledReminder.h"

#include "core/dates/ReminderReading.h"
#include "core/model/Availability.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace velmora {

namespace {

namespace reading = ReminderReading;

// Keeps a reference to the library, which must outlive the collector and stay unchanged while the
// passes run.
class ReminderCollector {
public:
  ReminderCollector(const Collection& library, Timestamp after) : library_(library), after_(after) {}

  void chipsOfThoughts() {
    // Few blocks hold a reminder chip: one walk of the block records finds
    // them, and only those are looked up from the thoughts' lists (looking
    // up every listed block by its id costs many times the walk).
    const QSet<QString> holders = blocksWithReminderChips();
    if (holders.isEmpty()) return;
    std::vector<const Thought*> thoughts;
    thoughts.reserve(library_.thoughts.size());
    library_.thoughts.forEach([&](const QString&, const Thought& thought) {
      if (!thought.trashed) thoughts.push_back(&thought);
    });
    // Sorting by id makes the winner among repeated chips independent of the map's order.
    std::sort(thoughts.begin(), thoughts.end(), [](const Thought* a, const Thought* b) { return a->id < b->id; });
    for (const Thought* thought : thoughts) {
      // Made once per thought, and only when one of its chips is collected.
      std::optional<QString> title;
      const auto titleOnce = [&] {
        if (!title) title = reading::thoughtTitle(library_, *thought);
        return *title;
      };
      for (const QString& blockID : thought->blocks) {
        // A block listed by two thoughts is visited for both, but add drops its chips the second
        // time, so the thought with the lower id keeps them.
        if (!holders.contains(blockID) || library_.trashBlocks.find(blockID)) continue;
        const Block* block = library_.blocks.find(blockID);
        if (!block) continue;
        // The holder set tested marks for their mention and moment alone; chipOf now also checks
        // that the mark covers a real chip character.
        reading::forEachUnit(*block, [&](const QString& text, const std::vector<TextMark>& marks) {
          for (const TextMark& mark : marks)
            if (const DateMention* chip = reading::chipOf(mark, text); chip && qualifies(*chip))
              add(*chip, blockID, thought->id, titleOnce, *block);
        });
      }
    }
  }

  void tasks() {
    library_.blocks.forEach([&](const QString& blockID, const Block& block) {
      if (block.kind != BlockKind::todo || block.checked || !block.task) return;
      if (!isAvailable(library_, ContentRef::block(blockID))) return;
      const Thought* owner = source(library_, ContentRef::block(blockID));
      const QString ownerID = owner ? owner->id : QString();
      // Cached by owner, so several tasks of one thought build its title once. Tasks without an
      // owner share the empty key.
      const auto title = [&] {
        const QString key = owner ? owner->id : QString();
        auto found = taskTitles_.constFind(key);
        if (found == taskTitles_.constEnd()) found = taskTitles_.insert(key, reading::taskTitle(library_, owner));
        return *found;
      };
      // The task's own reminder goes before the chips of its text, so it wins if both carry the
      // same id.
      if (const auto& reminder = block.task->reminder; reminder && qualifies(*reminder))
        add(*reminder, blockID, ownerID, title, block);
      // Chips in the text of other tasks are found through a thought's block list in the first
      // pass.
      if (!block.task->standalone) return;
      for (const TextMark& mark : block.marks)
        if (const DateMention* chip = reading::chipOf(mark, block.text); chip && qualifies(*chip))
          add(*chip, blockID, ownerID, title, block);
    });
  }

  std::vector<ScheduledReminder> take() {
    // Stability keeps reminders of the same moment in the order found, thought chips ahead of
    // tasks.
    std::stable_sort(reminders_.begin(), reminders_.end(), [](const ScheduledReminder& a, const ScheduledReminder& b) {
      return a.mention.date < b.mention.date;
    });
    return std::move(reminders_);
  }

private:
  // The blocks with a mark that could be a qualifying chip (the checks of
  // the chip itself come later).
  QSet<QString> blocksWithReminderChips() const {
    QSet<QString> holders;
    library_.blocks.forEach([&](const QString& blockID, const Block& block) {
      bool holds = false;
      reading::forEachUnit(block, [&](const QString&, const std::vector<TextMark>& marks) {
        // The test for holds skips the search in later units once one has matched.
        holds = holds || std::ranges::any_of(marks, [&](const TextMark& mark) {
                  return mark.dateMention && qualifies(*mark.dateMention);
                });
      });
      if (holds) holders.insert(blockID);
    });
    return holders;
  }

  // A reminder due exactly at the given instant is left out.
  bool qualifies(const DateMention& chip) const { return chip.reminder && chip.date > after_; }

  template <class Title>
  void add(const DateMention& chip, const QString& blockID, const QString& thoughtID, Title&& title,
           const Block& block) {
    // Checked before the title and body are made, so a repeated chip costs no text work.
    if (seen_.contains(chip.id)) return;
    seen_.insert(chip.id);
    reminders_.push_back({chip, blockID, thoughtID, title(), reading::body(library_, block)});
  }

  const Collection& library_;
  Timestamp after_;
  QSet<QString> seen_;
  QHash<QString, QString> taskTitles_;
  std::vector<ScheduledReminder> reminders_;
};

} // namespace

std::vector<ScheduledReminder> ScheduledReminder::collect(const Collection& library, Timestamp after) {
  ReminderCollector collector(library, after);
  collector.chipsOfThoughts();
  collector.tasks();
  return collector.take();
}

} // namespace velmora
