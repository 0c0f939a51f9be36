// A record read through JsonRecord (one walk over the object) must decode and
// fail exactly as when every key is looked up on the JsonValue itself.
#include "core/foundation/JsonRecord.h"
#include "core/foundation/JsonCoding.h"

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <string>

using namespace velmora;

namespace {

constexpr std::string_view kLongKey = "measurementsTakenOverALongPeriod"; // longer than the length classes

// Mixes required and optional members, plain values and a list, so that each way of looking up a
// key is used.
struct Probe {
  QString name;
  std::optional<int> count;
  bool flag = false;
  std::optional<int> measurements;
  std::optional<std::vector<int>> values;
  friend bool operator==(const Probe&, const Probe&) = default;
};

// Both readers go through this one template, so they ask for the same keys with the same types.
// Braces evaluate their items from left to right, so with several bad keys the first in this order
// is the one reported on either side: name, count, flag, the long key, values.
template <class Lookup>
Probe readProbe(const Lookup& r) {
  return {r.template required<QString>("name"), r.template optional<int>("count"), r.template required<bool>("flag"),
          r.template optional<int>(kLongKey), r.template optional<std::vector<int>>("values")};
}

// JsonCoding is chosen by type, so reading the same members in two ways takes two types. They add
// nothing to Probe, which lets the results be compared as Probe.
struct ByValue : Probe {};
struct ByRecord : Probe {};

} // namespace

namespace velmora {

// The specialisations have to stand in the template's own namespace, and before the first
// decodeJson that uses them.
template <>
struct JsonCoding<ByValue> {
  static ByValue read(const JsonValue& v) { return {readProbe(v)}; }
};

template <>
struct JsonCoding<ByRecord> {
  // The temporary JsonRecord lives until the whole expression is done, so it outlasts each lookup
  // in readProbe.
  static ByRecord read(const JsonValue& v) { return {readProbe(JsonRecord(v))}; }
};

} // namespace velmora

namespace {

// `count` members named f00, f01, ... before the given ones.
std::string withFillers(int count, const std::string& members) {
  // Adding 100 and dropping the first digit pads to two places: 7 gives 107, then 07, so the key
  // is f07. This holds for counts up to 100. Each filler ends in a comma, so the members given
  // must not be empty.
  std::string json = "{";
  for (int i = 0; i < count; ++i) json += "\"f" + std::to_string(100 + i).substr(1) + "\":" + std::to_string(i) + ",";
  return json + members + "}";
}

struct RecordProbe {
  // Becomes the test's name, so it must stay unique once its other characters are turned into
  // underscores.
  const char* what;
  std::string json; // the probe, read inside {"p":[probe]}
  // Lets GoogleTest show a failing parameter as its JSON instead of as raw bytes.
  friend void PrintTo(const RecordProbe& c, std::ostream* os) { *os << c.json; }
};

class JsonRecordAgrees : public testing::TestWithParam<RecordProbe> {};

// The probe is wrapped in an object and an array so that an error inside it carries a path with a
// key and an index, which both readers must report alike.
TEST_P(JsonRecordAgrees, WithLookupsOnTheValue) {
  const std::string json = "{\"p\":[" + GetParam().json + "]}";
  const QByteArrayView bytes(json.data(), static_cast<qsizetype>(json.size()));
  const auto byValue = decodeJson<std::map<QString, std::vector<ByValue>>>(bytes);
  const auto byRecord = decodeJson<std::map<QString, std::vector<ByRecord>>>(bytes);
  // The outcomes must match before either result is opened: below, the value or the error of
  // byRecord is taken on the word of byValue alone.
  ASSERT_EQ(byValue.has_value(), byRecord.has_value()) << json;
  if (byValue) {
    const Probe& expected = byValue->at(QStringLiteral("p")).front();
    // The two lists hold different types, so the comparison is made on their common base.
    EXPECT_EQ(static_cast<const Probe&>(byRecord->at(QStringLiteral("p")).front()), expected);
  } else {
    EXPECT_EQ(byRecord.error(), byValue.error())
        << byRecord.error().description().toStdString() << " vs " << byValue.error().description().toStdString();
  }
}

// The two required members without braces, so that they can follow other members inside an object.
const std::string kPlain = R"("name":"n","flag":true)";

INSTANTIATE_TEST_SUITE_P(
    Rules, JsonRecordAgrees,
    testing::Values(
        RecordProbe{"all present",
                    R"({"name":"n","count":3,"flag":false,"measurementsTakenOverALongPeriod":7,"values":[1]})"},
        RecordProbe{"optionals absent, unknown keys", R"({"flag":true,"extra":{"name":1},"name":"n","counts":2})"},
        RecordProbe{"null optional", R"({"name":"n","flag":true,"count":null})"},
        RecordProbe{"a repeated key reads its first occurrence", R"({"name":"first","flag":true,"name":"second"})"},
        RecordProbe{"long keys of one length class", R"({"name":"n","flag":true,"measurementsTakenOverALongPeriodX":1,)"
                                                     R"("measurementsTakenOverALongPeriod":2})"},
        RecordProbe{"required missing", R"({"flag":true})"},
        RecordProbe{"required null", R"({"name":null,"flag":true})"},
        RecordProbe{"wrong type", R"({"name":"n","flag":1})"},
        RecordProbe{"wrong type inside", R"({"name":"n","flag":true,"values":[1,"2"]})"},
        RecordProbe{"not an object", R"([1])"}, RecordProbe{"null record", R"(null)"},
        RecordProbe{"empty object", R"({})"},
        // More members than a record gathers: the rest are looked up on the object.
        RecordProbe{"keys past the gathered ones", withFillers(20, R"("count":4,)" + kPlain)},
        RecordProbe{"keys on both sides", withFillers(15, R"("name":"n","count":4,"flag":false)")},
        RecordProbe{"missing past the gathered ones", withFillers(20, R"("name":"n")")},
        RecordProbe{"null past the gathered ones", withFillers(20, R"("name":null,"flag":true)")},
        RecordProbe{"wrong type past the gathered ones", withFillers(20, R"("count":"4",)" + kPlain)}),
    [](const testing::TestParamInfo<RecordProbe>& test) {
      // GoogleTest takes only letters, digits and underscores here, so "null optional" becomes
      // null_optional.
      std::string name;
      for (const char c : std::string(test.param.what)) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return name;
    });

// A missing key is reported at the object that lacks it, here the root with its empty path. A null
// is found at the key itself, so the path names the key.
TEST(JsonRecord, FailuresCarryTheUsualMessages) {
  auto missing = decodeJson<ByRecord>(R"({"flag":true})");
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().message, QStringLiteral("No value associated with key \"name\"."));
  EXPECT_EQ(missing.error().path, QString());

  auto null = decodeJson<ByRecord>(R"({"name":null,"flag":true})");
  ASSERT_FALSE(null.has_value());
  EXPECT_EQ(null.error().message, QStringLiteral("Expected a value for key \"name\" but found null instead."));
  EXPECT_EQ(null.error().path, QStringLiteral("name"));
}

} // namespace
