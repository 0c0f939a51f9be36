/*
 * Encodes and decodes values as JSON and compares the exact bytes, the values that come back, and
 * the path and message of an error. Sample and Reference gain their JSON form from the JsonCoding
 * specialisations here, and Shade from its table of raw strings; lists, sets and maps around them
 * need no code in these tests. Exact bytes can be expected because object keys come out sorted,
 * whatever order they were written in. A failure is returned in the result, so tests look at
 * has_value before they read the error.
 */
#include "core/foundation/JsonCoding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace velmora;

namespace {

enum class Shade { light, dark };

// Covers a required text, an optional number, a list of enumeration values and a time, so one
// record reaches most of the rules for decoding.
struct Sample {
  QString name;
  std::optional<int> count;
  std::vector<Shade> shades;
  Timestamp created;
  friend bool operator==(const Sample&, const Sample&) = default;
};

// A payload enumeration in the {"case": {"_0": payload}} form.
struct Reference {
  // Picks the case name: true stands for "thought" and false for "block".
  bool isThought = true;
  QString id;
  friend bool operator==(const Reference&, const Reference&) = default;
};

} // namespace

namespace velmora {

// The one table serves both directions. A string that is not listed fails to decode, as "grey"
// does in the strictness cases, and does not fall back to a default.
template <>
struct RawStrings<Shade> {
  static constexpr const char* typeName = "Shade";
  static constexpr std::pair<Shade, std::string_view> entries[] = {{Shade::light, "light"}, {Shade::dark, "dark"}};
};

template <>
struct JsonCoding<Sample> {
  // A required key fails when it is absent or null, while an optional one reads as empty in both
  // cases. Keys that are not asked for here are ignored.
  static Sample read(const JsonValue& v) {
    return {v.required<QString>("name"), v.optional<int>("count"), v.required<std::vector<Shade>>("shades"),
            v.required<Timestamp>("created")};
  }
  // The members are written out of key order, shades first. The tests expect count, created, name,
  // shades, so the sorting has to come from the writer.
  static void write(JsonWriter& w, const Sample& s) {
    w.beginObject();
    w.field("shades", s.shades);
    w.field("name", s.name);
    // An empty optional writes neither key nor null.
    w.optionalField("count", s.count);
    w.field("created", s.created);
    w.endObject();
  }
};

template <>
struct JsonCoding<Reference> {
  // The object must have exactly one key. That key is the case name and its value is the body,
  // from which the payload is read under "_0".
  static Reference read(const JsonValue& v) {
    return v.readCase([](std::string_view name, const JsonValue& body) {
      if (name == "thought") return Reference{true, body.required<QString>("_0")};
      if (name == "block") return Reference{false, body.required<QString>("_0")};
      // The lambda has no value to return after this call, so fail must not come back to it.
      body.fail(QStringLiteral("Unknown case"));
    });
  }
  static void write(JsonWriter& w, const Reference& r) { w.writeCasePayload(r.isThought ? "thought" : "block", r.id); }
};

} // namespace velmora

namespace {

// ASSERT macros can only be used in functions returning void, so a failed encoding is noted with
// EXPECT. The caller then goes on with an empty array, which its own comparison refuses.
QByteArray encoded(const auto& value) {
  auto result = encodeJson(value);
  EXPECT_TRUE(result.has_value());
  return result.value_or(QByteArray());
}

TEST(JsonWriter, SortsKeysAtEveryLevelAndOmitsAbsentOptionals) {
  // The last braces build the Timestamp, which is written as a bare number, 12.5.
  Sample s{QStringLiteral("A \"q\"\n"), std::nullopt, {Shade::dark, Shade::light}, {12.5}};
  EXPECT_EQ(encoded(s), QByteArray(R"({"created":12.5,"name":"A \"q\"\n","shades":["dark","light"]})"));
  s.count = 3;
  EXPECT_EQ(encoded(s), QByteArray(R"({"count":3,"created":12.5,"name":"A \"q\"\n","shades":["dark","light"]})"));

  // The outer map and the records inside it are sorted alike, and an empty list is still written,
  // as [].
  std::map<QString, std::vector<Sample>> nested{{QStringLiteral("b"), {s}}, {QStringLiteral("a"), {}}};
  EXPECT_EQ(encoded(nested),
            QByteArray(R"({"a":[],"b":[{"count":3,"created":12.5,"name":"A \"q\"\n","shades":["dark","light"]}]})"));
}

TEST(JsonWriter, WritesUnicodeRawAndEscapesControls) {
  // Only the control character is escaped. U+2028 and the emoji go out as their UTF-8 bytes.
  EXPECT_EQ(encoded(QString::fromUtf8("é\u2028😀\x01")), QByteArray("\"é\u2028😀\\u0001\""));
}

TEST(JsonWriter, RefusesNonFiniteNumbersWithPath) {
  // JSON has no way to write NaN or infinity, so the encoding fails as a whole. The good 1.0
  // stands first, which makes the bad value's index 1 and shows that the path counts elements.
  for (double bad : {std::nan(""), std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()}) {
    std::map<QString, std::vector<double>> value{{QStringLiteral("xs"), {1.0, bad}}};
    auto result = encodeJson(value);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().path, QStringLiteral("xs[1]"));
  }
}

TEST(JsonNumbers, RoundTripExactly) {
  const Timestamp t{700000000.123456};
  EXPECT_EQ(encoded(t), QByteArray("700000000.123456"));
  EXPECT_EQ(decodeJson<Timestamp>(encoded(t)).value(), t);

  // 2^53 + 1 is the first whole number a double cannot hold. Passing through one would give
  // 9007199254740992, so integers need a path of their own in both directions.
  const std::int64_t big = (std::int64_t(1) << 53) + 1;
  EXPECT_EQ(encoded(big), QByteArray("9007199254740993"));
  EXPECT_EQ(decodeJson<std::int64_t>("9007199254740993").value(), big);
  // The magnitude 2^63 is one more than the largest positive int64, so this number cannot be read
  // as a positive value and then negated.
  EXPECT_EQ(decodeJson<std::int64_t>("-9223372036854775808").value(), std::numeric_limits<std::int64_t>::min());

  // The list reaches both ends of the range: 5e-324 is the smallest positive double and
  // 1.7976931348623157e308 the largest.
  for (double d : {0.1, -0.0, 1e-300, 5e-324, 1.7976931348623157e308, 123456789.98765433, 1.0 / 3.0})
    EXPECT_EQ(decodeJson<double>(encoded(d)).value(), d) << encoded(d).constData();
}

TEST(JsonReader, DecodesRecordsAndIgnoresUnknownKeys) {
  // The whole number 3 is accepted for a time, the null count reads as absent, and the nested
  // value under "extra" is skipped.
  auto s = decodeJson<Sample>(R"({"name":"n","shades":["light"],"created":3,"extra":{"deep":[1]},"count":null})");
  ASSERT_TRUE(s.has_value()) << s.error().description().toStdString();
  EXPECT_EQ(*s, (Sample{QStringLiteral("n"), std::nullopt, {Shade::light}, {3.0}}));
}

struct StrictCase {
  const char* json;
  // Where the error must be reported: keys joined by dots, indexes in brackets, and empty for the
  // document itself.
  const char* path;
};

class JsonStrictness : public testing::TestWithParam<StrictCase> {};

TEST_P(JsonStrictness, FailsWithPath) {
  // The record sits in a map under "s", so that each path must also include the level above the
  // record.
  auto result = decodeJson<std::map<QString, Sample>>(GetParam().json);
  ASSERT_FALSE(result.has_value()) << GetParam().json;
  EXPECT_EQ(result.error().path, QString::fromUtf8(GetParam().path)) << result.error().description().toStdString();
  EXPECT_FALSE(result.error().message.isEmpty());
}

// A missing name is reported at "s", a null one at "s.name". The number 4294967296 is 2^32, which
// would become 0 if it were cut down to 32 bits. The document that breaks off has an empty path
// although "s" was already open, because it is not valid JSON as a whole.
INSTANTIATE_TEST_SUITE_P(Rules, JsonStrictness,
                         testing::Values(
                             // a required key missing, or null
                             StrictCase{R"({"s":{"shades":[],"created":1}})", "s"},
                             StrictCase{R"({"s":{"name":null,"shades":[],"created":1}})", "s.name"},
                             // a wrong type is an error, never a default
                             StrictCase{R"({"s":{"name":5,"shades":[],"created":1}})", "s.name"},
                             StrictCase{R"({"s":{"name":"x","shades":[],"created":"1"}})", "s.created"},
                             StrictCase{R"({"s":{"name":"x","shades":{},"created":1}})", "s.shades"},
                             StrictCase{R"({"s":{"name":"x","count":"3","shades":[],"created":1}})", "s.count"},
                             StrictCase{R"({"s":{"name":"x","count":true,"shades":[],"created":1}})", "s.count"},
                             // integers are exact and in range
                             StrictCase{R"({"s":{"name":"x","count":1.5,"shades":[],"created":1}})", "s.count"},
                             StrictCase{R"({"s":{"name":"x","count":4294967296,"shades":[],"created":1}})", "s.count"},
                             // an unknown raw string fails
                             StrictCase{R"({"s":{"name":"x","shades":["light","grey"],"created":1}})", "s.shades[1]"},
                             // the document itself
                             StrictCase{R"([])", ""}, StrictCase{R"({"s":{"name":"x",)", ""}));

// The clipboard hands over a null QByteArray when it offers no such type: a
// view without bytes is refused like any other document that isn't JSON.
TEST(JsonReader, NoBytesAtAllAreNotJson) {
  // Two views made from null data and one that has an address but no length: all must give the
  // same error.
  for (const QByteArrayView none : {QByteArrayView(), QByteArrayView(QByteArray()), QByteArrayView("", 0)}) {
    const auto result = decodeJson<std::vector<std::int64_t>>(none);
    ASSERT_FALSE(result.has_value());
    EXPECT_TRUE(result.error().message.startsWith(QStringLiteral("The given data was not valid JSON")));
  }
}

// A library keeps the strings it reads for the whole session: text beyond
// ASCII takes fewer UTF-16 units than UTF-8 bytes, and holds no room for the
// difference.
TEST(JsonReader, StringsHoldNoRoomBeyondTheirText) {
  const struct {
    const char* name;
    // The Latin text is split after \x9F because a hex escape takes in every hex digit that
    // follows, and the next letter, e, is one.
    const char* json;
  } cases[] = {
      {"ASCII", "\"plain words\""},
      {"Latin", "\"caf\xC3\xA9 na\xC3\xAFve Stra\xC3\x9F"
                "e\""},
      {"Cyrillic", "\"\xD0\xBF\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 \xD0\xBC\xD0\xB8\xD1\x80\""},
      {"CJK", "\"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE6\x96\x87\xE7\xAB\xA0\""},
      {"escaped", "\"tab\\tand \\u00e9\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString text = decodeJson<QString>(QByteArrayView(c.json)).value();
    EXPECT_FALSE(text.isEmpty());
    // Room reserved by the byte count would show here: the Latin text has 17 units but 20 bytes in
    // UTF-8.
    EXPECT_EQ(text.capacity(), text.size());
  }
}

// The first number is 2^63, one past the largest int64. A fraction or exponent is no fault in
// itself: 2.0 is whole and is accepted, where 1.5 is refused for an integer above.
TEST(JsonReader, Int64Limits) {
  EXPECT_FALSE(decodeJson<std::int64_t>("9223372036854775808").has_value());
  EXPECT_FALSE(decodeJson<std::int64_t>("1e30").has_value());
  EXPECT_EQ(decodeJson<std::int64_t>("2.0").value(), 2);
  EXPECT_EQ(decodeJson<double>("7").value(), 7.0);
}

TEST(JsonCases, PayloadEnumerationForm) {
  const Reference r{false, QStringLiteral("B1")};
  EXPECT_EQ(encoded(r), QByteArray(R"({"block":{"_0":"B1"}})"));
  EXPECT_EQ(decodeJson<Reference>(encoded(r)).value(), r);

  // No key and two keys give the same message, since either way there is no single case name.
  for (const char* bad : {R"({})", R"({"thought":{"_0":"a"},"block":{"_0":"b"}})"}) {
    auto result = decodeJson<Reference>(bad);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().message, QStringLiteral("Invalid number of keys found, expected one."));
  }
  // With one valid case name the body is still checked: it must be an object, and it must hold
  // "_0".
  EXPECT_FALSE(decodeJson<Reference>(R"({"thought":"a"})").has_value());
  EXPECT_FALSE(decodeJson<Reference>(R"({"thought":{}})").has_value());
}

TEST(JsonCoding, SetsAndStringMaps) {
  const std::set<QString> tags{QStringLiteral("b"), QStringLiteral("a")};
  EXPECT_EQ(decodeJson<std::set<QString>>(encoded(tags)).value(), tags);
  // Repeated elements are no error for a set; they fall together into one.
  EXPECT_EQ(decodeJson<std::set<QString>>(R"(["a","a","b"])").value(), tags);

  const std::map<QString, int> counts{{QString::fromUtf8("é"), 1}, {QStringLiteral("z"), 2}};
  // z comes before é: its byte 0x7A is lower than 0xC3, the first byte of é in UTF-8. A sort by
  // the rules of a language would put them the other way round.
  EXPECT_EQ(encoded(counts), QByteArray("{\"z\":2,\"é\":1}"));
  EXPECT_EQ((decodeJson<std::map<QString, int>>(encoded(counts)).value()), counts);
}

} // namespace
