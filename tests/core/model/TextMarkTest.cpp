/*
 * Exercises the JSON coding of TextMark in both directions. Encoding is judged by the set of keys
 * it writes, decoding by the mark or the error it yields. A round trip ties the two together
 * through TextMark's equality, which tells an unset optional from one set to false.
 */
#include "core/model/TextMark.h"

#include "tests/core/model/RecordJson.h"

#include <gtest/gtest.h>

using namespace velmora;
using velmora::testing::encodedKeys;
using velmora::testing::roundTrip;

namespace {

TEST(TextMarkJson, APlainMarkWritesOnlyTheFiveRequiredKeys) {
  EXPECT_EQ(encodedKeys(TextMark{0, 4, true}), (QStringList{"bold", "code", "italic", "length", "start"}));
}

TEST(TextMarkJson, RoundTripsEveryOptionalField) {
  // Start and length differ, and so do italic and its neighbours, so that swapped fields would
  // show as inequality.
  TextMark mark{3, 1, false, true, false};
  mark.link = QStringLiteral("https://example.com");
  mark.dateMention = DateMention{QStringLiteral("D"), {5.5}, true, QStringLiteral("UTC")};
  mark.linkMention = LinkMention{QStringLiteral("https://example.com"), QStringLiteral("Example")};
  // An optional set to false must come back as false, not as absent; strikethrough below checks
  // the same.
  mark.linkDisabled = false;
  mark.underline = true;
  mark.strikethrough = false;
  mark.color = WritingColor::blue;
  mark.highlight = WritingColor::yellow;
  EXPECT_EQ(roundTrip(mark), mark);
}

TEST(TextMarkJson, ReadsOptionalNullsAsAbsentAndFailsOnBadValues) {
  const auto mark = decodeJson<TextMark>(
      R"({"start":0,"length":2,"bold":false,"italic":false,"code":true,"underline":null,"color":"gray","x":{}})");
  ASSERT_TRUE(mark);
  EXPECT_FALSE(mark->underline);
  EXPECT_EQ(mark->color, WritingColor::gray);
  EXPECT_FALSE(TextMark{} == TextMark{.underline = false});

  // Each entry spoils one thing in an otherwise readable mark: a required key left out or null, a
  // wrong type, a fraction, an unknown colour, an incomplete nested object.
  const char* failing[] = {
      R"({"start":0,"length":2,"bold":false,"code":true})",
      R"({"start":0,"length":2,"bold":false,"italic":null,"code":true})",
      R"({"start":"0","length":2,"bold":false,"italic":false,"code":true})",
      R"({"start":0.5,"length":2,"bold":false,"italic":false,"code":true})",
      R"({"start":0,"length":2,"bold":false,"italic":false,"code":true,"color":"Gray"})",
      R"({"start":0,"length":2,"bold":false,"italic":false,"code":true,"highlight":"pink"})",
      R"({"start":0,"length":2,"bold":false,"italic":false,"code":true,"dateMention":{"id":"D"}})",
      R"({"start":0,"length":2,"bold":false,"italic":false,"code":true,"linkMention":{"title":"t"}})",
  };
  for (const char* json : failing) EXPECT_FALSE(decodeJson<TextMark>(json)) << json;
}

TEST(TextMarkJson, ANestedFailureNamesItsPath) {
  // Only reminder has the wrong type here, a string instead of a boolean, so the failure arises
  // inside the nested object.
  const auto mark = decodeJson<TextMark>(
      R"({"start":0,"length":1,"bold":false,"italic":false,"code":false,"dateMention":{"id":"D","date":1,"reminder":"yes","timeZoneID":"UTC"}})");
  ASSERT_FALSE(mark);
  EXPECT_TRUE(mark.error().path.contains(QStringLiteral("dateMention"))) << mark.error().description().toStdString();
}

} // namespace
