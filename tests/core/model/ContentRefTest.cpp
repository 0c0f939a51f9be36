/*
 * Pins down how a reference to a thought or a block, and a connection between two of them, are
 * identified, compared and written as JSON. The two shared constants carry the same raw id, so a
 * check that tells them apart rests on the kind alone. The JSON tests compare exact bytes when
 * encoding, and decode both accepted and refused input.
 */
#include "core/model/ContentRef.h"
#include "core/foundation/JsonCoding.h"
#include "core/model/Connection.h"

#include <gtest/gtest.h>

#include <set>

using namespace velmora;

namespace {

const ContentRef kThoughtA = ContentRef::thought(QStringLiteral("A"));
const ContentRef kBlockA = ContentRef::block(QStringLiteral("A"));

// A failed encoding becomes a marker that equals no expected JSON, so the check fails with
// readable text instead of dereferencing an empty result.
QByteArray encoded(const auto& value) {
  const auto json = encodeJson(value);
  return json ? *json : QByteArray("<failed>");
}

TEST(ContentRef, KindMakesTheIdentity) {
  EXPECT_EQ(kThoughtA.id(), QStringLiteral("t:A"));
  EXPECT_EQ(kBlockA.id(), QStringLiteral("b:A"));
  EXPECT_EQ(kThoughtA.rawID, kBlockA.rawID);
  EXPECT_NE(kThoughtA, kBlockA);
  EXPECT_NE(qHash(kThoughtA), qHash(kBlockA));
  EXPECT_NE(PersistentHash<ContentRef>{}(kThoughtA), PersistentHash<ContentRef>{}(kBlockA));
  EXPECT_EQ((std::set<ContentRef>{kBlockA, kThoughtA, ContentRef::thought(QStringLiteral("A"))}.size()), 2u);
}

TEST(Connection, IdIsTheSortedEndIdsWhicheverEndComesFirst) {
  const ContentRef thought = ContentRef::thought(QStringLiteral("T1"));
  const ContentRef block = ContentRef::block(QStringLiteral("B9"));
  const Connection forward{thought, block};
  const Connection backward{block, thought};
  EXPECT_EQ(forward.id(), QStringLiteral("b:B9|t:T1"));
  EXPECT_EQ(backward.id(), QStringLiteral("b:B9|t:T1"));
  // Equality looks at the ends in order, so two connections can share an id and still be unequal.
  EXPECT_NE(forward, backward);

  const auto idOf = [](const char16_t* a, const char16_t* b) {
    return Connection{ContentRef::thought(QString::fromUtf16(a)), ContentRef::thought(QString::fromUtf16(b))}.id();
  };
  EXPECT_EQ(idOf(u"x", u"X"), QStringLiteral("t:X|t:x"));
  // Neither separator is escaped, so the id serves for comparison but can't be split back into its
  // ends.
  EXPECT_EQ(idOf(u"c:d", u"a|b"), QStringLiteral("t:a|b|t:c:d"));
  EXPECT_EQ(idOf(u"A", u"A"), QStringLiteral("t:A|t:A"));
  // Ordered by code points of the composed form: a decomposed "é" sorts after "f".
  EXPECT_EQ(idOf(u"e\u0301", u"f"), QString::fromUtf16(u"t:f|t:e\u0301"));
}

TEST(Connection, OtherEndAndManualFlag) {
  const ContentRef b = ContentRef::block(QStringLiteral("B"));
  Connection connection{kThoughtA, b};
  EXPECT_EQ(connection.other(kThoughtA), b);
  EXPECT_EQ(connection.other(b), kThoughtA);
  // Block A has the raw id of the first end but another kind, so it isn't an end of this
  // connection.
  EXPECT_EQ(connection.other(kBlockA), std::nullopt);
  EXPECT_EQ((Connection{kThoughtA, kThoughtA}.other(kThoughtA)), kThoughtA);

  // An unset flag counts as manual and an explicit false does not. Unset and true still compare
  // unequal, as the last check shows.
  EXPECT_TRUE(connection.isManual());
  connection.manual = false;
  EXPECT_FALSE(connection.isManual());
  connection.manual = true;
  EXPECT_TRUE(connection.isManual());
  EXPECT_NE(connection, (Connection{kThoughtA, b}));
}

TEST(ContentRefJson, CaseObjectWithPayload) {
  EXPECT_EQ(encoded(kThoughtA), QByteArray(R"({"thought":{"_0":"A"}})"));
  EXPECT_EQ(encoded(kBlockA), QByteArray(R"({"block":{"_0":"A"}})"));
  EXPECT_EQ(decodeJson<ContentRef>(R"({"block":{"_0":"A","extra":1}})"), kBlockA);
  // Unknown names are neither counted nor a failure.
  EXPECT_EQ(decodeJson<ContentRef>(R"({"note":1,"thought":{"_0":"A"}})"), kThoughtA);
}

TEST(ContentRefJson, RefusesAnythingButExactlyOneCase) {
  // Only known case names are counted: an empty object and a lone unknown name both count as zero.
  const QString wrongCount = QStringLiteral("Invalid number of keys found, expected one.");
  for (const char* json : {R"({"thought":{"_0":"A"},"block":{"_0":"B"}})", R"({})", R"({"note":{"_0":"A"}})"}) {
    const auto result = decodeJson<ContentRef>(json);
    ASSERT_FALSE(result) << json;
    EXPECT_EQ(result.error().message, wrongCount) << json;
  }
  // One case is named but its payload is missing or of the wrong type, or the value is no object
  // at all.
  for (const char* json : {R"({"block":{}})", R"({"block":{"_0":5}})", R"({"block":{"_0":null}})",
                           R"({"thought":null})", R"({"thought":"A"})", R"("t:A")"})
    EXPECT_FALSE(decodeJson<ContentRef>(json)) << json;
}

TEST(ConnectionJson, OptionalFieldsAndTheirAbsence) {
  const Connection plain{kThoughtA, kBlockA};
  EXPECT_EQ(encoded(plain), QByteArray(R"({"a":{"thought":{"_0":"A"}},"b":{"block":{"_0":"A"}}})"));

  Connection withEmptyList = plain;
  // An empty list is written as [] and stays distinct from an absent one, which leaves no key.
  withEmptyList.referenceBlocks = std::vector<QString>{};
  withEmptyList.manual = false;
  EXPECT_EQ(encoded(withEmptyList),
            QByteArray(R"({"a":{"thought":{"_0":"A"}},"b":{"block":{"_0":"A"}},"manual":false,"referenceBlocks":[]})"));
  EXPECT_EQ(decodeJson<Connection>(encoded(withEmptyList)), withEmptyList);
  EXPECT_NE(withEmptyList, (Connection{kThoughtA, kBlockA, false, std::nullopt}));

  const QByteArray ends = R"("a":{"thought":{"_0":"A"}},"b":{"block":{"_0":"A"}})";
  // An explicit null reads as an absent field.
  EXPECT_EQ(decodeJson<Connection>("{" + ends + R"(,"manual":null,"referenceBlocks":null,"id":"x"})"), plain);
  // The list keeps its order and its repeats when decoded.
  const auto decoded = decodeJson<Connection>("{" + ends + R"(,"referenceBlocks":["B1","B0","B1"]})");
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->referenceBlocks, (std::vector<QString>{"B1", "B0", "B1"}));

  for (const QByteArray& json :
       {QByteArray(R"({"a":{"thought":{"_0":"A"}}})"), "{" + ends + R"(,"manual":"yes"})",
        "{" + ends + R"(,"referenceBlocks":[1]})", QByteArray(R"({"a":{"thought":{"_0":"A"}},"b":{}})")})
    EXPECT_FALSE(decodeJson<Connection>(json)) << json.constData();
}

} // namespace
