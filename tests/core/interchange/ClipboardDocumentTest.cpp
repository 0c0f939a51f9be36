/*
 * Checks the notice shown after a paste, which joins the recorded adaptations into one sentence.
 */
#include "core/interchange/ClipboardDocument.h"

#include <gtest/gtest.h>

using namespace velmora;

// No notice at all, rather than an empty text.
TEST(ClipboardDocument, NoAdaptationsMeansNoNotice) {
  EXPECT_EQ(ClipboardDocument{}.notice(), std::nullopt);
}

TEST(ClipboardDocument, NoticeListsEachAdaptationOnceInCodePointOrder) {
  ClipboardDocument document;
  document.adaptations.insert(Adaptations::mergedCells.toString());
  EXPECT_EQ(document.notice(),
            QStringLiteral("Pasted with simplified formatting: merged cells simplified. All text was kept."));

  // The assignment replaces the earlier entry, so merged cells are not mentioned again. The
  // repeated link text falls together in the set, and the order comes from the texts: "images"
  // sorts before "inline".
  document.adaptations = {Adaptations::unsupportedLinks.toString(), Adaptations::inlineHTMLAsText.toString(),
                          Adaptations::unsupportedLinks.toString(), Adaptations::imagesAsLinks.toString()};
  EXPECT_EQ(document.notice(), QStringLiteral("Pasted with simplified formatting: images kept as links, inline HTML "
                                              "kept as text, unsupported links kept as text. All text was kept."));
}

// "deep nesting" comes before "deeply nested" because a space has a lower code point than the
// letter l. The texts go in with the last one first, so insertion order cannot pass for sorting.
// Only the two ends of the notice are compared.
TEST(ClipboardDocument, AllTwelveTextsSortSpaceBeforeLetter) {
  ClipboardDocument document;
  for (QStringView text : {Adaptations::unsupportedLinks, Adaptations::unevenTables, Adaptations::unavailableMedia,
                           Adaptations::smallerHeadings, Adaptations::numberedListsStartAtOne, Adaptations::mergedCells,
                           Adaptations::listsInsideQuotes, Adaptations::inlineHTMLAsText, Adaptations::imagesAsLinks,
                           Adaptations::imagesAsLabelsOrLinks, Adaptations::deeplyNestedHTML, Adaptations::deepNesting})
    document.adaptations.insert(text.toString());
  const QString notice = *document.notice();
  EXPECT_TRUE(notice.startsWith(QStringLiteral(
      "Pasted with simplified formatting: deep nesting kept as text, deeply nested HTML kept as text, images kept "
      "as labels or links, images kept as links, ")));
  EXPECT_TRUE(notice.endsWith(QStringLiteral("uneven tables kept as text, unsupported links kept as text. All text "
                                             "was kept.")));
}
