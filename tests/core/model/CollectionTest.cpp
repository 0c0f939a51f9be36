/*
 * Checks that a whole library survives being written to and read from JSON, and that the stored
 * form has a fixed shape. Small literal libraries cover the required keys, the optional index and
 * unknown keys, and generated ones cover volume. The location index is carried as data and is not
 * verified on reading. The generated libraries also serve to compare stored connections with ones
 * rebuilt from the writing, and to show that editing a copy leaves its source alone.
 */
#include "core/model/Collection.h"

#include "bench/support/LibraryGenerator.h"
#include "core/foundation/JsonCoding.h"
#include "core/model/ThoughtReferences.h"

#include <gtest/gtest.h>

using namespace velmora;

namespace {

// The keys are in alphabetical order because encoded output is compared with this text byte for
// byte.
const QByteArray kEmptyLibrary =
    R"({"blockLocations":{},"blocks":{},"connections":{},"thoughts":{},"trashBlocks":{},"version":1,"workspaces":{}})";

TEST(Collection, NewLibraryEncodesAllSevenKeys) {
  EXPECT_EQ(encodeJson(Collection()).value(), kEmptyLibrary);
  EXPECT_EQ(decodeJson<Collection>(kEmptyLibrary).value(), Collection());
}

// A missing key and a null both give a library without an index, which is unequal to a new one
// since that starts with an empty index. Writing it again leaves the key out, so the difference is
// not lost.
TEST(Collection, AbsentIndexDiffersFromEmptyIndex) {
  for (
      const char* json :
      {R"({"version":1,"thoughts":{},"blocks":{},"connections":{},"workspaces":{},"trashBlocks":{}})",
       R"({"version":1,"thoughts":{},"blocks":{},"connections":{},"workspaces":{},"trashBlocks":{},"blockLocations":null})"}) {
    const auto library = decodeJson<Collection>(json);
    ASSERT_TRUE(library.has_value()) << library.error().description().toStdString();
    EXPECT_FALSE(library->blockLocations.has_value());
    EXPECT_NE(*library, Collection());
    EXPECT_FALSE(encodeJson(*library).value().contains("blockLocations"));
  }
}

// A version other than 1 is neither refused nor reset, but a key the decoder does not know is gone
// after the next write.
TEST(Collection, VersionKeptAndUnknownKeysDropped) {
  const auto library = decodeJson<Collection>(
      R"({"version":7,"thoughts":{},"blocks":{},"connections":{},"workspaces":{},"trashBlocks":{},"blockLocations":{},"future":[1]})");
  ASSERT_TRUE(library.has_value());
  EXPECT_EQ(library->version, 7);
  // replace edits in place, so it works on a copy of the constant.
  EXPECT_EQ(encodeJson(*library).value(), QByteArray(kEmptyLibrary).replace("\"version\":1", "\"version\":7"));
}

TEST(Collection, EveryKeyButTheIndexIsRequired) {
  const std::vector<std::pair<const char*, const char*>> members = {{"version", "1"},     {"thoughts", "{}"},
                                                                    {"blocks", "{}"},     {"connections", "{}"},
                                                                    {"workspaces", "{}"}, {"trashBlocks", "{}"}};
  // Each pass leaves out one of the six members and joins the rest. The index is absent
  // throughout, which by itself is allowed, so the failure comes from the member left out.
  for (std::size_t left = 0; left < members.size(); ++left) {
    QByteArrayList parts;
    for (std::size_t i = 0; i < members.size(); ++i)
      if (i != left) parts << QByteArray("\"") + members[i].first + "\":" + members[i].second;
    const QByteArray json = "{" + parts.join(',') + "}";
    EXPECT_FALSE(decodeJson<Collection>(json).has_value()) << json.constData();
  }
  // A key of the wrong type fails as well: here thoughts is an array instead of an object.
  EXPECT_FALSE(decodeJson<Collection>(
                   R"({"version":1,"thoughts":[],"blocks":{},"connections":{},"workspaces":{},"trashBlocks":{}})")
                   .has_value());
}

// The entry names a block and a thought that do not exist, at position 99. Reading must not drop
// or repair it, since entries are checked where they are used.
TEST(Collection, StaleLocationsPassThroughUntouched) {
  Collection library;
  library.blockLocations->set(QStringLiteral("B"), BlockLocation{QStringLiteral("gone"), 99});
  const auto json = encodeJson(library).value();
  EXPECT_TRUE(json.contains(R"("blockLocations":{"B":{"index":99,"thoughtID":"gone"}})"));
  EXPECT_EQ(decodeJson<Collection>(json).value(), library);
}

TEST(Collection, GeneratedLibraryRoundTripsByteIdentically) {
  const Collection library = generateLibrary(
      {.thoughts = 60, .blocks = 900, .workspaces = 4, .cardsPerWorkspace = 12, .firstThoughtBlocks = 40});
  // A fixed count guards against a generator that returns too little and lets the comparisons
  // below pass on almost nothing.
  ASSERT_EQ(library.blocks.size(), 900);
  const QByteArray first = encodeJson(library).value();
  const auto decoded = decodeJson<Collection>(first);
  ASSERT_TRUE(decoded.has_value()) << decoded.error().description().toStdString();
  EXPECT_EQ(*decoded, library);
  // Encoding what was decoded gives the same bytes, which is stricter than equal values because
  // key order and number format count too.
  EXPECT_EQ(encodeJson(*decoded).value(), first);
  // The same settings must give an equal library, so a failure can be reproduced.
  EXPECT_EQ(generateLibrary(
                {.thoughts = 60, .blocks = 900, .workspaces = 4, .cardsPerWorkspace = 12, .firstThoughtBlocks = 40}),
            library);
}

TEST(Collection, GeneratedReferencesAgreeWithTheWriting) {
  const Collection library = generateLibrary(
      {.thoughts = 80, .blocks = 1200, .workspaces = 2, .cardsPerWorkspace = 5, .firstThoughtBlocks = 30});
  Collection rebuilt = library;
  // Works out the references again from the text of the blocks, in a copy, so the stored
  // connections remain for comparison.
  rebuildNativeReferences(rebuilt);
  QStringList differences;
  // The diff gathers the ids that were added, removed or changed instead of testing plain
  // equality, so a failure names the connections at fault.
  Collection::Connections::diff(
      library.connections, rebuilt.connections,
      [&](const QString& id, const Connection&) { differences << QStringLiteral("added ") + id; },
      [&](const QString& id, const Connection&) { differences << QStringLiteral("removed ") + id; },
      [&](const QString& id, const Connection&, const Connection&) { differences << QStringLiteral("changed ") + id; });
  EXPECT_TRUE(differences.isEmpty()) << differences.join(u'\n').toStdString();
}

TEST(Collection, CopiesAreIndependent) {
  const Collection library = generateLibrary(
      {.thoughts = 20, .blocks = 200, .workspaces = 1, .cardsPerWorkspace = 3, .firstThoughtBlocks = 20});
  Collection copy = library;
  // The block is taken from the first thought's list, so that thought must exist and hold at least
  // one block; the settings above ask for 20.
  const QString id = library.thoughts.find(generatedThoughtID(0))->blocks.front();
  Block changed = *copy.blocks.find(id);
  changed.text += QStringLiteral("!");
  // Setting the record in the copy must not reach the library, even if the two share storage
  // inside.
  copy.blocks.set(id, changed);
  EXPECT_NE(copy, library);
  EXPECT_NE(library.blocks.find(id)->text, changed.text);
}

} // namespace
