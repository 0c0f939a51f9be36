#include "core/import/NotionCSV.h"

#include <gtest/gtest.h>

using namespace velmora;

namespace {

using Rows = NotionCSV::Rows;

const QString kInvalidQuote = QStringLiteral("This CSV has an invalid quoted value.");
const QString kOpenQuote = QStringLiteral("This CSV ends inside a quoted value.");

TEST(NotionCSV, ReadsRowsAndFields) {
  struct Case {
    const char* name;
    QString text;
    Rows rows;
  };
  const QString bom(QChar(0xFEFF));
  for (const Case& c : std::initializer_list<Case>{
           {"empty", QString(), {}},
           {"only a byte-order mark", bom, {}},
           {"two rows", QStringLiteral("a,b\nc,d"), {{"a", "b"}, {"c", "d"}}},
           {"CR LF", QStringLiteral("a,b\r\nc,d"), {{"a", "b"}, {"c", "d"}}},
           {"lone CR", QStringLiteral("a,b\rc,d"), {{"a", "b"}, {"c", "d"}}},
           {"one trailing break", QStringLiteral("a\n"), {{"a"}}},
           {"two trailing breaks", QStringLiteral("a\n\n"), {{"a"}, {""}}},
           {"a single break", QStringLiteral("\n"), {{""}}},
           {"empty line in the middle", QStringLiteral("a\n\nb"), {{"a"}, {""}, {"b"}}},
           {"trailing comma", QStringLiteral("a,"), {{"a", ""}}},
           {"single comma", QStringLiteral(","), {{"", ""}}},
           {"two quotes", QStringLiteral("\"\""), {{""}}},
           {"quoted specials", QStringLiteral("\"x, y\r\nz \"\"q\"\"\",w"), {{"x, y\r\nz \"q\"", "w"}}},
           {"second byte-order mark", bom + bom + QStringLiteral("a"), {{bom + QStringLiteral("a")}}},
           {"semicolons and tabs are text", QStringLiteral("a;b\tc"), {{"a;b\tc"}}},
           {"comma with a combining mark", QStringLiteral("a,\u0301b"), {{"a,\u0301b"}}},
           {"quote with a combining mark", QStringLiteral("a\"\u0301b"), {{"a\"\u0301b"}}},
           {"spaces kept", QStringLiteral(" a , b "), {{" a ", " b "}}},
       }) {
    const auto rows = NotionCSV::rows(c.text);
    ASSERT_TRUE(rows) << c.name << ": " << rows.error().description().toStdString();
    EXPECT_EQ(*rows, c.rows) << c.name;
  }
}

TEST(NotionCSV, RefusesQuotesWhereTheyCannotStand) {
  struct Case {
    const char* name;
    QString text;
    QString message;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"space after a closing quote", QStringLiteral("\"a\" ,b"), kInvalidQuote},
           {"quote inside unquoted text", QStringLiteral("ab\"c"), kInvalidQuote},
           {"space before an opening quote", QStringLiteral(" \"a\""), kInvalidQuote},
           {"text after a closing quote", QStringLiteral("\"a\"b"), kInvalidQuote},
           {"never closed", QStringLiteral("a,\"b\nc"), kOpenQuote},
           {"ends in a doubled quote", QStringLiteral("\"abc\"\""), kOpenQuote},
       }) {
    const auto rows = NotionCSV::rows(c.text);
    ASSERT_FALSE(rows) << c.name;
    EXPECT_EQ(rows.error(), NotionImportError::message(c.message)) << c.name;
  }
}

// A row of `fields` one-character fields ("a,a,...,a") and whether reading it
// fails: the size test only runs at positions that are multiples of 1,024.
std::optional<NotionImportError> errorOfRow(int fields) {
  QString text;
  for (int i = 0; i < fields; ++i) text += i ? QStringLiteral(",a") : QStringLiteral("a");
  const auto rows = NotionCSV::rows(text);
  if (rows) return std::nullopt;
  return rows.error();
}

TEST(NotionCSV, SizeLimitsAreTestedEvery1024Characters) {
  // The k-th comma stands at position 2k - 1. 1,001 and 1,024 fields end
  // before position 2,048, and at 1,024 the row holds 512 fields: accepted.
  EXPECT_EQ(errorOfRow(1001), std::nullopt);
  EXPECT_EQ(errorOfRow(1024), std::nullopt);
  // 1,025 fields reach position 2,048, where the row holds 1,024 fields.
  EXPECT_EQ(errorOfRow(1025), NotionImportError::tooLarge());

  // A field of more than 1,000,000 UTF-8 bytes: three-byte characters, so
  // 333,334 of them pass a limit that a test at 334,848 (= 327 * 1,024) sees.
  const QString big(333'334 + 1'024, QChar(0x20AC));
  const auto tooBig = NotionCSV::rows(big);
  ASSERT_FALSE(tooBig);
  EXPECT_EQ(tooBig.error(), NotionImportError::tooLarge());
  // The same bytes ending before the next test position are accepted.
  const QString justUnder(333'334 + 100, QChar(0x20AC));
  const int lastTest = (justUnder.size() - 1) / 1024 * 1024;
  ASSERT_LT(QString(lastTest + 1, QChar(0x20AC)).toUtf8().size(), 1'000'001);
  EXPECT_TRUE(NotionCSV::rows(justUnder));
}

TEST(NotionCSV, RowLimit) {
  // 100,001 rows of "a\n": a test position with more than 100,000 finished
  // rows comes after the last one only if the text runs on.
  QString text;
  text.reserve(2 * 100'200);
  for (int i = 0; i < 100'001; ++i) text += QStringLiteral("a\n");
  EXPECT_TRUE(NotionCSV::rows(text)) << "the last row ends at position 200,001, no test position after it";
  const QString longer = text + QString(2'048, QLatin1Char('b'));
  const auto refused = NotionCSV::rows(longer);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), NotionImportError::tooLarge());
}

} // namespace
