/*
 * Pins the colours that CodeInk::color gives to highlight.js scope strings in the light and the
 * dark appearance. Scopes whose word is known must match a fixed RGB pair, while the rest must
 * match the label ink that WritingPalette resolves for the same appearance.
 */
#include "Velmora/blocks/CodeInk.h"

#include "Velmora/editor/document/WritingPalette.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(CodeInk, FirstWordAfterThePrefixPicksTheColourOfEachAppearance) {
  struct Case {
    QString scope;
    QRgb light;
    QRgb dark;
  };
  const std::vector<Case> cases = {
      {u"hljs-comment"_qs, 0x626C65, 0xA2AAA5},
      {u"hljs-keyword"_qs, 0x87508D, 0xC6A3D3},
      {u"hljs-meta"_qs, 0x87508D, 0xC6A3D3},
      {u"hljs-regexp"_qs, 0x356B4B, 0xA6C69B},
      {u"hljs-bullet"_qs, 0x995327, 0xDDB489},
      {u"hljs-title function_"_qs, 0x315F91, 0x9CBFDF},
      {u"hljs-title class_ inherited__"_qs, 0x315F91, 0x9CBFDF},
      {u"hljs-built_in"_qs, 0x7A6132, 0xD3C293},
      {u"hljs-deletion"_qs, 0xA14646, 0xE4A1A1},
      {u"hljs-selector-tag"_qs, 0x87508D, 0xC6A3D3},
  };
  for (const Case& c : cases) {
    // fromRgb ignores the alpha byte, so the six-digit values compare as opaque colours.
    EXPECT_EQ(CodeInk::color(c.scope, {.dark = false}), QColor::fromRgb(c.light)) << c.scope.toStdString();
    EXPECT_EQ(CodeInk::color(c.scope, {.dark = true}), QColor::fromRgb(c.dark)) << c.scope.toStdString();
  }
}

TEST(CodeInk, AnyOtherWordIsTheLabelColour) {
  for (const EditorAppearance appearance : {EditorAppearance{.dark = false}, EditorAppearance{.dark = true}}) {
    const QColor label = WritingPalette::resolve(EditorInk::of(EditorInk::Role::label), appearance);
    // "titles" must not pass for "title", and an empty scope or a bare prefix holds no word at
    // all.
    for (const QString& scope : {u"hljs-params"_qs, u""_qs, u"hljs-"_qs, u"titles"_qs})
      EXPECT_EQ(CodeInk::color(scope, appearance), label) << scope.toStdString();
  }
}

} // namespace
} // namespace velmora
