/*
 * Maintains an index of reminder chips and open tasks with reminders, and lists the coming ones by
 * date. The first pass reads the whole library; later passes compare it with the value last seen,
 * find the touched blocks, and from them the thoughts and tasks to read again. Holder blocks must
 * be settled before thoughts are read, because a thought's chips are sought only in known holders.
 * Titles and bodies are made when the list is assembled and cached until a change drops them.
 */
#include "core/dates/FollowedReminders.h"

#include "core/dates/ReminderReading.h"
#include "core/foundation/StoppablePass.h"
#include "core/model/Availability.h"
#include "core/model/ReadableText.h"

#include <algorithm>

namespace velmora {

namespace reading = ReminderReading;

namespace {

// The thought a block's location entry names, if any.
std::optional<QString> locatedIn(const Collection& library, const QString& blockID) {
  // An entry is only a claim about where the block is; readTask also checks that the thought
  // really lists it.
  if (!library.blockLocations) return std::nullopt;
  const BlockLocation* entry = library.blockLocations->find(blockID);
  if (!entry) return std::nullopt;
  return entry->thoughtID;
}

bool holdsReminders(const Block* block) {
  return block && reading::holdsReminderMarks(*block);
}

} // namespace

std::vector<ScheduledReminder> FollowedReminders::collect(const Collection& library, Timestamp after,
                                                          std::stop_token stop) {
  // Without a location index every owner is a scan of all thoughts: nothing
  // to follow then.
  if (!followed_ || !library.blockLocations || !followed_->blockLocations) {
    // A stopped rebuild leaves the maps half filled. Dropping the followed value makes the next
    // call rebuild, which clears them first.
    if (!rebuild(library, stop)) {
      followed_.reset();
      return {};
    }
  } else {
    follow(*followed_, library);
  }
  // The index now describes this value, so it becomes the base of the next comparison.
  followed_ = library;
  return assemble(library, after);
}

bool FollowedReminders::rebuild(const Collection& library, const std::stop_token& stop) {
  holders_.clear();
  thoughts_.clear();
  tasks_.clear();
  tasksByOwner_.clear();
  unindexedTasks_.clear();
  bodies_.clear();
  linkedBodies_.clear();
  linkedTaskTitles_.clear();
  return runUntilStopped([&] {
    // This pass must finish before the thoughts are read, since readThought skips blocks missing
    // from holders_. Tasks need only the library, so they can be read along the way.
    library.blocks.forEach([&](const QString& blockID, const Block& block) {
      throwIfStopped(stop.stop_requested());
      if (reading::holdsReminderMarks(block)) holders_.insert(blockID, {});
      if (reading::isOpenTask(block)) readTask(library, blockID);
    });
    // With no chip blocks no thought can add a reminder; the tasks already read still stand.
    if (holders_.isEmpty()) return;
    library.thoughts.forEach([&](const QString& thoughtID, const Thought&) {
      throwIfStopped(stop.stop_requested());
      readThought(library, thoughtID);
    });
  });
}

// Both values must have a location index, which collect() checks before calling, as the two are
// dereferenced here.
void FollowedReminders::follow(const Collection& before, const Collection& after) {
  QSet<QString> edited; // block records changed
  QSet<QString> moved;  // trash dates or location entries changed
  QSet<QString> changedThoughts;
  // The same callback serves for all three kinds of difference, because only the id matters.
  const auto note = [](QSet<QString>& into) { return [&into](const QString& id, const auto&...) { into.insert(id); }; };
  Collection::Blocks::diff(before.blocks, after.blocks, note(edited), note(edited), note(edited));
  Collection::TrashDates::diff(before.trashBlocks, after.trashBlocks, note(moved), note(moved), note(moved));
  Collection::Locations::diff(*before.blockLocations, *after.blockLocations, note(moved), note(moved), note(moved));
  Collection::Thoughts::diff(before.thoughts, after.thoughts, note(changedThoughts), note(changedThoughts),
                             note(changedThoughts));
  if (edited.isEmpty() && moved.isEmpty() && changedThoughts.isEmpty()) return;

  // Thoughts whose chips may have changed are read again; those where only a
  // block's words changed keep their chips and lose their title.
  QSet<QString> reread = changedThoughts;
  QSet<QString> retitled;
  // Both values are asked: when a block goes from one thought to another, the first has to lose
  // its chip and the second to gain it.
  const auto owners = [&](const QString& blockID, QSet<QString>& into) {
    if (std::optional<QString> owner = locatedIn(before, blockID)) into.insert(*owner);
    if (std::optional<QString> owner = locatedIn(after, blockID)) into.insert(*owner);
  };
  for (const QString& blockID : edited) {
    bodies_.remove(blockID);
    linkedBodies_.remove(blockID);
    const auto held = holders_.constFind(blockID);
    const bool was = held != holders_.constEnd();
    // The listing thoughts are taken before the holder can be removed below, or those that show
    // the old chip would not be found.
    if (was) reread.unite(*held);
    const bool is = holdsReminders(after.blocks.find(blockID));
    // A block that gains or loses its chips, or keeps some, may alter its owner's chips. One that
    // had none and has none can only alter the title.
    owners(blockID, was || is ? reread : retitled);
    if (was && !is) holders_.remove(blockID);
    // The new holder starts with no listers; readThought fills them in when the owner is read
    // again below.
    if (is && !was) holders_.insert(blockID, {});
  }
  // Trash dates and locations do not change whether a block holds chips, so holders_ stays as the
  // loop above left it.
  for (const QString& blockID : moved) {
    const auto held = holders_.constFind(blockID);
    if (held != holders_.constEnd()) reread.unite(*held);
    owners(blockID, held != holders_.constEnd() ? reread : retitled);
  }
  for (const QString& thoughtID : reread) readThought(after, thoughtID);
  for (const QString& thoughtID : retitled)
    if (auto found = thoughts_.find(thoughtID); found != thoughts_.end()) found->second.title.reset();

  // Tasks: their own records, trash and entries, their owners' trash and
  // titles, and for a task whose owner no current entry names (a standalone
  // task, found by a scan), every changed thought that lists it.
  QSet<QString> tasks = edited;
  tasks.unite(moved);
  // A task's availability and title depend on its owner, so tasks follow their thoughts even when
  // their own blocks are untouched.
  for (const QSet<QString>* thoughts : {&reread, &retitled})
    for (const QString& thoughtID : *thoughts) tasks.unite(tasksByOwner_.value(thoughtID));
  if (!unindexedTasks_.isEmpty())
    for (const QString& thoughtID : changedThoughts)
      if (const Thought* thought = after.thoughts.find(thoughtID))
        for (const QString& blockID : thought->blocks)
          if (unindexedTasks_.contains(blockID)) tasks.insert(blockID);
  for (const QString& blockID : tasks) {
    // Forgetting comes first for every task, so one that was deleted, checked off or lost its
    // reminders disappears; readTask alone would return without removing the old entry.
    forgetTask(blockID);
    const Block* block = after.blocks.find(blockID);
    if (block && reading::isOpenTask(*block)) readTask(after, blockID);
  }
  // Any change may have renamed a thought that a cached body or task title mentions, so those
  // texts go even if their own blocks did not change.
  dropLinkedTexts();
}

void FollowedReminders::forgetThought(const QString& thoughtID) {
  const auto found = thoughts_.find(thoughtID);
  if (found == thoughts_.end()) return;
  // The holder may be gone already, because follow() removes blocks that lost their chips before
  // it reads thoughts again.
  for (const QString& holder : found->second.holders)
    if (auto listers = holders_.find(holder); listers != holders_.end()) listers->remove(thoughtID);
  thoughts_.erase(found);
}

void FollowedReminders::readThought(const Collection& library, const QString& thoughtID) {
  forgetThought(thoughtID);
  const Thought* thought = library.thoughts.find(thoughtID);
  // Since the old entry was forgotten above, a deleted or trashed thought simply ends up absent.
  if (!thought || thought->trashed) return;
  ThoughtChips read;
  for (const QString& blockID : thought->blocks) {
    const auto listers = holders_.find(blockID);
    if (listers == holders_.end()) continue;
    // The listing is recorded before the trash test, so that when a trashed block is restored
    // follow() can find this thought through holders_.
    listers->insert(thoughtID);
    read.holders.push_back(blockID);
    if (library.trashBlocks.find(blockID)) continue;
    const Block* block = library.blocks.find(blockID);
    if (!block) continue;
    reading::forEachUnit(*block, [&](const QString& text, const std::vector<TextMark>& marks) {
      for (const TextMark& mark : marks)
        if (const DateMention* chip = reading::chipOf(mark, text); chip && chip->reminder)
          read.chips.push_back({*chip, blockID});
    });
  }
  // A thought whose chip blocks are all in the trash is still kept, with no chips, so that its
  // listings can be undone later.
  if (!read.holders.empty()) thoughts_.emplace(thoughtID, std::move(read));
}

void FollowedReminders::forgetTask(const QString& blockID) {
  // The rank reproduces the block map's order and the id separates blocks of equal rank. Lookups
  // must build the key exactly as readTask does.
  const auto found = tasks_.find({Collection::Blocks::iterationRank(Collection::Blocks::hashOf(blockID)), blockID});
  if (found == tasks_.end()) return;
  if (auto owned = tasksByOwner_.find(found->second.ownerID); owned != tasksByOwner_.end()) {
    owned->remove(blockID);
    if (owned->isEmpty()) tasksByOwner_.erase(owned);
  }
  unindexedTasks_.remove(blockID);
  linkedTaskTitles_.remove(blockID);
  tasks_.erase(found);
}

void FollowedReminders::readTask(const Collection& library, const QString& blockID) {
  // The caller must have checked that the block exists and is an open task, as both the block and
  // its task are dereferenced unchecked.
  const Block& block = *library.blocks.find(blockID);
  Task task;
  task.blockID = blockID;
  if (const auto& reminder = block.task->reminder; reminder && reminder->reminder) task.mentions.push_back(*reminder);
  if (block.task->standalone)
    for (const TextMark& mark : block.marks)
      if (const DateMention* chip = reading::chipOf(mark, block.text); chip && chip->reminder)
        task.mentions.push_back(*chip);
  // A task without reminders is kept by nothing: a reminder comes with a
  // change of its record, which reads it again.
  if (task.mentions.empty()) return;
  // Unavailable tasks are kept too: when the owner's trash state changes, tasksByOwner_ is what
  // leads back to them.
  task.available = isAvailable(library, ContentRef::block(blockID));
  const BlockOwner owner = blockOwner(library, blockID);
  if (owner.thought) task.ownerID = owner.thought->id;
  const std::optional<QString> located = locatedIn(library, blockID);
  // All the sources must agree on the owner. Otherwise the task goes into unindexedTasks_, and
  // follow() reads it again when a changed thought lists it.
  task.indexedOwner = owner.listed && located && owner.thought && *located == owner.thought->id;
  tasksByOwner_[task.ownerID].insert(blockID);
  if (!task.indexedOwner) unindexedTasks_.insert(blockID);
  tasks_.insert_or_assign({Collection::Blocks::iterationRank(Collection::Blocks::hashOf(blockID)), blockID},
                          std::move(task));
}

void FollowedReminders::dropLinkedTexts() {
  for (const QString& blockID : std::as_const(linkedBodies_)) bodies_.remove(blockID);
  linkedBodies_.clear();
  for (const QString& blockID : std::as_const(linkedTaskTitles_)) {
    const auto found = tasks_.find({Collection::Blocks::iterationRank(Collection::Blocks::hashOf(blockID)), blockID});
    if (found != tasks_.end()) found->second.title.reset();
  }
  linkedTaskTitles_.clear();
}

// The block must exist. The returned reference points into bodies_ and lasts only until that hash
// is next modified, so it should be used at once.
const QString& FollowedReminders::bodyOf(const Collection& library, const QString& blockID) {
  auto found = bodies_.find(blockID);
  if (found == bodies_.end()) {
    const Block& block = *library.blocks.find(blockID);
    Body body{reading::body(library, block), reading::readsLinkedThoughts(block)};
    if (body.readsLinks) linkedBodies_.insert(blockID);
    found = bodies_.insert(blockID, std::move(body));
  }
  return found->text;
}

std::vector<ScheduledReminder> FollowedReminders::assemble(const Collection& library, Timestamp after) {
  std::vector<ScheduledReminder> reminders;
  QSet<QString> seen;
  // The date must be strictly later than `after`. An accepted id is marked as seen, so a repeated
  // mention counts once, and because thoughts are walked first, a chip found in a thought wins
  // over the same mention on a task.
  const auto wanted = [&](const DateMention& mention) {
    if (!(mention.date > after) || seen.contains(mention.id)) return false;
    seen.insert(mention.id);
    return true;
  };
  for (auto& [thoughtID, read] : thoughts_) {
    for (const Chip& chip : read.chips) {
      if (!wanted(chip.mention)) continue;
      // Titles are made only for thoughts with a wanted reminder, then reused for their other
      // chips and for later calls.
      if (!read.title) read.title = reading::thoughtTitle(library, *library.thoughts.find(thoughtID));
      reminders.push_back({chip.mention, chip.blockID, thoughtID, *read.title, bodyOf(library, chip.blockID)});
    }
  }
  for (auto& [key, task] : tasks_) {
    if (!task.available) continue;
    for (const DateMention& mention : task.mentions) {
      if (!wanted(mention)) continue;
      if (!task.title) {
        // An empty owner id means no thought was found, and the title is then made without one.
        const Thought* owner = task.ownerID.isEmpty() ? nullptr : library.thoughts.find(task.ownerID);
        task.title = reading::taskTitle(library, owner);
        // An untitled owner is named by its first words, which may name
        // another thought by its live title.
        task.titleReadsLinks = owner && !generatedTitle(library, ContentRef::thought(owner->id)) &&
                               std::ranges::any_of(owner->blocks, [&](const QString& id) {
                                 const Block* block = library.blocks.find(id);
                                 return block && reading::readsLinkedThoughts(*block);
                               });
        // Registering the task lets dropLinkedTexts() reset this title after the next change.
        if (task.titleReadsLinks) linkedTaskTitles_.insert(task.blockID);
      }
      reminders.push_back({mention, task.blockID, task.ownerID, *task.title, bodyOf(library, task.blockID)});
    }
  }
  // Stability matters for equal dates: two reminders at the same moment keep their collected
  // order, chips from thoughts before tasks.
  std::ranges::stable_sort(reminders, [](const ScheduledReminder& a, const ScheduledReminder& b) {
    return a.mention.date < b.mention.date;
  });
  return reminders;
}

} // namespace velmora
