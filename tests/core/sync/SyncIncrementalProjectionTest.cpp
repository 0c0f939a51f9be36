/*
 * Checks that projecting an edited library as a patch on earlier texts gives the same map as
 * projecting it whole, and that the patch changes no more keys than the edit calls for. The tests
 * project a starting library, edit a copy, then hand the old texts and the old library to the
 * patch. Equality with the full projection shows the result is right, and the list of changed keys
 * shows what stayed untouched. The old texts have to belong to the old library, except where a
 * test passes a foreign map on purpose to see what is left alone.
 */
#include "core/sync/SyncIncrementalProjection.h"
#include "core/sync/SyncFullProjection.h"
#include "core/sync/SyncKeys.h"
#include "tests/core/sync/SyncLibraryFixture.h"

#include <gtest/gtest.h>

#include <limits>

using namespace velmora;
using namespace velmora::SyncProjection;
using namespace velmora::synctest;

namespace {

// The earlier texts matter to a whole projection too, because placements that still fit are taken
// over from them. A comparison with a patch therefore has to pass both the same map.
SyncTexts full(const Collection& library, const SyncTexts& previous = {}) {
  return entities(library, previous).value();
}

// `since` is the library that `previous` was projected from; the differences between it and
// `library` decide which keys are worked on.
SyncTexts patched(const Collection& library, const SyncTexts& previous, const Collection& since) {
  return entities(library, previous, &since).value();
}

// Keys whose text differs between the two maps (present in one only included).
std::vector<QString> changedKeys(const SyncTexts& before, const SyncTexts& after) {
  std::vector<QString> keys;
  // The trailing pack lets one lambda serve as all three callbacks of the diff, whatever texts
  // they receive after the key.
  auto note = [&](const QString& key, const auto&...) { keys.push_back(key); };
  SyncTexts::diff(before, after, note, note, note);
  // Sorted so that the tests do not depend on the order in which the diff reports keys; expected
  // lists must be written in sorted order too.
  std::sort(keys.begin(), keys.end());
  return keys;
}

// One saved workspace, one manual connection and two thoughts, so that a single edit can hit each
// kind of key used below. The location index is built inside libraryOf and is not refreshed by
// later calls to add.
Collection sample() {
  Collection library = libraryOf({{"T1", ids({"A", "B", "C"})}, {"T2", ids({"D", "E"})}});
  Workspace workspace;
  workspace.id = QStringLiteral("W1");
  workspace.saved = true;
  workspace.cards = {Card{ContentRef::thought(QStringLiteral("T1")), 1, 2}};
  workspace.excluded = {ContentRef::block(QStringLiteral("D"))};
  add(library, workspace);
  add(library, Connection{ContentRef::thought(QStringLiteral("T1")), ContentRef::thought(QStringLiteral("T2")), true,
                          std::nullopt});
  return library;
}

TEST(SyncIncrementalProjection, NothingChangedGivesPreviousBack) {
  const Collection library = sample();
  // Even a map that is not this library's projection comes back as it is.
  SyncTexts unrelated;
  unrelated.set(QStringLiteral("thought:X"), QStringLiteral("{}"));
  EXPECT_EQ(patched(library, unrelated, library), unrelated);
  EXPECT_EQ(entities(library, unrelated, nullptr).value(), full(library, unrelated));

  // A new version alone is worked through, and changes nothing.
  const SyncTexts texts = full(library);
  Collection bumped = library;
  // The contents are equal but the version is not, so the shortcut for an unchanged library does
  // not apply.
  ++bumped.version;
  EXPECT_EQ(patched(bumped, texts, library), texts);
}

TEST(SyncIncrementalProjection, EditsTouchOnlyTheirKeys) {
  const Collection library = sample();
  const SyncTexts texts = full(library);

  Collection opened = library;
  Thought t1 = *opened.thoughts.find(QStringLiteral("T1"));
  // The time of opening is not carried over into the thought's text, so merely opening a thought
  // yields no changed key.
  t1.opened = Timestamp{123456};
  add(opened, t1);
  EXPECT_TRUE(changedKeys(texts, patched(opened, texts, library)).empty());

  Collection moved = library;
  t1 = *moved.thoughts.find(QStringLiteral("T1"));
  // B and C keep their relative order and so their positions; moving A behind them needs one new
  // placement. The thought's own text does not change, as it holds no block list.
  t1.blocks = ids({"B", "C", "A"});
  add(moved, t1);
  const SyncTexts afterMove = patched(moved, texts, library);
  EXPECT_EQ(afterMove, full(moved, texts));
  EXPECT_EQ(changedKeys(texts, afterMove), ids({"placement:A"}));

  Collection typed = library;
  Block d = *typed.blocks.find(QStringLiteral("D"));
  d.text += u'!';
  add(typed, d);
  EXPECT_EQ(changedKeys(texts, patched(typed, texts, library)), ids({"block:D"}));

  // Patched, not projected again: a key it has no reason to touch stays.
  SyncTexts extra = texts;
  extra.set(QStringLiteral("thought:Stray"), QStringLiteral("{}"));
  EXPECT_EQ(changedKeys(extra, patched(typed, extra, library)), ids({"block:D"}));
}

TEST(SyncIncrementalProjection, DeletingAThought) {
  const Collection library = sample();
  const SyncTexts texts = full(library);
  Collection deleted = library;
  deleted.thoughts.remove(QStringLiteral("T2"));
  deleted.blocks.remove(QStringLiteral("E")); // D stays, listed nowhere
  const SyncTexts after = patched(deleted, texts, library);
  EXPECT_EQ(after, full(deleted, texts));
  // The connection between T1 and T2 is not in this list: its key stays although one of its ends
  // is gone. D keeps its placement through the location index, which still names T2.
  EXPECT_EQ(changedKeys(texts, after), ids({"block:E", "placement:E", "thought:T2"}));
  EXPECT_EQ(textAt(after, placementKey(u"D")), textAt(texts, placementKey(u"D")));
}

TEST(SyncIncrementalProjection, ConnectionsAndWorkspaces) {
  const Collection library = sample();
  const SyncTexts texts = full(library);
  const QString connectionID = QStringLiteral("t:T1|t:T2");

  Collection referenceOnly = library;
  Connection connection = *referenceOnly.connections.find(connectionID);
  // A connection with this flag set to false has no key, so switching it off removes the entry and
  // switching it back must restore the very same text.
  connection.manual = false;
  add(referenceOnly, connection);
  const SyncTexts withoutConnection = patched(referenceOnly, texts, library);
  EXPECT_EQ(changedKeys(texts, withoutConnection), ids({"connection:t:T1|t:T2"}));
  EXPECT_EQ(patched(library, withoutConnection, referenceOnly), texts);

  Collection zoomed = library;
  Workspace workspace = *zoomed.workspaces.find(QStringLiteral("W1"));
  // Zoom and pan are written as fixed values, so a changed view leaves the texts equal.
  workspace.zoom = 3;
  workspace.panY = -20;
  add(zoomed, workspace);
  EXPECT_EQ(patched(zoomed, texts, library), texts);

  Collection broken = library;
  // JSON has no form for infinity, so encoding this card fails and the whole call has to fail with
  // it.
  workspace.cards[0].x = std::numeric_limits<double>::infinity();
  add(broken, workspace);
  EXPECT_FALSE(entities(broken, texts, &library)); // no partial map
  workspace.cards[0].x = 1;

  Collection unsaved = library;
  workspace.saved = false;
  add(unsaved, workspace);
  EXPECT_EQ(changedKeys(texts, patched(unsaved, texts, library)),
            ids({"card:W1:t:T1", "excluded:W1:b:D", "workspace:W1"}));
}

TEST(SyncIncrementalProjection, LocationsAppearingAndDisappearing) {
  Collection library = sample();
  Thought t1 = *library.thoughts.find(QStringLiteral("T1"));
  t1.blocks = ids({"A", "B"}); // C: listed nowhere, remembered in T1
  add(library, t1);
  Collection forgotten = library;
  // Without the index nothing says where C belongs, since no thought lists it; T1 and its listed
  // blocks are the same in both libraries, so the index alone must trigger the work.
  forgotten.blockLocations.reset();
  const SyncTexts bare = full(forgotten);
  EXPECT_FALSE(textAt(bare, placementKey(u"C")));
  const SyncTexts indexed = patched(library, bare, forgotten);
  EXPECT_EQ(indexed, full(library, bare));
  // The index remembers C at 2 in T1, which gives 3 as the second digit.
  EXPECT_EQ(textAt(indexed, placementKey(u"C")),
            QStringLiteral(R"({"position":{"digits":[32768,3]},"thoughtID":"T1"})"));
  EXPECT_EQ(patched(forgotten, indexed, library), full(forgotten, indexed));
}

TEST(SyncIncrementalProjection, ABlockListedTwiceFallsBackToTheWholeLibrary) {
  const Collection library = sample();
  const SyncTexts texts = full(library);
  // A bad import lists B in a new thought as well.
  Collection imported = library;
  add(imported, thought("T0", ids({"B"})));
  const SyncTexts after = patched(imported, texts, library);
  EXPECT_EQ(after, full(imported, texts));
  // Then the lower thought changes: the one last in id order still places B.
  Collection edited = imported;
  Thought t0 = *edited.thoughts.find(QStringLiteral("T0"));
  // T0 is the changed record and lists B, but T1 lists it as well and comes later in id order. A
  // patch looking at T0 alone would move B there.
  t0.blocks = ids({"X", "B"});
  add(edited, t0);
  EXPECT_EQ(patched(edited, after, imported), full(edited, after));
}

} // namespace
