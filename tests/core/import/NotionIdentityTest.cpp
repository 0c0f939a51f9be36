/*
 * Fixes how an imported page is recognized and named: which id is read from a file name or web
 * link, which stable UUID follows from a key, which title a path gives and which extensions count
 * as pages. The parts depend on each other, since the id found in a path feeds the "page:" key of
 * a thought, and a page address must lead back to the same id. Golden values hold the derivation
 * still, because a changed result would give the same export new identities.
 */
#include "core/import/NotionIdentity.h"

#include "core/foundation/Identifiers.h"
#include "core/import/NotionImportRecords.h"
#include "tests/core/import/NotionTestIDs.h"

#include <gtest/gtest.h>

using namespace velmora;

namespace {

using velmora::test_support::kID;
using velmora::test_support::kOther;

// The id must be a complete run of 32 hex digits or the dashed UUID form, and the result is lower
// case without dashes. Of two ids the last one wins, so a child page is not taken for its parent
// folder.
TEST(NotionIdentity, FindsTheLastWholePageIdInAText) {
  struct Case {
    QString text;
    std::optional<QString> id;
  };
  // One digit short of an id; it must be refused and not padded or accepted in part.
  const QString digits31 = kID.first(31);
  // "Run a" joins the id to another hex digit, which makes a run of 33. Cutting 32 digits out of
  // it would invent an id, so nothing is found.
  for (const Case& c : {
           Case{QStringLiteral("Project Notes ") + kID + QStringLiteral(".html"), kID},
           Case{QStringLiteral("Notes 01234567-89AB-CDEF-0123-456789ABCDEF.md"), kID},
           Case{QStringLiteral("Parent ") + kOther + QStringLiteral("/Child ") + kID + QStringLiteral(".md"), kID},
           Case{QStringLiteral("Run a") + kID + QStringLiteral(".md"), std::nullopt},
           Case{QStringLiteral("Short ") + digits31 + QStringLiteral(".md"), std::nullopt},
           Case{QStringLiteral("Plain.md"), std::nullopt},
       })
    EXPECT_EQ(NotionIdentity::pageID(c.text), c.id) << c.text.toStdString();
}

TEST(NotionIdentity, FindsThePageIdOfANotionWebLink) {
  struct Case {
    const char* url;
    std::optional<QString> id;
  };
  // Scheme and host are checked before any id is read: capitals, subdomains and a final dot in the
  // host are accepted, while ftp, a user name in the address and hosts that merely end in similar
  // letters are refused. A valid p parameter outranks the id in the path; with an extra x in front
  // it does not count, and the path's id is used.
  for (const Case& c : {
           Case{"https://www.notion.so/Project-Notes-0123456789abcdef0123456789abcdef", kID},
           Case{"HTTP://team.notion.site/0123456789abcdef0123456789abcdef/", kID},
           Case{"https://notion.so./Page-0123456789abcdef0123456789abcdef", kID},
           Case{"https://notion.com/fedcba9876543210fedcba9876543210?p=01234567-89ab-cdef-0123-456789abcdef", kID},
           Case{"https://notion.so/Page-fedcba9876543210fedcba9876543210?p=x0123456789abcdef0123456789abcdef", kOther},
           Case{"ftp://notion.so/0123456789abcdef0123456789abcdef", std::nullopt},
           Case{"https://me:pw@notion.so/0123456789abcdef0123456789abcdef", std::nullopt},
           Case{"https://notnotion.so/0123456789abcdef0123456789abcdef", std::nullopt},
           Case{"https://example.com/0123456789abcdef0123456789abcdef", std::nullopt},
       })
    EXPECT_EQ(NotionIdentity::pageID(QUrl(QString::fromLatin1(c.url))), c.id) << c.url;
}

// Version 5 UUIDs are computed from a name without clock or chance, so the literal values below
// must come out the same on every run.
TEST(NotionIdentity, StableIdsAreDeterministicVersionFiveUuids) {
  EXPECT_EQ(NotionIdentity::stableID(QStringLiteral("page:") + kID),
            QStringLiteral("DBB3663F-E1C9-593D-8BC9-80CB583C875D"));
  EXPECT_EQ(NotionIdentity::stableID(u"abc"), QStringLiteral("E8A5CA8C-3DD7-52D5-8F8F-E97A3EBEC983"));
  for (const QString& key : {QStringLiteral("page:x"), QStringLiteral("block:x:0"), QStringLiteral("")}) {
    const QString id = NotionIdentity::stableID(key);
    EXPECT_TRUE(readsAsUuid(id));
    EXPECT_EQ(id, id.toUpper());
    // Position 14 opens the third group and holds the version digit; position 19 opens the fourth
    // and holds the variant, which can be 8, 9, A or B.
    EXPECT_EQ(id[14], QLatin1Char('5'));
    EXPECT_TRUE(QStringLiteral("89AB").contains(id[19]));
  }
  // The kind of thing is part of the key, so a page and a date with the same remainder do not
  // share an id.
  EXPECT_NE(NotionIdentity::stableID(u"page:x"), NotionIdentity::stableID(u"date:x"));
}

TEST(NotionIdentity, IdentitiesAreBitExactForever) {
  // Golden values: an import of the same export must meet the same thoughts,
  // blocks and chips in every version.
  EXPECT_EQ(NotionIdentity::hash("Export/Page.md"),
            QStringLiteral("33ff147a7ce41d319653b0768d47b229f472886a4188a70a9647b3b9f72238aa"));
  // A block's key is "block:", the page id and a number. Inserting a separator or padding the
  // number would change the ids of blocks imported earlier; 12 covers more than one digit.
  EXPECT_EQ(NotionIdentity::stableID(QStringLiteral("block:") + kID + QStringLiteral(":0")),
            QStringLiteral("6139EABF-44FD-56F3-ACBD-0010BB6F63AC"));
  EXPECT_EQ(NotionIdentity::stableID(QStringLiteral("block:") + kID + QStringLiteral(":12")),
            QStringLiteral("E81329FA-D03F-5D33-87F5-5E41B1F51E18"));
  EXPECT_EQ(NotionIdentity::stableID(QStringLiteral("date:") + kID + QStringLiteral(":0")),
            QStringLiteral("DC28434D-F82D-5873-A9B5-316584D9B623"));
  // A page key can also be built on the hash of a path in place of a page id.
  EXPECT_EQ(NotionIdentity::stableID(QStringLiteral("page:") + NotionIdentity::hash("Export/Page.md")),
            QStringLiteral("675965D6-8481-513C-B92F-AA61CB7B91D8"));

  NotionImportPage page;
  page.id = kID;
  // The same value as stableID gives for "page:" and kID above. Hashing the bare id would give a
  // different thought, which the next check rules out.
  EXPECT_EQ(page.thoughtID(), QStringLiteral("DBB3663F-E1C9-593D-8BC9-80CB583C875D"));
  EXPECT_NE(page.thoughtID(), NotionIdentity::stableID(kID));
}

// The address has to satisfy the host and path rules of pageID, or a link written by the importer
// could not be matched to its page again.
TEST(NotionIdentity, PageAddressesReadBackAsTheirIds) {
  const QString address = NotionIdentity::pageAddress(kID);
  EXPECT_EQ(address, QStringLiteral("https://www.notion.so/") + kID);
  EXPECT_EQ(NotionIdentity::pageID(QUrl(address)), kID);
}

TEST(NotionIdentity, TitlesComeFromFileNames) {
  struct Case {
    QString path;
    QString title;
  };
  // Folder, extension and the id go, along with a suffix such as _all and the separators left at
  // the ends. If that leaves nothing the title is "Untitled page", but a name that is just an id
  // keeps the id. A dashed id stays in the title, although pageID would find it. In
  // Folder.v2/Plain the dot belongs to the folder and does not cut the name.
  for (const Case& c : {
           Case{QStringLiteral("Project Notes ") + kID + QStringLiteral(".html"), QStringLiteral("Project Notes")},
           Case{QStringLiteral("Parent ") + kOther + QStringLiteral("/Tasks ") + kID + QStringLiteral("_all.csv"),
                QStringLiteral("Tasks")},
           Case{QStringLiteral("Tasks_") + kID.toUpper() + QStringLiteral(".md"), QStringLiteral("Tasks")},
           Case{kID + QStringLiteral(".md"), kID},
           Case{QStringLiteral(" _- ") + kID + QStringLiteral(".md"), QStringLiteral("Untitled page")},
           Case{QStringLiteral("Hyphenated 01234567-89ab-cdef-0123-456789abcdef.md"),
                QStringLiteral("Hyphenated 01234567-89ab-cdef-0123-456789abcdef")},
           Case{QStringLiteral("Folder.v2/Plain"), QStringLiteral("Plain")},
           Case{QStringLiteral("  Spaced  .md"), QStringLiteral("Spaced")},
           Case{QStringLiteral(".md"), QStringLiteral("Untitled page")},
       })
    EXPECT_EQ(NotionIdentity::title(c.path), c.title) << c.path.toStdString();
}

// Case does not matter, but the extension must belong to the last path component.
TEST(NotionIdentity, PagesAreKnownByTheirExtension) {
  for (const char* page : {"a.html", "a.HTM", "b/c.md", "d.Markdown", "Table.CSV"})
    EXPECT_TRUE(NotionImporter::isPage(QString::fromLatin1(page))) << page;
  // "md" has no dot and so no extension, and folder.md/file takes nothing from its folder's name.
  // Archives are not pages either.
  for (const char* other : {"a.png", "style.css", "notes.txt", "md", "folder.md/file", "archive.zip"})
    EXPECT_FALSE(NotionImporter::isPage(QString::fromLatin1(other))) << other;
}

} // namespace
