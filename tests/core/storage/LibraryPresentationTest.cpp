/*
 * Pins down the JSON form of LibraryPresentation and what makes two of its values equal. Values go
 * through encodeJson and decodeJson and are compared whole, while a few checks look at the written
 * text itself. Required keys and value types are enforced on reading, but unknown keys are passed
 * over and null stands for an unset optional.
 */
#include "core/storage/LibraryPresentation.h"
#include "core/foundation/JsonCoding.h"

#include <gtest/gtest.h>

using namespace velmora;

namespace {

// Only lineOffset varies between the positions made here, so two of them can differ in nothing
// else.
ReadingPosition position(double lineOffset) {
  return {{QStringLiteral("B1"), 3, 12}, {QStringLiteral("B0"), 0, 0}, lineOffset, false};
}

TEST(LibraryPresentationJson, EmptyValueIsExactlyThreeKeys) {
  // The unset foldedBlocks gets no key at all, whereas the empty containers are written out. The
  // extra key "other" below doesn't stop the reading.
  EXPECT_EQ(encodeJson(LibraryPresentation{}), QByteArray(R"({"reading":{},"visitedCanvases":[],"workspaces":{}})"));
  EXPECT_EQ(decodeJson<LibraryPresentation>(R"({"reading": {}, "visitedCanvases": [], "workspaces": {}, "other": 1})"),
            LibraryPresentation{});
}

TEST(LibraryPresentationJson, RoundTripsEveryField) {
  LibraryPresentation presentation;
  presentation.reading.set(QStringLiteral("t:T1"), position(4.5));
  presentation.workspaces[QStringLiteral("W1")] = {ContentRef::block(QStringLiteral("B1"))};
  // A workspace with nothing selected keeps its entry and is written as an empty object, so W2
  // isn't lost on the way.
  presentation.workspaces[QStringLiteral("W2")] = {};
  presentation.visitedCanvases = {QStringLiteral("W1"), QStringLiteral("W3")};
  presentation.foldedBlocks = LibraryPresentation::FoldedBlocks();
  presentation.foldedBlocks->set(QStringLiteral("t:T1"), {QStringLiteral("B2"), QStringLiteral("B3")});
  const auto json = encodeJson(presentation);
  ASSERT_TRUE(json);
  EXPECT_TRUE(json->contains(R"("W2":{})"));
  EXPECT_EQ(decodeJson<LibraryPresentation>(*json), presentation);
}

TEST(LibraryPresentationJson, ReadingIsStrict) {
  // Each text is valid JSON with one fault, in order: no visitedCanvases, no workspaces, an object
  // where the list belongs, no atTop, a caret without blockIndex, a fractional blockIndex, and a
  // selection that refers to a workspace.
  const char* unreadable[] = {
      R"({"reading": {}, "workspaces": {}})",
      R"({"reading": {}, "visitedCanvases": []})",
      R"({"reading": {}, "visitedCanvases": {}, "workspaces": {}})",
      R"({"reading": {"t:T": {"caret": {"blockID": "B", "blockIndex": 0, "offset": 0},
                               "visible": {"blockID": "B", "blockIndex": 0, "offset": 0}, "lineOffset": 0}},
          "visitedCanvases": [], "workspaces": {}})",
      R"({"reading": {"t:T": {"caret": {"blockID": "B", "offset": 0},
                               "visible": {"blockID": "B", "blockIndex": 0, "offset": 0}, "lineOffset": 0, "atTop": true}},
          "visitedCanvases": [], "workspaces": {}})",
      R"({"reading": {"t:T": {"caret": {"blockID": "B", "blockIndex": 1.5, "offset": 0},
                               "visible": {"blockID": "B", "blockIndex": 0, "offset": 0}, "lineOffset": 0, "atTop": true}},
          "visitedCanvases": [], "workspaces": {}})",
      R"({"reading": {}, "visitedCanvases": [], "workspaces": {"W": {"selected": {"workspace": {"_0": "W"}}}}})",
  };
  for (const char* json : unreadable) EXPECT_FALSE(decodeJson<LibraryPresentation>(json)) << json;

  const auto nulls = decodeJson<LibraryPresentation>(
      R"({"reading": {}, "visitedCanvases": [], "workspaces": {"W": {"selected": null}}, "foldedBlocks": null})");
  ASSERT_TRUE(nulls);
  EXPECT_FALSE(nulls->foldedBlocks);
  // The null selection reads as none, but the entry for W remains.
  EXPECT_EQ(nulls->workspaces.at(QStringLiteral("W")), WorkspacePosition{});
}

TEST(LibraryPresentation, EmptyFoldedBlocksAndLineOffsetsCount) {
  LibraryPresentation folded;
  // Set but empty is a different value from unset: it breaks equality with the default and is
  // written as an empty object.
  folded.foldedBlocks = LibraryPresentation::FoldedBlocks();
  EXPECT_NE(folded, LibraryPresentation{});
  EXPECT_TRUE(encodeJson(folded)->contains(R"("foldedBlocks":{})"));
  EXPECT_NE(position(1.0), position(1.5));
}

} // namespace
