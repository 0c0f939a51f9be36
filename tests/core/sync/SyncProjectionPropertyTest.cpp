// Random edit scripts over generated libraries: after every step the
// incremental projection equals the full projection of the same library
// over the same earlier map.
#include "bench/support/LibraryGenerator.h"
#include "core/sync/SyncFullProjection.h"
#include "core/sync/SyncIncrementalProjection.h"
#include "tests/core/sync/SyncLibraryFixture.h"

#include <gtest/gtest.h>

#include <QSet>

#include <random>

using namespace velmora;
using namespace velmora::synctest;

namespace {

// Copies the keys out before returning, so a caller can pick one by index and then remove or
// replace entries without changing a map that is still being walked.
template <class Map>
std::vector<QString> keysOf(const Map& map) {
  std::vector<QString> keys;
  map.forEach([&](const QString& key, const auto&) { keys.push_back(key); });
  return keys;
}

// Edits that keep one rule of the library: a block is listed by at most one
// thought. Everything else (stale locations, unlisted blocks, odd indents,
// connections held anywhere) is fair game.
class Editor {
public:
  // The seed alone decides the run of picks, so a failing seed and step can be replayed. The
  // library is taken by value: the caller's collection stays as it was and can still be projected
  // as the starting point.
  explicit Editor(std::uint64_t seed, Collection library) : random_(seed), library_(std::move(library)) {}

  // A reference to the live library, which the next step() changes in place. Anyone who needs the
  // state before an edit has to copy it first.
  const Collection& library() const { return library_; }

  // Draws one of 18 cases. Block edits and location edits have two cases each, so each comes up 2
  // times in 18 when picked directly. An edit that finds nothing to work on hands over to another
  // one, and the returned name is that of the edit that ran in the end, not of the case drawn.
  std::string step() {
    switch (pick(18)) {
    case 0: return insertBlocks();
    case 1: return deleteBlock();
    case 2: return reorder();
    case 3: return moveBetweenThoughts();
    case 4: return editBlock();
    case 5: return trashBlock();
    case 6: return untrashBlock();
    case 7: return editConnection();
    case 8: return editWorkspace();
    case 9: return editLocations();
    case 10: return addThought();
    case 11: return deleteThought();
    case 12: return openThought();
    case 13: return addUnlistedBlock();
    case 14: return editBlock();
    case 15: return emptyTrash();
    case 16: return editLocations();
    // Case 17 changes the version number and nothing else, a step in which all the records stay
    // the same.
    default: ++library_.version; return "version";
    }
  }

private:
  // Gives 0 to below - 1. Zero is handled apart because a modulo by zero is undefined; the 0
  // returned then is no valid index, so callers check for an empty list before they use it as one.
  std::size_t pick(std::size_t below) { return below == 0 ? 0 : static_cast<std::size_t>(random_() % below); }
  // The counter is shared by all prefixes and by the timestamps, so numbers can be skipped but an
  // id is not made twice by one editor.
  QString newID(const char* prefix) { return QStringLiteral("%1-%2").arg(QLatin1StringView(prefix)).arg(++made_); }

  std::optional<QString> anyThought() {
    const auto keys = keysOf(library_.thoughts);
    if (keys.empty()) return std::nullopt;
    return keys[pick(keys.size())];
  }
  // Leaves out thoughts with an empty list, so that callers can index t.blocks with
  // pick(t.blocks.size()) without a further check.
  std::optional<QString> anyListingThought() {
    std::vector<QString> keys;
    library_.thoughts.forEach([&](const QString& id, const Thought& t) {
      if (!t.blocks.empty()) keys.push_back(id);
    });
    if (keys.empty()) return std::nullopt;
    return keys[pick(keys.size())];
  }
  // Returns a copy, so changes to it count only after put(). The id must be present, since the
  // result of find is dereferenced unchecked; callers get it from anyThought or anyListingThought
  // in the same step.
  Thought thoughtAt(const QString& id) { return *library_.thoughts.find(id); }
  void put(const Thought& t) { library_.thoughts.set(t.id, t); }

  // The index kept up, left stale, or patched for one block, at random.
  void touchLocations(const QString& block) {
    // An absent index stays absent here; editLocations is the one edit that brings it back.
    // Callers put their changed thoughts first, because the rebuild in case 0 reads the library as
    // it stands.
    if (!library_.blockLocations) return;
    switch (pick(3)) {
    case 0: library_.blockLocations = locationsOf(library_); break;
    case 1:
      // The thought and the position (0 to 39) are drawn without looking at where the block really
      // is, so the entry may well contradict the lists. With no thoughts left it names an empty
      // id.
      library_.blockLocations->set(block, BlockLocation{anyThought().value_or(QString()), std::int64_t(pick(40))});
      break;
    default: break;
    }
  }

  std::string insertBlocks() {
    const auto id = anyThought();
    if (!id) return addThought();
    Thought t = thoughtAt(*id);
    // One time in four a run of 2 to 31 blocks goes in at one place, otherwise a single block.
    const std::size_t count = pick(4) == 0 ? 2 + pick(30) : 1;
    // One more than the size is allowed, so the run can also go at the end. The iterator stays
    // valid through the loop below because the loop fills only fresh and the library, not
    // t.blocks.
    auto at = t.blocks.begin() + static_cast<std::ptrdiff_t>(pick(t.blocks.size() + 1));
    std::vector<QString> fresh;
    for (std::size_t i = 0; i < count; ++i) {
      Block block =
          Block::make(newID("B"), pick(3) == 0 ? BlockKind::todo : BlockKind::paragraph, QStringLiteral("new"));
      // newID has just advanced made_, so the date matches the number in the id: block B-12 gets
      // Timestamp 12.
      if (block.kind == BlockKind::todo && pick(2)) block.task = TaskPlanning::make(false, Timestamp{double(made_)});
      fresh.push_back(block.id);
      library_.blocks.set(block.id, block);
    }
    t.blocks.insert(at, fresh.begin(), fresh.end());
    put(t);
    // Just the first block of the run is passed on. Unless the index is rebuilt or absent, the
    // others of a longer run have no entry made for them here.
    touchLocations(fresh.front());
    return "insert";
  }

  // A block no thought lists (a standalone task, say), placed only by the
  // location the index may remember for it.
  std::string addUnlistedBlock() {
    const Block block = Block::make(newID("U"), BlockKind::todo, QStringLiteral("loose"));
    library_.blocks.set(block.id, block);
    // Three times in four the index gets an entry for the block. Positions run up to 69,999, far
    // past the end of the lists made here, so a position must not be taken for a valid index into
    // a thought.
    if (library_.blockLocations && pick(3) != 0)
      library_.blockLocations->set(
          block.id, BlockLocation{anyThought().value_or(QStringLiteral("T")), std::int64_t(pick(70000))});
    return "add unlisted block";
  }

  std::string deleteBlock() {
    const auto id = anyListingThought();
    if (!id) return insertBlocks();
    Thought t = thoughtAt(*id);
    const std::size_t at = pick(t.blocks.size());
    // Copied before the erase, which would leave a reference into the vector dangling. The id is
    // still needed for the maps below.
    const QString block = t.blocks[at];
    t.blocks.erase(t.blocks.begin() + static_cast<std::ptrdiff_t>(at));
    put(t);
    library_.blocks.remove(block);
    library_.trashBlocks.remove(block);
    // Half the time the entry outlives its block, which leaves the index naming a block that is
    // gone.
    if (library_.blockLocations && pick(2)) library_.blockLocations->remove(block);
    return "delete";
  }

  std::string reorder() {
    const auto id = anyListingThought();
    if (!id) return insertBlocks();
    Thought t = thoughtAt(*id);
    const std::size_t from = pick(t.blocks.size());
    const QString block = t.blocks[from];
    t.blocks.erase(t.blocks.begin() + static_cast<std::ptrdiff_t>(from));
    // The slot is drawn after the erase: of five blocks four remain and pick(5) gives 0 to 4,
    // which covers every place, the old one included. A thought with one block therefore comes out
    // unchanged.
    t.blocks.insert(t.blocks.begin() + static_cast<std::ptrdiff_t>(pick(t.blocks.size() + 1)), block);
    put(t);
    touchLocations(block);
    return "reorder";
  }

  std::string moveBetweenThoughts() {
    const auto from = anyListingThought();
    const auto to = anyThought();
    // Equal ids must not go on from here. source and target would be two copies of one thought,
    // and the second put would overwrite the first with a list that holds the block twice.
    if (!from || !to || *from == *to) return reorder();
    Thought source = thoughtAt(*from);
    Thought target = thoughtAt(*to);
    const std::size_t at = pick(source.blocks.size());
    const QString block = source.blocks[at];
    source.blocks.erase(source.blocks.begin() + static_cast<std::ptrdiff_t>(at));
    target.blocks.insert(target.blocks.begin() + static_cast<std::ptrdiff_t>(pick(target.blocks.size() + 1)), block);
    put(source);
    put(target);
    touchLocations(block);
    return "move";
  }

  std::string editBlock() {
    const auto keys = keysOf(library_.blocks);
    if (keys.empty()) return insertBlocks();
    // Drawn from all block records, so trashed and unlisted blocks are edited too. It is a copy,
    // written back by the set after the switch.
    Block block = *library_.blocks.find(keys[pick(keys.size())]);
    switch (pick(5)) {
    case 0: block.kind = block.kind == BlockKind::todo ? BlockKind::paragraph : BlockKind::todo; break;
    case 1: block.checked = !block.checked; break;
    // Gives -1 to 3, and one time in ten 199 to 203, so that indents below zero and far too deep
    // both occur.
    case 2: block.indent = std::int64_t(pick(5)) - 1 + (pick(10) == 0 ? 200 : 0); break;
    case 3:
      // Either sets planning with a new date or clears it, whatever the kind of the block, so a
      // paragraph can carry planning as well.
      block.task = pick(2) ? std::optional(TaskPlanning::make(true, Timestamp{double(made_++)})) : std::nullopt;
      break;
    default: block.text += u'x';
    }
    library_.blocks.set(block.id, block);
    return "edit block";
  }

  std::string trashBlock() {
    const auto id = anyListingThought();
    if (!id) return untrashBlock();
    Thought t = thoughtAt(*id);
    const std::size_t at = pick(t.blocks.size());
    const QString block = t.blocks[at];
    t.blocks.erase(t.blocks.begin() + static_cast<std::ptrdiff_t>(at));
    put(t);
    // The block record stays and just leaves the list, which makes it one of the unlistedBlocks
    // that can be put back or removed for good. Its location entry is left alone and may still
    // tell where it stood.
    library_.trashBlocks.set(block, Timestamp{double(++made_)});
    return "trash";
  }

  // The ids with a record that stand in no thought's list: trashed blocks, loose tasks, and blocks
  // whose thought was deleted. Ids that a thought lists without a record are not among them.
  std::vector<QString> unlistedBlocks() const {
    QSet<QString> listed;
    library_.thoughts.forEach([&](const QString&, const Thought& t) {
      for (const QString& b : t.blocks) listed.insert(b);
    });
    std::vector<QString> unlisted;
    for (const QString& id : keysOf(library_.blocks))
      if (!listed.contains(id)) unlisted.push_back(id);
    return unlisted;
  }

  // Removes one block per call, trashed or not. Being unlisted, it leaves no list to repair, but
  // its location entry stays behind.
  std::string emptyTrash() {
    const auto unlisted = unlistedBlocks();
    if (unlisted.empty()) return trashBlock();
    const QString block = unlisted[pick(unlisted.size())];
    library_.blocks.remove(block);
    library_.trashBlocks.remove(block);
    return "empty trash";
  }

  std::string untrashBlock() {
    // Any block no thought lists, trashed or not.
    const auto unlisted = unlistedBlocks();
    const auto target = anyThought();
    if (unlisted.empty() || !target) return trashBlock();
    const QString block = unlisted[pick(unlisted.size())];
    Thought t = thoughtAt(*target);
    // The block comes from unlistedBlocks, so inserting it keeps the rule that at most one thought
    // lists it.
    t.blocks.insert(t.blocks.begin() + static_cast<std::ptrdiff_t>(pick(t.blocks.size() + 1)), block);
    put(t);
    library_.trashBlocks.remove(block);
    touchLocations(block);
    return "untrash";
  }

  std::string editConnection() {
    const auto keys = keysOf(library_.connections);
    if (!keys.empty() && pick(4) != 0) {
      const QString key = keys[pick(keys.size())];
      Connection connection = *library_.connections.find(key);
      // Takes manual through its three states, false, true and unset. The removal returns at once,
      // since the set after the switch would put the connection back.
      switch (pick(4)) {
      case 0: connection.manual = false; break;
      case 1: connection.manual = true; break;
      case 2: connection.manual.reset(); break;
      default: library_.connections.remove(key); return "remove connection";
      }
      library_.connections.set(key, connection);
      return "connection manual";
    }
    const auto a = anyThought();
    const auto b = anyThought();
    if (!a || !b) return "nothing";
    const Connection connection{ContentRef::thought(*a), ContentRef::block(*b), std::nullopt, std::nullopt};
    library_.connections.set(connection.id(), connection);
    return "add connection";
  }

  std::string editWorkspace() {
    const auto keys = keysOf(library_.workspaces);
    if (keys.empty() || pick(8) == 0) {
      Workspace workspace;
      workspace.id = newID("W");
      workspace.saved = pick(2);
      library_.workspaces.set(workspace.id, workspace);
      return "add workspace";
    }
    const QString key = keys[pick(keys.size())];
    Workspace workspace = *library_.workspaces.find(key);
    // Half the refs name a block id made on the spot that has no block record, so cards,
    // exclusions and refusals also point at things the library does not hold.
    const ContentRef ref =
        pick(2) ? ContentRef::thought(anyThought().value_or(QStringLiteral("T"))) : ContentRef::block(newID("b"));
    switch (pick(8)) {
    case 0: workspace.saved = !workspace.saved; break;
    case 1: workspace.zoom = 0.5 + double(pick(4)); break;
    // No check for a card with the same ref, so a workspace can hold one thought twice.
    case 2: workspace.cards.push_back(Card{ref, double(pick(100)), 3}); break;
    case 3:
      if (!workspace.cards.empty())
        workspace.cards.erase(workspace.cards.begin() + static_cast<std::ptrdiff_t>(pick(workspace.cards.size())));
      break;
    case 4: workspace.excluded.insert(ref); break;
    case 5: workspace.declined.insert(ref); break;
    case 6: workspace.title += u'w'; break;
    // Returns before the set below, which would add the workspace again.
    default: library_.workspaces.remove(key); return "remove workspace";
    }
    library_.workspaces.set(key, workspace);
    return "edit workspace";
  }

  std::string editLocations() {
    switch (pick(4)) {
    // Absent and empty are two different states of the index, and both are tried: reset here, an
    // empty map in case 2.
    case 0: library_.blockLocations.reset(); return "locations absent";
    case 1: library_.blockLocations = locationsOf(library_); return "locations rebuilt";
    case 2:
      if (pick(2)) {
        library_.blockLocations = Collection::Locations();
        return "locations empty";
      }
      if (library_.blockLocations) {
        const auto keys = keysOf(*library_.blockLocations);
        if (!keys.empty()) library_.blockLocations->remove(keys[pick(keys.size())]);
      }
      return "location removed";
    default: {
      // Unlisted blocks are the ones a location can place.
      const auto keys = pick(2) ? unlistedBlocks() : keysOf(library_.blocks);
      if (!keys.empty()) touchLocations(keys[pick(keys.size())]);
      return "location touched";
    }
    }
  }

  std::string addThought() {
    Thought t = thought("", {});
    t.id = newID("T");
    // Adds 0 to 3 blocks without telling the index, so a new thought's blocks have no location
    // until a later edit gives them one.
    for (std::size_t i = pick(4); i > 0; --i) {
      const Block block = Block::make(newID("B"), BlockKind::paragraph, QStringLiteral("n"));
      library_.blocks.set(block.id, block);
      t.blocks.push_back(block.id);
    }
    put(t);
    return "add thought";
  }

  std::string deleteThought() {
    const auto id = anyThought();
    if (!id) return addThought();
    // A copy taken before the removal, because the list is still read afterwards. When the blocks
    // are kept, they become unlisted, and their old location may name a thought that no longer
    // exists.
    const Thought t = thoughtAt(*id);
    library_.thoughts.remove(*id);
    if (pick(2))
      for (const QString& block : t.blocks) library_.blocks.remove(block);
    return "delete thought";
  }

  std::string openThought() {
    const auto id = anyThought();
    if (!id) return addThought();
    Thought t = thoughtAt(*id);
    if (pick(2))
      t.opened = Timestamp{double(++made_)};
    else
      t.title += u't';
    put(t);
    return "open thought";
  }

  std::mt19937_64 random_;
  Collection library_;
  // Source of both ids and dates. It only grows, which is what keeps ids apart.
  int made_ = 0;
};

// Runs 1,500 edits for each of four seeds. Both projections get the same library and the same
// earlier map; the one difference is the pointer to the library before the edit, so a mismatch
// points at the incremental path.
TEST(SyncProjectionProperty, IncrementalEqualsFullAfterEveryEdit) {
  for (const std::uint64_t seed : {1u, 2u, 3u, 4u}) {
    Collection start =
        generateLibrary({.thoughts = 30, .blocks = 300, .workspaces = 4, .cardsPerWorkspace = 6, .seed = seed});
    Editor editor(seed * 7919, start);
    SyncTexts texts = SyncProjection::entities(start, {}).value();
    for (int step = 0; step < 1500; ++step) {
      // Has to be a copy: after refers to the editor's own library, and a reference here would
      // show the edited state on both sides.
      const Collection before = editor.library();
      const std::string edit = editor.step();
      const Collection& after = editor.library();
      const auto incremental = SyncProjection::entities(after, texts, &before);
      const auto whole = SyncProjection::entities(after, texts);
      ASSERT_TRUE(incremental && whole) << "seed " << seed << " step " << step << " " << edit;
      // Compared as maps first: the readable form only for a failure.
      if (!(*incremental == *whole)) {
        ASSERT_EQ(entriesOf(*incremental), entriesOf(*whole)) << "seed " << seed << " step " << step << " " << edit;
      }
      // The incremental result is the earlier map of the next step, so the map is carried through
      // the whole script instead of being projected anew each time.
      texts = *incremental;
    }
  }
}

} // namespace
