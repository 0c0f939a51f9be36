// rebuildNativeReferences reads the library in passes and writes only the
// connections that change; these tests hold it to the straightforward rule it
// replaced (every thought in turn, every listed block looked up), kept below
// as the reference, on hand-made corner cases and on damaged generated
// libraries.
#include "core/model/ThoughtReferences.h"

#include "bench/support/LibraryGenerator.h"
#include "core/foundation/TextOrder.h"
#include "tests/core/model/ContentLibraryFixture.h"

#include <gtest/gtest.h>

#include <QHash>

#include <algorithm>
#include <array>
#include <random>

using namespace velmora;
using namespace velmora::testing;

namespace {

// ---- The reference rule -----------------------------------------------------

void sortUnique(std::vector<QString>& ids) {
  std::sort(ids.begin(), ids.end(), TextLess());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
}

template <class F>
void forEachMarkOf(const Block& block, F&& f) {
  for (const TextMark& mark : block.marks) f(mark);
  if (block.cellMarks)
    for (const auto& row : *block.cellMarks)
      for (const auto& cell : row)
        for (const TextMark& mark : cell) f(mark);
}

void referenceRebuild(Collection& library) {
  const Collection::Connections before = library.connections;
  before.forEach([&](const QString& key, const Connection& connection) {
    if (connection.isManual())
      library.connections.set(key, Connection{connection.a, connection.b, std::nullopt, std::nullopt});
    else
      library.connections.remove(key);
  });

  QHash<QString, Connection> collected;
  library.thoughts.forEach([&](const QString& thoughtID, const Thought& thought) {
    for (const QString& id : thought.blocks) {
      if (library.trashBlocks.contains(id)) continue;
      const Block* block = library.blocks.find(id);
      if (!block) continue;
      forEachMarkOf(*block, [&](const TextMark& mark) {
        const QString* address = mark.link ? &*mark.link : mark.linkMention ? &mark.linkMention->url : nullptr;
        if (!address || !address->startsWith(u"velmora://thought/")) return;
        const std::optional<ContentRef> target = thoughtLinkTarget(library, *address);
        if (!target || target->rawID == thought.id) return;
        ContentRef self = ContentRef::thought(thoughtID);
        ContentRef other = ContentRef::thought(target->rawID);
        const bool selfFirst = compareText(self.id(), other.id()) < 0;
        ContentRef a = selfFirst ? self : other;
        ContentRef b = selfFirst ? other : self;
        const QString key = Connection::idBetween(a, b);
        auto it = collected.find(key);
        if (it == collected.end()) {
          const Connection* reset = library.connections.find(key);
          Connection connection = reset ? *reset : Connection{a, b, std::nullopt, std::nullopt};
          if (!library.connections.contains(connection.id())) connection.manual = false;
          it = collected.insert(connection.id(), std::move(connection));
        }
        if (!it->referenceBlocks) it->referenceBlocks.emplace();
        it->referenceBlocks->push_back(id);
      });
    }
  });
  for (auto it = collected.begin(); it != collected.end(); ++it) {
    sortUnique(*it->referenceBlocks);
    library.connections.set(it.key(), std::move(it.value()));
  }
}

// Cuts every pass into a few parts and runs them last first, so results that
// were joined in the order parts finish, not the order of the map, show.
class BackwardsParts final : public PartRunner {
public:
  std::size_t partsFor(qsizetype entries) const override { return entries < 100 ? 1 : 5; }
  void run(std::size_t parts, const std::function<void(std::size_t)>& work) const override {
    for (std::size_t part = parts; part-- > 0;) work(part);
  }
};

void expectSameRebuild(const Collection& library, const std::string& name) {
  Collection reference = library;
  referenceRebuild(reference);
  for (bool split : {false, true}) {
    Collection fast = library;
    if (split)
      rebuildNativeReferences(fast, BackwardsParts());
    else
      rebuildNativeReferences(fast);
    EXPECT_EQ(fast.connections, reference.connections) << name << (split ? ", in parts" : "");
    EXPECT_EQ(fast, reference) << name << ": only connections may change";
  }
}

// ---- Hand-made corner cases -------------------------------------------------

ContentRef thoughtRef(char letter) {
  return ContentRef::thought(thoughtID(letter));
}
ContentRef thoughtRef(const QString& id) {
  return ContentRef::thought(id);
}

Block linkingTo(const char* id, const QString& address) {
  TextMark mark{0, 4};
  mark.link = address;
  return Block::make(QString::fromLatin1(id), BlockKind::paragraph, QStringLiteral("link"), {mark});
}

void listAlso(Collection& library, char letter, const char* blockID) {
  Thought thought = thoughtOf(library, letter);
  thought.blocks.push_back(QString::fromLatin1(blockID));
  library.thoughts.set(thought.id, thought);
}

Collection cornerCases() {
  Collection library;
  // Addresses the full parse reads (a trailing line break) and a UUID in
  // another letter case, which names no stored thought.
  const QString trailing = thoughtLink('C') + QStringLiteral("\n");
  const QString lowerCase = QStringLiteral("velmora://thought/") + thoughtID('B').toLower();
  addListedThought(library, 'A',
                   {linking("a1", 'B'), linking("a2", 'C'), linking("self", 'A'), linking("missingTarget", 'Z'),
                    linkingTo("lower", lowerCase), linking("twice", 'E')});
  addListedThought(library, 'B', {linking("b1", 'A'), linking("bTrashed", 'C'), linkingTo("trailing", trailing)});
  addListedThought(library, 'C', {linking("shared", 'D'), paragraph("c2")});
  addListedThought(library, 'D', {linking("d1", 'A'), linking("dE", 'E')});
  addListedThought(library, 'E', {linkingTo("upper", QStringLiteral("Velmora://thought/") + thoughtID('A'))});

  // Listed twice by one thought, listed by two thoughts, listed but missing,
  // stored but listed by nobody.
  listAlso(library, 'A', "a1");
  listAlso(library, 'D', "shared");
  listAlso(library, 'B', "twice");
  listAlso(library, 'D', "gone");
  library.blocks.set(QStringLiteral("orphan"), linking("orphan", 'A'));
  // A link chip and a link in a table cell.
  TextMark chip{0, 1};
  chip.linkMention = LinkMention{thoughtLink('D'), std::nullopt};
  library.blocks.set(QStringLiteral("c2"),
                     Block::make(QStringLiteral("c2"), BlockKind::paragraph, LinkMention::character(), {chip}));
  Block table = Block::make(QStringLiteral("cell"), BlockKind::table, QString(), {}, false, 0,
                            {{QStringLiteral("x"), QStringLiteral("y")}});
  TextMark cellLink{0, 1};
  cellLink.link = thoughtLink('E');
  table.cellMarks = std::vector<std::vector<std::vector<TextMark>>>{{{}, {cellLink}}};
  library.blocks.set(table.id, table);
  listAlso(library, 'C', "cell");

  // Trash: a linking block, and a whole thought whose links still count.
  library.trashBlocks.set(QStringLiteral("bTrashed"), Timestamp{1});
  Thought trashedD = thoughtOf(library, 'D');
  trashedD.trashed = Timestamp{2};
  library.thoughts.set(trashedD.id, trashedD);

  // Stale index entries: pointing at the wrong thought, past the list's end.
  library.blockLocations->set(QStringLiteral("shared"), BlockLocation{thoughtID('E'), 0});
  library.blockLocations->set(QStringLiteral("d1"), BlockLocation{thoughtID('D'), 7});

  // Connections: manual with and without stale data, reference-only with no
  // link left, one to a block, and records filed under a key that is not
  // their ends' id.
  const Connection manualAB{thoughtRef('A'), thoughtRef('B'), true, ids({"stale"})};
  const Connection manualCE{thoughtRef('C'), thoughtRef('E'), std::nullopt, std::nullopt};
  const Connection oldReference{thoughtRef('B'), thoughtRef('E'), false, ids({"nothing"})};
  const Connection toBlock{thoughtRef('A'), ContentRef::block(QStringLiteral("c2")), std::nullopt, std::nullopt};
  for (const Connection& c : {manualAB, manualCE, oldReference, toBlock}) library.connections.set(c.id(), c);
  library.connections.set(Connection::idBetween(thoughtRef('C'), thoughtRef('D')),
                          Connection{thoughtRef('A'), thoughtRef('E'), std::nullopt, std::nullopt});
  library.connections.set(Connection::idBetween(thoughtRef('A'), thoughtRef('D')),
                          Connection{thoughtRef('B'), thoughtRef('C'), false, ids({"x"})});
  return library;
}

TEST(RebuildNativeReferences, FollowsTheReferenceRuleOnCornerCases) {
  const Collection library = cornerCases();
  expectSameRebuild(library, "corner cases");

  Collection rebuilt = library;
  rebuildNativeReferences(rebuilt);
  // The fixture reaches what it is meant to: the full parse, a block listed
  // by two thoughts, a trashed thought's links, a record under a foreign key.
  EXPECT_EQ(rebuilt.connections.find(Connection::idBetween(thoughtRef('B'), thoughtRef('C')))->referenceBlocks,
            ids({"trailing"}));
  // C's chip to D lands with the record that C–D's key holds, whose ends are A and E.
  EXPECT_EQ(rebuilt.connections.find(Connection::idBetween(thoughtRef('A'), thoughtRef('E')))->referenceBlocks,
            ids({"c2", "twice"}));
  EXPECT_EQ(rebuilt.connections.find(Connection::idBetween(thoughtRef('B'), thoughtRef('E')))->referenceBlocks,
            ids({"twice"}));
  EXPECT_EQ(rebuilt.connections.find(Connection::idBetween(thoughtRef('D'), thoughtRef('E')))->referenceBlocks,
            ids({"dE"}));

  // Without an index, and without any connection.
  Collection noIndex = library;
  noIndex.blockLocations.reset();
  expectSameRebuild(noIndex, "no index");
  Collection noConnections = library;
  noConnections.connections = {};
  expectSameRebuild(noConnections, "no connections");
}

TEST(RebuildNativeReferences, AnUnchangedResultKeepsTheMapShared) {
  Collection library = cornerCases();
  rebuildNativeReferences(library);
  const Collection rebuilt = library;
  rebuildNativeReferences(library);
  EXPECT_EQ(library.connections, rebuilt.connections);
  // Nothing written: comparing with the previous value is free of records.
  int differences = 0;
  Collection::Connections::diff(
      rebuilt.connections, library.connections, [&](const auto&, const auto&) { ++differences; },
      [&](const auto&, const auto&) { ++differences; }, [&](const auto&, const auto&, const auto&) { ++differences; });
  EXPECT_EQ(differences, 0);
}

// ---- Damaged generated libraries --------------------------------------------

// A generated library with its lists, trash, records and connections damaged
// at random (`damages` times), so that every odd case occurs many times over.
Collection damagedLibrary(std::uint64_t seed, int thoughts = 60, int blocks = 600, int damages = 40) {
  Collection library = generateLibrary({.thoughts = thoughts, .blocks = blocks, .workspaces = 1, .seed = seed});
  std::mt19937_64 random(seed);
  auto pick = [&](std::size_t below) { return std::size_t(random() % std::max<std::size_t>(below, 1)); };

  std::vector<QString> thoughtIDs;
  library.thoughts.forEach([&](const QString& id, const Thought&) { thoughtIDs.push_back(id); });
  std::vector<QString> blockIDs;
  library.blocks.forEach([&](const QString& id, const Block&) { blockIDs.push_back(id); });
  std::sort(thoughtIDs.begin(), thoughtIDs.end());
  std::sort(blockIDs.begin(), blockIDs.end());
  auto anyThought = [&] { return thoughtIDs[pick(thoughtIDs.size())]; };
  auto anyBlock = [&] { return blockIDs[pick(blockIDs.size())]; };

  for (int i = 0; i < damages; ++i) {
    switch (pick(9)) {
    case 0: { // listed again, by the same or another thought
      Thought thought = *library.thoughts.find(anyThought());
      thought.blocks.insert(thought.blocks.begin() + std::ptrdiff_t(pick(thought.blocks.size() + 1)), anyBlock());
      library.thoughts.set(thought.id, thought);
      break;
    }
    case 1: library.trashBlocks.set(anyBlock(), Timestamp{double(i)}); break;
    case 2: library.blocks.remove(anyBlock()); break;
    case 3: { // a new link to a thought, to the block's own thought, or to nothing
      const QString id = anyBlock();
      if (const Block* stored = library.blocks.find(id)) {
        Block block = *stored;
        TextMark mark{0, 1};
        mark.link = QStringLiteral("velmora://thought/") +
                    (pick(4) == 0 ? QStringLiteral("0BADF00D-0000-4000-8000-000000000000") : anyThought());
        block.marks.push_back(mark);
        library.blocks.set(id, block);
      }
      break;
    }
    case 4: {
      Thought thought = *library.thoughts.find(anyThought());
      thought.trashed = Timestamp{double(i)};
      library.thoughts.set(thought.id, thought);
      break;
    }
    case 5: { // a hand-made connection, sometimes carrying stale reference data
      const ContentRef a = thoughtRef(anyThought());
      const ContentRef b = thoughtRef(anyThought());
      if (a == b) break;
      Connection connection{a, b, pick(2) == 0 ? std::optional(true) : std::nullopt, std::nullopt};
      if (pick(2) == 0) connection.referenceBlocks = std::vector<QString>{anyBlock()};
      library.connections.set(connection.id(), connection);
      break;
    }
    case 6: { // a record filed under another pair's key
      const ContentRef a = thoughtRef(anyThought());
      const ContentRef b = thoughtRef(anyThought());
      const ContentRef c = thoughtRef(anyThought());
      if (a == b) break;
      library.connections.set(Connection::idBetween(a, b),
                              Connection{a, c, pick(2) == 0 ? std::optional(false) : std::nullopt, std::nullopt});
      break;
    }
    case 7: library.blockLocations->set(anyBlock(), BlockLocation{anyThought(), std::int64_t(pick(12))}); break;
    case 8: { // a thought that no longer lists anything
      Thought thought = *library.thoughts.find(anyThought());
      thought.blocks.clear();
      library.thoughts.set(thought.id, thought);
      break;
    }
    }
  }
  return library;
}

TEST(RebuildNativeReferences, FollowsTheReferenceRuleOnDamagedLibraries) {
  for (std::uint64_t seed = 1; seed <= 40; ++seed)
    expectSameRebuild(damagedLibrary(seed), "seed " + std::to_string(seed));
}

// Large enough, in blocks and in connections, that the application reads the
// passes over blocks, thoughts and connections in several parts at once,
// whose results must join into the same rebuild.
TEST(RebuildNativeReferences, FollowsTheReferenceRuleOnLargeDamagedLibraries) {
  for (std::uint64_t seed = 1; seed <= 3; ++seed) {
    Collection library = damagedLibrary(seed, 600, 6000, 400);
    std::vector<QString> thoughtIDs;
    library.thoughts.forEach([&](const QString& id, const Thought&) { thoughtIDs.push_back(id); });
    std::sort(thoughtIDs.begin(), thoughtIDs.end());
    std::mt19937_64 random(seed);
    auto anyThought = [&] { return thoughtIDs[random() % thoughtIDs.size()]; };
    // Stale connections of every kind: manual, reference-only, with lists.
    for (int i = 0; i < 5000; ++i) {
      const ContentRef a = thoughtRef(anyThought());
      const ContentRef b = thoughtRef(anyThought());
      if (a == b) continue;
      const std::optional<bool> manual = std::array<std::optional<bool>, 3>{std::nullopt, true, false}[random() % 3];
      Connection connection{a, b, manual, std::nullopt};
      if (random() % 2 == 0) connection.referenceBlocks = std::vector<QString>{QStringLiteral("gone")};
      library.connections.set(connection.id(), connection);
    }
    ASSERT_GT(library.connections.size(), 4096);
    expectSameRebuild(library, "large, seed " + std::to_string(seed));
  }
}

// ---- Stopping --------------------------------------------------------------

// Cuts every pass into three parts and answers the pass's stop checks,
// asking it to stop from the `stopAt`-th check on (never when 0), and
// counts them.
class StoppingParts final : public PartRunner {
public:
  explicit StoppingParts(std::size_t stopAt) : stopAt_(stopAt) {}
  std::size_t partsFor(qsizetype entries) const override { return entries < 100 ? 1 : 3; }
  void run(std::size_t parts, const std::function<void(std::size_t)>& work) const override {
    for (std::size_t part = 0; part < parts; ++part) work(part);
  }
  bool stopRequested() const override { return ++checks_ >= stopAt_ && stopAt_ > 0; }
  std::size_t checks() const { return checks_; }

private:
  std::size_t stopAt_;
  mutable std::size_t checks_ = 0;
};

// Told to stop anywhere in its passes (the blocks, the thoughts, the stored
// connections), a rebuild ends within a few checks of being told and
// leaves the library as it was.
TEST(RebuildNativeReferences, AStoppedRebuildEndsAtOnceAndChangesNothing) {
  const Collection library = damagedLibrary(7, 300, 6000, 80);
  StoppingParts whole(0);
  Collection rebuilt = library;
  rebuildNativeReferences(rebuilt, whole);
  ASSERT_NE(rebuilt.connections, library.connections) << "a whole rebuild must change something here";
  const std::size_t total = whole.checks();
  ASSERT_GT(total, std::size_t(library.blocks.size())) << "checked per block, thought and connection";

  for (const double at : {0.0, 0.3, 0.6, 0.9, 0.97, 1.0}) {
    const std::size_t stopAt = std::max<std::size_t>(1, std::size_t(at * double(total)));
    SCOPED_TRACE(::testing::Message() << "stopped at check " << stopAt << " of " << total);
    StoppingParts stopping(stopAt);
    Collection stopped = library;
    rebuildNativeReferences(stopped, stopping);
    EXPECT_EQ(stopped, library);
    // One more check per part of the pass it was in, and one per pass after.
    EXPECT_LE(stopping.checks(), stopAt + 8);
  }
}

} // namespace
