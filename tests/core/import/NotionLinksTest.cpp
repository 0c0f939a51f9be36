/*
 * Checks how links inside an exported page are rewritten, and how text is escaped for HTML. A link
 * is resolved relative to the page that holds it and then looked up among the known pages and
 * files, giving a thought address, an import address, the unchanged outside link, or nothing. The
 * fixture holds both indexes and a batch id, so each case needs only a link and, if it matters,
 * the holding page.
 */
#include "core/import/NotionLinks.h"
#include "core/import/NotionIdentity.h"
#include "tests/core/import/NotionTestIDs.h"

#include <gtest/gtest.h>

using namespace velmora;

namespace {

using velmora::test_support::kBatch;
using velmora::test_support::kID;
using velmora::test_support::kOther;

class NotionLinks : public ::testing::Test {
protected:
  NotionLinks() {
    for (const QString& path :
         {QStringLiteral("Top/Sibling Page ") + kID + QStringLiteral(".html"), QStringLiteral("Top/Plain.md"),
          QStringLiteral("Parent ") + kOther + QStringLiteral(".html"), QStringLiteral("Caf\u00E9.md")})
      pages.insert(path);
    files.insert(QStringLiteral("Top/Image One.png"),
                 {QStringLiteral("Top/Image One.png"), QString(64, QLatin1Char('c')), 9});
    // Ends in .md but is listed only among the files. A link to it must therefore give an import
    // address, not a thought.
    files.insert(QStringLiteral("__MACOSX/x.md"), {QStringLiteral("__MACOSX/x.md"), QString(64, QLatin1Char('d')), 1});
  }

  // By default the link sits in a page inside "Top", so "./Plain.md" means Top/Plain.md and "../"
  // reaches the top of the export.
  std::optional<QString> resolve(const QString& link, const QString& from = QStringLiteral("Top/Page.html")) const {
    return NotionImporter::resolveLink(link, from, files, pages, kBatch);
  }

  NotionFileIndex files;
  NotionPagePaths pages;
};

TEST_F(NotionLinks, ResolvesEachKindOfTarget) {
  const QString sibling = NotionIdentity::pageAddress(kID);
  // This page has no id in its file name, so the hash of its path stands in for the page id.
  const QString plainThought = QStringLiteral("velmora://thought/") +
                               NotionIdentity::stableID(QStringLiteral("page:") + NotionIdentity::hash("Top/Plain.md"));
  const QString image = QStringLiteral("velmora://import/") + kBatch + QLatin1Char('/') + QString(64, QLatin1Char('c'));
  struct Case {
    QString link;
    std::optional<QString> answer;
  };
  // "../../Escape.md" climbs above the export and gives nothing, as do an absolute path,
  // backslashes and the broken escape in "100%zz.md". The page under "Elsewhere" is not in the
  // index, but the id in its name is enough to address it; "Missing.md" has no id and resolves to
  // nothing.
  for (const Case& c : {
           Case{QStringLiteral("https://example.com/a%20b"), QStringLiteral("https://example.com/a%20b")},
           Case{QStringLiteral("https://example.com/a b"), std::nullopt},
           Case{QStringLiteral("HTTP://Example.com/x"), QStringLiteral("HTTP://Example.com/x")},
           Case{QStringLiteral("mailto:someone@example.com"), QStringLiteral("mailto:someone@example.com")},
           Case{QStringLiteral("mailto:nobody"), std::nullopt},
           Case{QStringLiteral("javascript:alert(1)"), std::nullopt},
           Case{QStringLiteral("file:///etc/passwd"), std::nullopt},
           Case{QStringLiteral("velmora://thought/") + NotionIdentity::stableID(u"x"), std::nullopt},
           Case{QStringLiteral("#heading"), std::nullopt},
           Case{QStringLiteral("Sibling%20Page%20") + kID + QStringLiteral(".html"), sibling},
           Case{QStringLiteral("Sibling Page ") + kID + QStringLiteral(".html#part"), sibling},
           Case{QStringLiteral("./Plain.md"), plainThought},
           Case{QStringLiteral("../Top/Plain.md"), plainThought},
           Case{QStringLiteral("../Parent%20") + kOther + QStringLiteral(".html"), NotionIdentity::pageAddress(kOther)},
           Case{QStringLiteral("../Cafe\u0301.md"),
                QStringLiteral("velmora://thought/") +
                    NotionIdentity::stableID(QStringLiteral("page:") + NotionIdentity::hash("Caf\xC3\xA9.md"))},
           Case{QStringLiteral("Image%20One.png"), image},
           Case{QStringLiteral("../__MACOSX/x.md"),
                QStringLiteral("velmora://import/") + kBatch + QLatin1Char('/') + QString(64, QLatin1Char('d'))},
           Case{QStringLiteral("../../Escape.md"), std::nullopt},
           Case{QStringLiteral("/Top/Plain.md"), std::nullopt},
           Case{QStringLiteral("..\\Top\\Plain.md"), std::nullopt},
           Case{QStringLiteral("Elsewhere/Not Here ") + kOther + QStringLiteral(".md"),
                NotionIdentity::pageAddress(kOther)},
           Case{QStringLiteral("Missing.md"), std::nullopt},
           Case{QStringLiteral("100%zz.md"), std::nullopt},
       }) {
    EXPECT_EQ(resolve(c.link), c.answer) << c.link.toStdString();
  }
  // A page without an id in its name gets the thought that page conversion
  // gives it.
  EXPECT_EQ(resolve(QStringLiteral("Top/Plain.md"), QStringLiteral("Index.html")), plainThought);
}

TEST(NotionEscape, WritesEntitiesOnceAndLeavesApostrophes) {
  // An ampersand that already begins an entity is escaped like any other, so "&amp;" becomes
  // "&amp;amp;". Text must therefore pass through here exactly once.
  EXPECT_EQ(NotionImporter::escape(QStringLiteral("a & \"b\" <c> it's &amp;")),
            QStringLiteral("a &amp; &quot;b&quot; &lt;c&gt; it's &amp;amp;"));
}

} // namespace
