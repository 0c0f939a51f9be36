/*
 * Checks which characters count as white space and how they are stripped from the ends of a text.
 * Classification is tested on chosen code points and then against Qt for each value up to 0xFFFF,
 * while trimming and blankness share one table.
 */
#include "core/foundation/TextTrim.h"

#include <gtest/gtest.h>

using namespace velmora;

TEST(TextTrim, WhitespaceIsTheUnicodeWhiteSpaceSet) {
  for (char32_t c :
       {0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x20, 0x85, 0xA0, 0x1680, 0x2000, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000})
    EXPECT_TRUE(isWhitespaceOrNewline(c)) << std::hex << unsigned(c);
  // The last two values lie above 0xFFFF, where the sweep below does not reach.
  for (char32_t c : {0x00, 0x08, 0x1C, 0x1F, 0x41, 0x7F, 0x180E, 0x200B, 0x200D, 0x2060, 0xFEFF, 0x1F600, 0x10FFFF})
    EXPECT_FALSE(isWhitespaceOrNewline(c)) << std::hex << unsigned(c);
  // Qt's own table: Zs, Zl, Zp plus the C0/C1 line and tab controls.
  for (char32_t c = 0; c <= 0xFFFF; ++c)
    ASSERT_EQ(isWhitespaceOrNewline(c), QChar::isSpace(c)) << std::hex << unsigned(c);
}

TEST(TextTrim, TrimsBothEndsOnly) {
  const struct {
    const char16_t* text;
    const char16_t* trimmed;
  } cases[] = {
      {u"", u""},
      {u" \t\r\n", u""},
      {u"  a b  ", u"a b"},
      {u"\u3000\u00A0x\u2028\u2029", u"x"},
      {u"\u0085 x \u000B", u"x"},
      {u"a\u2028\nb", u"a\u2028\nb"},
      {u"\u200Bx\uFEFF", u"\u200Bx\uFEFF"},
      {u" \U0001F600 ", u"\U0001F600"},
  };
  for (const auto& c : cases) {
    const QString trimmed = trimmedWhitespace(QStringView(c.text));
    EXPECT_EQ(trimmed, QString::fromUtf16(c.trimmed)) << QString::fromUtf16(c.text).toStdString();
    // A text is blank exactly when trimming leaves nothing: " \t\r\n" is, while one holding U+200B
    // is not.
    EXPECT_EQ(isBlank(QStringView(c.text)), trimmed.isEmpty()) << QString::fromUtf16(c.text).toStdString();
  }
}
