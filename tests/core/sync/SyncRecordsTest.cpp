/*
 * Pins the JSON text of sync versions, registers and replicas, and checks that comparing two
 * replicas notices a change in pending keys, version order or binding. Encoded text is compared
 * byte for byte, so key order and the leaving out of an absent value are part of what is tested.
 * Decoding is checked both ways: good text has to give back an equal object, and text with a
 * missing or wrongly typed field has to be refused, with the path of the bad field where the test
 * asks for it.
 */
#include "core/foundation/JsonCoding.h"
#include "core/sync/SyncReplica.h"

#include <gtest/gtest.h>

using namespace velmora;

namespace {

// Fills every field with something other than its default, so a field lost in a round trip shows
// up as inequality. The two versions of block:B are concurrent: P:40 has seen Q only up to 2, and
// Q:3 has not seen P at all. One of them is a deletion, so a missing value is covered as well.
SyncReplica sampleReplica() {
  SyncReplica replica =
      SyncReplica::make({QStringLiteral("https://sync.example"), QStringLiteral("acct")}, QStringLiteral("P"));
  replica.counter = 41;
  replica.records.set(
      QStringLiteral("block:B"),
      {{{QStringLiteral("P:40"), {{QStringLiteral("P"), 40}, {QStringLiteral("Q"), 2}}, QStringLiteral("{}")},
        {QStringLiteral("Q:3"), {{QStringLiteral("Q"), 3}}, std::nullopt}}});
  replica.preferredVersions.set(QStringLiteral("block:B"), QStringLiteral("P:40"));
  replica.pending.insert(QStringLiteral("block:B"));
  replica.pending.insert(QStringLiteral("thought:T"));
  replica.baseline.set(QStringLiteral("block:B"), QStringLiteral("{}"));
  return replica;
}

TEST(SyncRecordsJson, VersionsAndRegisters) {
  const SyncVersion deleted{QStringLiteral("P:1"), {{QStringLiteral("P"), 1}}, std::nullopt};
  EXPECT_EQ(encodeJson(deleted), QByteArray(R"({"clock":{"P":1},"id":"P:1"})"));
  // An explicit null reads the same as a missing value, though writing uses only the missing form.
  EXPECT_EQ(decodeJson<SyncVersion>(R"({"id":"P:1","clock":{"P":1},"value":null})"), deleted);
  EXPECT_EQ(encodeJson(SyncRegister{}), QByteArray(R"({"versions":[]})"));
  for (const char* json :
       {R"({"clock":{}})", R"({"id":"x"})", R"({"id":"x","clock":{"P":1.5}})", R"({"id":"x","clock":[]})"})
    EXPECT_FALSE(decodeJson<SyncVersion>(json)) << json;
  EXPECT_FALSE(decodeJson<SyncRegister>("{}"));
}

TEST(SyncRecordsJson, ReplicaRoundTripsAndRequiresEveryKey) {
  const SyncReplica replica = sampleReplica();
  const auto json = encodeJson(replica);
  ASSERT_TRUE(json);
  EXPECT_TRUE(json->contains(R"("pending":["block:B","thought:T"])"));
  EXPECT_EQ(decodeJson<SyncReplica>(*json), replica);

  const QByteArray fresh =
      *encodeJson(SyncReplica::make({QStringLiteral("s"), QStringLiteral("a")}, QStringLiteral("P")));
  EXPECT_EQ(fresh, QByteArray(R"({"baseline":{},"binding":{"accountID":"a","server":"s"},"counter":0,"peerID":"P",)"
                              R"("pending":[],"preferredVersions":{},"records":{}})"));
  for (const char* key : {"\"baseline\"", "\"binding\"", "\"counter\"", "\"peerID\"", "\"pending\"",
                          "\"preferredVersions\"", "\"records\"", "\"accountID\""}) {
    // The key is renamed rather than cut out, so the text stays well-formed JSON and only the
    // missing key can cause the refusal. Searching with the quotes included keeps the match to
    // whole names.
    QByteArray broken = fresh;
    broken.replace(key, "\"renamed\"");
    EXPECT_FALSE(decodeJson<SyncReplica>(broken)) << key;
  }
}

TEST(SyncRecords, EqualityComparesEveryField) {
  const SyncReplica base = sampleReplica();
  SyncReplica pending = base;
  pending.pending.remove(QStringLiteral("thought:T"));
  EXPECT_NE(pending, base);
  pending.pending.insert(QStringLiteral("thought:T"));
  EXPECT_EQ(pending, base);

  SyncReplica reordered = base;
  // This is a copy of the vector, so the swap leaves the stored register alone until the set
  // below. The same two versions in another order must count as a different replica.
  auto versions = reordered.records.find(QStringLiteral("block:B"))->versions;
  std::swap(versions[0], versions[1]);
  reordered.records.set(QStringLiteral("block:B"), {versions});
  EXPECT_NE(reordered, base);

  SyncReplica binding = base;
  binding.binding.accountID = QStringLiteral("other");
  EXPECT_NE(binding, base);
}

} // namespace

namespace {

TEST(SyncRecordsJson, ReadingVersionsIsStrictWithItsPath) {
  struct Case {
    const char* json;
    const char* path;
  };
  const Case cases[] = {
      {R"({"versions":[{"id":"P:1","clock":{"P":1.5}}]})", "versions[0].clock.P"},
      {R"({"versions":[{"id":"P:1","clock":{"P":"1"}}]})", "versions[0].clock.P"},
      {R"({"versions":[{"id":7,"clock":{"P":1}}]})", "versions[0].id"},
      {R"({"versions":[{"id":"P:1","clock":{"P":1},"value":{}}]})", "versions[0].value"},
      {R"({"versions":{}})", "versions"},
  };
  for (const Case& c : cases) {
    const auto read = decodeJson<SyncRegister>(c.json);
    // Must end the test when the read succeeds, because the next line takes the error out of the
    // result.
    ASSERT_FALSE(read) << c.json;
    EXPECT_EQ(read.error().path, QString::fromUtf8(c.path)) << c.json;
  }
  // A counter written with a zero fraction is still a whole number; unknown
  // keys are read past and not written back.
  const auto read = decodeJson<SyncVersion>(R"({"id":"P:1","clock":{"P":2.0},"origin":"x","value":"v"})");
  ASSERT_TRUE(read);
  EXPECT_EQ(read->clock.at(QStringLiteral("P")), 2);
  EXPECT_EQ(encodeJson(*read).value(), QByteArray(R"({"clock":{"P":2},"id":"P:1","value":"v"})"));
}

} // namespace
