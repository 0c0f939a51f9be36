// Carrying a selection across a text change.
#include "Velmora/editor/input/EditorSelection.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

// `range` is a place in `before` and `expected` one in `after`, both counted in UTF-16 units. A
// length of 0 is a caret.
struct SelectionCase {
  const char* name;
  TextRange range;
  const char16_t* before;
  const char16_t* after;
  TextRange expected;
};

TEST(EditorSelection, Translation) {
  // In "abcdef" to "abXYZef" the ends "ab" and "ef" are shared, so "cd" became "XYZ": a selection
  // within "cd" grows to all of "XYZ", {2, 3}, while a caret there goes to the end of the new
  // part. For "aa" to "aaa", comparing from the front alone would put the insertion at 2 and leave
  // the caret at 1.
  const SelectionCase cases[] = {
      {"caret after an insertion at it", {2, 0}, u"abc", u"abXc", {3, 0}},
      {"caret after a deleted character", {2, 0}, u"abc", u"ac", {1, 0}},
      {"caret before an insertion elsewhere", {1, 0}, u"abc", u"abcX", {1, 0}},
      {"caret after an insertion before it", {3, 0}, u"abc", u"Xabc", {4, 0}},
      // Insertion at the caret of a repeated letter: the exact test wins.
      {"caret between equal letters", {1, 0}, u"aa", u"aaa", {2, 0}},
      {"caret inside a rewritten region", {2, 0}, u"abcdef", u"abXYef", {4, 0}},
      {"selection inside a rewritten region", {2, 1}, u"abcdef", u"abXYZef", {2, 3}},
      {"selection across the region's end", {1, 4}, u"abcdef", u"abXef", {1, 3}},
      {"selection after the change", {4, 2}, u"abcdef", u"abcXXdef", {6, 2}},
      {"selection before the change", {0, 2}, u"abcdef", u"abcde", {0, 2}},
      {"everything deleted", {1, 2}, u"abc", u"", {0, 0}},
      {"caret past a shortened text", {3, 0}, u"abc", u"x", {1, 0}},
      {"nothing changed", {1, 1}, u"abc", u"abc", {1, 1}},
  };
  for (const SelectionCase& c : cases)
    EXPECT_EQ(EditorSelection::translated(c.range, QStringView(c.before), QStringView(c.after)), c.expected) << c.name;
}

} // namespace
} // namespace velmora
