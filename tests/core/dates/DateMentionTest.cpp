/*
 * Checks the chip as a value: its JSON form, its equality and its full label. Encoding and
 * decoding must agree on exactly four typed keys, and equality compares the stored fields as they
 * are. The labels here take a bare locale instead of a DateEnvironment, so the zone comes from the
 * chip or, failing that, from the system.
 */
#include "core/dates/DateMention.h"
#include "core/foundation/JsonCoding.h"

#include <QTimeZone>

#include <gtest/gtest.h>

using namespace velmora;

namespace {

// 2025-10-11T15:30:00Z: 00:30 on 12 October in Tokyo.
const Timestamp kMoment = Timestamp::fromUnixSeconds(1760196600);

TEST(DateMentionJson, RoundTripsWithAllFourKeysRequired) {
  // The quarter second shows that a fraction survives the round trip.
  const DateMention chip{QStringLiteral("C1"), {781889400.25}, true, QStringLiteral("Asia/Tokyo")};
  const auto encoded = encodeJson(chip);
  ASSERT_TRUE(encoded);
  EXPECT_EQ(*encoded, QByteArray(R"({"date":781889400.25,"id":"C1","reminder":true,"timeZoneID":"Asia/Tokyo"})"));
  EXPECT_EQ(decodeJson<DateMention>(*encoded), chip);

  // The first four inputs each lack one key. The last three have every key but one wrong type: a
  // date as text, a reminder as a number, a null zone.
  for (const char* json :
       {R"({"date":1,"reminder":true,"timeZoneID":"UTC"})", R"({"id":"C","reminder":true,"timeZoneID":"UTC"})",
        R"({"id":"C","date":1,"timeZoneID":"UTC"})", R"({"id":"C","date":1,"reminder":true})",
        R"({"id":"C","date":"1","reminder":true,"timeZoneID":"UTC"})",
        R"({"id":"C","date":1,"reminder":1,"timeZoneID":"UTC"})",
        R"({"id":"C","date":1,"reminder":true,"timeZoneID":null})"})
    EXPECT_FALSE(decodeJson<DateMention>(json)) << json;
  // An unknown key is ignored, not rejected.
  EXPECT_TRUE(decodeJson<DateMention>(R"({"id":"C","date":1,"reminder":false,"timeZoneID":"UTC","x":[]})"));
}

TEST(DateMention, EqualityIsOverEveryField) {
  const DateMention a{QStringLiteral("C"), {100}, false, QStringLiteral("UTC")};
  DateMention b = a;
  // Dates compare exactly, so a tenth of a millisecond is enough to differ.
  b.date.seconds = 100.0001;
  EXPECT_NE(a, b);
  b = a;
  // Both names stand for the same offset, but the zone is compared as text.
  b.timeZoneID = QStringLiteral("Etc/UTC");
  EXPECT_NE(a, b);
}

TEST(DateMentionLabel, ReadsTheDayAndTimeInTheChipsZone) {
  const QLocale english(QStringLiteral("en_US"));
  DateMention chip{QStringLiteral("C"), kMoment, false, QStringLiteral("Asia/Tokyo")};
  EXPECT_EQ(chip.label(english), QStringLiteral("Oct 12, 2025"));
  chip.reminder = true;
  EXPECT_EQ(chip.label(english), QStringLiteral("Oct 12, 2025, 12:30\u202FAM"));
  // The same instant is 11:30 on the 11th in New York, so both the day and the time move.
  chip.timeZoneID = QStringLiteral("America/New_York");
  EXPECT_EQ(chip.label(english), QStringLiteral("Oct 11, 2025, 11:30\u202FAM"));
  EXPECT_EQ(chip.label(QLocale(QStringLiteral("de_DE"))), QStringLiteral("11.10.2025, 11:30"));
}

TEST(DateMentionLabel, AnUnknownZoneReadsAsTheCurrentZone) {
  DateMention unknown{QStringLiteral("C"), kMoment, true, QStringLiteral("Not/AZone")};
  DateMention current = unknown;
  // The system's zone varies by machine, so the two labels are compared with each other and not
  // with a fixed text.
  current.timeZoneID = QString::fromUtf8(QTimeZone::systemTimeZoneId());
  EXPECT_EQ(unknown.label(QLocale(QStringLiteral("en_US"))), current.label(QLocale(QStringLiteral("en_US"))));
}

} // namespace
