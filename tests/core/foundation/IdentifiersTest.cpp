/*
 * Checks that newIdentifier gives upper-case version 4 UUIDs that differ from call to call, and
 * that readsAsUuid takes just the bare 36-character form, in either letter case.
 */
#include "core/foundation/Identifiers.h"

#include <gtest/gtest.h>

using namespace velmora;

TEST(Identifiers, NewIdentifierIsUpperCaseRandomUuid) {
  const QString first = newIdentifier();
  const QString second = newIdentifier();
  EXPECT_TRUE(readsAsUuid(first)) << first.toStdString();
  EXPECT_EQ(first, first.toUpper());
  // The version digit opens the third group of the 8-4-4-4-12 form: 8 + 1 + 4 + 1 = 14.
  EXPECT_EQ(first[14], u'4'); // random (version 4)
  EXPECT_NE(first, second);
}

// Nothing is trimmed or normalised before the check, so a space or braces are enough to refuse a
// text. The full-width and Arabic-Indic digits are digits to Unicode, so a check by character
// class would let them in.
TEST(Identifiers, ReadsAsUuidIsStrict) {
  const struct {
    const char16_t* text;
    bool expected;
  } cases[] = {
      {u"3F2504E0-4F89-41D3-9A0C-0305E82C3301", true},
      {u"3f2504e0-4f89-41d3-9a0c-0305e82c3301", true},
      {u"3f2504E0-4F89-41d3-9A0C-0305e82c3301", true},
      {u"", false},
      {u"{3F2504E0-4F89-41D3-9A0C-0305E82C3301}", false},
      {u" 3F2504E0-4F89-41D3-9A0C-0305E82C3301", false},
      {u"3F2504E0-4F89-41D3-9A0C-0305E82C3301 ", false},
      {u"3F2504E0-4F89-41D3-9A0C-0305E82C330", false},
      {u"3F2504E04F8941D39A0C0305E82C3301", false},
      {u"3F2504E04-F89-41D3-9A0C-0305E82C3301", false},      // hyphen moved
      {u"3F2504E0-4F89-41D3-9A0C-0305E82C330G", false},      // not hex
      {u"3F2504E0-4F89-41D3-9A0C-0305E82C330\uFF11", false}, // full-width digit
      {u"3F2504E0-4F89-41D3-9A0C-0305E82C330\u0661", false}, // Arabic-Indic digit
      {u"3F2504E0+4F89-41D3-9A0C-0305E82C3301", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(readsAsUuid(QStringView(c.text)), c.expected) << QString::fromUtf16(c.text).toStdString();
}
