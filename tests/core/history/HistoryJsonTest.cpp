/*
 * Checks the JSON form of history entries, their changes, writing selections and the two stacks.
 * Values are encoded and compared with exact text or key lists, decoded from handwritten text, or
 * sent through both and compared with the original. The recurring concern is the difference
 * between absent and empty: an absent optional writes no key, while an empty optional list is
 * written and read back as empty. Missing required keys must make decoding fail.
 */
#include "core/foundation/JsonCoding.h"
#include "core/history/History.h"
#include "core/history/HistoryEntry.h"
#include "core/history/ObjectChangeJson.h"
#include "core/history/WritingSelection.h"

#include "tests/core/history/HistoryTesting.h"
#include "tests/core/model/RecordJson.h"

#include <QJsonArray>

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::testing;

namespace {

// Sets only what an entry needs and leaves every optional absent. It must stay equal to the JSON
// text below, which a test decodes and compares with it.
HistoryEntry bareEntry() {
  HistoryEntry entry;
  entry.label = QStringLiteral("Edit text");
  entry.time = {12.5};
  return entry;
}

// The keys are deliberately usable in any order: the encoder writes them alphabetically, this text
// does not, and it must still decode.
const char* kBareEntry = R"({"label":"Edit text","time":12.5,"thoughts":[],"blocks":[],"connections":[],)"
                         R"("workspaces":[],"trashBlocks":[]})";

TEST(HistoryEntry, EmptinessLooksAtChangeListsOnly) {
  HistoryEntry entry = bareEntry();
  EXPECT_TRUE(entry.isEmpty());
  entry.blockLocations.emplace();
  EXPECT_TRUE(entry.isEmpty());
  entry.sessionBefore = AppSession{};
  entry.writingSelectionAfter = WritingSelection{ContentRef::thought("T"), "B", 0, "B", 0, {}};
  entry.coalescingKey = QStringLiteral("edit:t:T");
  EXPECT_TRUE(entry.isEmpty());

  // Each list is tried on a fresh entry, because a shared one would stay non-empty after the first
  // change and hide a list that is not looked at.
  const auto withOne = [](auto edit) {
    HistoryEntry e = bareEntry();
    edit(e);
    return e.isEmpty();
  };
  EXPECT_FALSE(withOne([](HistoryEntry& e) { e.thoughts.push_back({"T"}); }));
  EXPECT_FALSE(withOne([](HistoryEntry& e) { e.blocks.push_back({"B"}); }));
  EXPECT_FALSE(withOne([](HistoryEntry& e) { e.connections.push_back({"C"}); }));
  EXPECT_FALSE(withOne([](HistoryEntry& e) { e.workspaces.push_back({"W"}); }));
  EXPECT_FALSE(withOne([](HistoryEntry& e) { e.trashBlocks.push_back({"B"}); }));
  // A change with only a key is enough to count, while the present but empty list above was not.
  EXPECT_FALSE(withOne([](HistoryEntry& e) { e.blockLocations = {{"B"}}; }));
}

TEST(HistoryEntryJson, WritesOnlyRequiredKeysWhenOptionalsAreAbsent) {
  // Compared byte for byte: keys come out alphabetically, empty required lists are written as [],
  // and absent optionals leave neither a key nor a null. The empty cells list leaves no key
  // either.
  EXPECT_EQ(encodeJson(bareEntry()).value(), QByteArray(R"({"blocks":[],"connections":[],"label":"Edit text",)"
                                                        R"("thoughts":[],"time":12.5,"trashBlocks":[],)"
                                                        R"("workspaces":[]})"));
  const auto decoded = decodeJson<HistoryEntry>(kBareEntry);
  ASSERT_TRUE(decoded.has_value());
  EXPECT_FALSE(decoded->activityOperationID.has_value()) << "a decoded entry never gains an activity id";
  EXPECT_FALSE(decoded->blockLocations.has_value());
  EXPECT_EQ(*decoded, bareEntry());
}

// An absent list would write no key and read back as absent, so the two states stay distinct.
TEST(HistoryEntryJson, PresentEmptyLocationsRoundTripAsEmptyArray) {
  HistoryEntry entry = bareEntry();
  entry.blockLocations.emplace();
  EXPECT_TRUE(encodeJson(entry)->contains(R"("blockLocations":[])"));
  EXPECT_EQ(roundTrip(entry).value(), entry);
}

// Every round starts from the complete text and drops one key, so a failure to decode can only
// come from that key.
TEST(HistoryEntryJson, MissingRequiredKeyFails) {
  for (const char* key : {"label", "time", "thoughts", "blocks", "connections", "workspaces", "trashBlocks"}) {
    QJsonObject object = QJsonDocument::fromJson(kBareEntry).object();
    object.remove(QLatin1StringView(key));
    EXPECT_FALSE(decodeJson<HistoryEntry>(QJsonDocument(object).toJson()).has_value()) << key;
  }
  EXPECT_FALSE(decodeJson<HistoryEntry>(R"({"label":"x","time":1,"thoughts":[{"before":null}],"blocks":[],)"
                                        R"("connections":[],"workspaces":[],"trashBlocks":[]})")
                   .has_value())
      << "a change without key";
}

TEST(HistoryEntryJson, ChangesWriteOnlyPresentSidesAndKeepStoredOrder) {
  HistoryEntry entry = bareEntry();
  entry.activityOperationID = QStringLiteral("OP");
  entry.traversedAt = Timestamp{20};
  entry.sessionAfter = AppSession{ContentRef::thought("T"), QStringLiteral("W"), true};
  entry.writingSelectionBefore = WritingSelection{ContentRef::block("B"), "B", 1, "B", 3, std::vector<QString>{"B"}};
  // Z stands before A on purpose. A computed entry would list A first, but encoding must keep the
  // order it is given.
  entry.blocks = {{"Z", paragraph("Z", "old"), std::nullopt}, {"A", std::nullopt, paragraph("A", "new")}};
  entry.trashBlocks = {{"B", Timestamp{1.5}, Timestamp{2.5}}};
  entry.blockLocations = {{"B", BlockLocation{"T", 0}, std::nullopt}};
  entry.workspaces = {{"W", workspace("W", {card(ContentRef::thought("T"), 1, 2)}), std::nullopt}};

  const QByteArray json = encodeJson(entry).value();
  const QJsonObject object = QJsonDocument::fromJson(json).object();
  // QJsonObject returns its keys sorted, so these lists check which sides were written and not
  // their order in the text.
  EXPECT_EQ(object["blocks"].toArray()[0].toObject().keys(), (QStringList{"before", "key"}));
  EXPECT_EQ(object["blocks"].toArray()[0].toObject()["key"].toString(), "Z") << "stored order kept";
  EXPECT_EQ(object["blocks"].toArray()[1].toObject().keys(), (QStringList{"after", "key"}));
  EXPECT_EQ(object["trashBlocks"].toArray()[0].toObject()["after"].toDouble(), 2.5);
  EXPECT_EQ(roundTrip(entry).value(), entry);
}

// One side is null and the other missing; both read as absent.
TEST(HistoryEntryJson, ChangeWithOnlyKeyDecodesWithBothSidesAbsent) {
  const auto change = decodeJson<ObjectChange<Thought>>(R"({"key":"T","before":null})");
  ASSERT_TRUE(change.has_value());
  EXPECT_EQ(*change, ObjectChange<Thought>{"T"});
}

// Without blocks, exactly the five other keys are written. They are all required, as the text
// below without an end fails to decode.
TEST(WritingSelectionJson, BlocksAreOptionalAndAPresentEmptyListSurvives) {
  WritingSelection selection{ContentRef::thought("T"), "B1", 0, "B2", 4, std::nullopt};
  EXPECT_EQ(encodedKeys(selection), (QStringList{"end", "first", "last", "ref", "start"}));
  selection.blocks = std::vector<QString>{};
  EXPECT_TRUE(encodeJson(selection)->contains(R"("blocks":[])"));
  EXPECT_EQ(roundTrip(selection).value(), selection);

  EXPECT_FALSE(
      decodeJson<WritingSelection>(R"({"ref":{"thought":{"_0":"T"}},"first":"B","start":0,"last":"B"})").has_value());
  const auto noBlocks =
      decodeJson<WritingSelection>(R"({"ref":{"block":{"_0":"B"}},"first":"B","start":0,"last":"B","end":2})");
  ASSERT_TRUE(noBlocks.has_value());
  EXPECT_FALSE(noBlocks->blocks.has_value());
}

TEST(HistoryJson, BothStacksAreRequiredAndKeptWhole) {
  EXPECT_EQ(encodeJson(History()).value(), QByteArray(R"({"redo":[],"undo":[]})"));
  EXPECT_FALSE(decodeJson<History>(R"({"undo":[]})").has_value());
  // The second entry lacks most required keys. It makes the whole history fail instead of being
  // skipped, although the entry before it is complete.
  EXPECT_FALSE(
      decodeJson<History>(QByteArray(R"({"undo":[)") + kBareEntry + R"(,{"label":"x"}],"redo":[]})").has_value());

  History history;
  // Seventy entries must all come back, so any limit on the length of a stack has to be applied
  // somewhere other than decoding.
  for (int i = 0; i < 70; ++i) history.undo.push_back(bareEntry());
  history.redo.push_back(bareEntry());
  EXPECT_EQ(roundTrip(history).value(), history) << "no trimming on decoding";
}

} // namespace
