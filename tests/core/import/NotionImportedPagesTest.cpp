// Which thought a link to a Notion page opens: the thought under the page's
// stable id first, else the best of the imported thoughts that record it.
#include "core/import/NotionImportedPages.h"

#include "core/import/NotionIdentity.h"

#include <gtest/gtest.h>

using namespace velmora;

namespace {

const QString kPage = QStringLiteral("0123456789abcdef0123456789abcdef");
const QString kStable = NotionIdentity::stableID(QStringLiteral("page:") + kPage);

// Without a recorded id the thought has no import source at all, like writing of the user's own.
// The provider can be changed to show that the same page id from elsewhere does not count.
Thought thought(const QString& id, std::optional<QString> recorded, bool inTrash,
                const QString& provider = QStringLiteral("notion")) {
  Thought t;
  t.id = id;
  if (inTrash) t.trashed = Timestamp{5};
  if (recorded) t.importedSource = ImportedSource{provider, *recorded, std::nullopt, "P.html", "f", "B", 2};
  return t;
}

// A thought under the stable id wins only if it records this very page from Notion; then even the
// Trash does not matter. Otherwise the thoughts recording the page compete: those outside the
// Trash come first, then the smaller id.
TEST(NotionImportedPages, DirectHitThenTheBestOfTheRest) {
  struct Case {
    const char* name;
    std::vector<Thought> thoughts;
    std::optional<QString> expected;
  };
  // The same 32 digits as kPage, so the recorded id has to be normalised before it is compared.
  // One digit more makes it a different id, as the last case shows.
  const QString hyphenated = QStringLiteral("01234567-89AB-CDEF-0123-456789ABCDEF");
  const std::vector<Case> cases{
      {"never imported", {thought("A", std::nullopt, false)}, std::nullopt},
      {"the stable id, even in the Trash", {thought(kStable, kPage, true), thought("A", kPage, false)}, kStable},
      {"the stable id taken by writing without a record",
       {thought(kStable, std::nullopt, false), thought("B", kPage, false)},
       QStringLiteral("B")},
      {"the stable id taken by another provider",
       {thought(kStable, kPage, false, "other"), thought("B", kPage, true)},
       QStringLiteral("B")},
      {"the stable id recording another page",
       {thought(kStable, QString(32, QLatin1Char('f')), false), thought("B", kPage, false)},
       QStringLiteral("B")},
      {"outside the Trash first", {thought("A", kPage, true), thought("B", kPage, false)}, QStringLiteral("B")},
      {"both outside: the smaller id", {thought("B", kPage, false), thought("A", kPage, false)}, QStringLiteral("A")},
      {"both in the Trash: the smaller id",
       {thought("B", kPage, true), thought("A", kPage, true)},
       QStringLiteral("A")},
      {"a recorded id with hyphens and capitals", {thought("H", hyphenated, false)}, QStringLiteral("H")},
      {"a recorded id one digit longer", {thought("L", kPage + "0", false)}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Collection library;
    for (const Thought& t : c.thoughts) library.thoughts.set(t.id, t);
    const Thought* found = NotionImportLookup::importedPage(library, kPage);
    // A null result becomes an empty optional, so "nothing found" can be compared like any id.
    EXPECT_EQ(found ? std::optional<QString>(found->id) : std::nullopt, c.expected);
  }
}

} // namespace
