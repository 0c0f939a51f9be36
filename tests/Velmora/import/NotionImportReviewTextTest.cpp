// The review's filter: folding each page once finds exactly what a
// case-insensitive search of title and path finds.
#include "Velmora/import/NotionImportReviewText.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(NotionReviewFilter, FoldedOnceMatchesWhatACaseInsensitiveSearchMatches) {
  // The titles and paths hold accents, a sharp s beside STRASSE, a digraph with its own capital
  // form, letters beyond the first Unicode plane that take two QChars each, and a page with
  // neither title nor path.
  const std::vector<std::pair<QString, QString>> pages = {
      {QStringLiteral("Page 12"), QStringLiteral("Export-1/Work/Page 12 0123.html")},
      {QStringLiteral("Été à Paris"), QStringLiteral("Export-1/Voyages/Été à Paris.md")},
      {QStringLiteral("STRASSE"), QStringLiteral("Straße/Notes.md")},
      {QStringLiteral("Ǆemal 𐐀 notes"), QStringLiteral("Export-1/𐐨/x.md")},
      {QString(), QString()},
  };
  // These run from an empty filter to one found in none of the pages. What is checked is that both
  // ways agree, not which pages match.
  const QStringList filters = {QString(),
                               QStringLiteral("page 1"),
                               QStringLiteral("PAGE 12"),
                               QStringLiteral("été"),
                               QStringLiteral("ÉTÉ À"),
                               QStringLiteral("straße"),
                               QStringLiteral("ǆ"),
                               QStringLiteral("𐐨"),
                               QStringLiteral("voyages/"),
                               QStringLiteral(" "),
                               QStringLiteral("missing")};
  for (const auto& [title, path] : pages) {
    NotionImportPage page;
    page.title = title;
    page.path = path;
    // The page is folded before the inner loop and reused for each filter. matchesFolded takes a
    // filter that is already folded, while matches gets it as typed.
    const importReview::FoldedPage folded = importReview::folded(page);
    for (const QString& filter : filters)
      EXPECT_EQ(importReview::matchesFolded(folded, filter.toCaseFolded()), importReview::matches(page, filter))
          << title.toStdString() << " / " << filter.toStdString();
  }
}

} // namespace
} // namespace velmora
