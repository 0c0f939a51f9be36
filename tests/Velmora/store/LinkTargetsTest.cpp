/*
 * Checks how a link is resolved against a library: the title to show for it and the thought it
 * opens. One library holds thoughts in several states, and a table of links is run through both
 * lookups, since a link may have a title and still open nothing. Links and expected ids are built
 * from the same constants, and one id is never added to the library so that its link dangles. The
 * table has to run before the imported thought is moved to the Trash, because it expects that
 * thought to open.
 */
#include "Velmora/store/LinkTargets.h"

#include "core/model/Block.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

const QString kTitled = QStringLiteral("11111111-1111-4111-8111-111111111111");
const QString kTrashed = QStringLiteral("22222222-2222-4222-8222-222222222222");
const QString kBlank = QStringLiteral("33333333-3333-4333-8333-333333333333");
const QString kTextOnly = QStringLiteral("44444444-4444-4444-8444-444444444444");
const QString kImported = QStringLiteral("55555555-5555-4555-8555-555555555555");
const QString kMissing = QStringLiteral("66666666-6666-4666-8666-666666666666");
// The same 32 digits end the address below and, split by dashes, another address in the table;
// both must lead to the one imported thought.
const QString kImportedPage = QStringLiteral("0123456789abcdef0123456789abcdef");
const QString kImportedAddress = QStringLiteral("https://www.notion.so/Imported-page-0123456789abcdef0123456789abcdef");

Collection targetsLibrary() {
  Collection library;
  const auto add = [&](const QString& id, const QString& title, const QString& text, bool trashed) {
    Thought thought;
    thought.id = id;
    thought.title = title;
    // Without a title the thought is not marked as having a chosen one; kTextOnly is then expected
    // to be named by its text and kBlank by a fixed wording.
    thought.titleIsUserChosen = !title.isEmpty();
    if (trashed) thought.trashed = Timestamp{5};
    // Text needs two entries, the block in the library and its id in the thought's list. The id
    // derives from the thought's, so no two thoughts share a block.
    if (!text.isEmpty()) {
      library.blocks.set(id + QStringLiteral("-b"), Block::make(id + QStringLiteral("-b"), BlockKind::paragraph, text));
      thought.blocks.push_back(id + QStringLiteral("-b"));
    }
    library.thoughts.set(id, thought);
  };
  add(kTitled, QStringLiteral("Garden plans"), QStringLiteral("roses"), false);
  add(kTrashed, QStringLiteral("Old notes"), QStringLiteral("gone"), true);
  add(kBlank, QString(), QString(), false);
  add(kTextOnly, QString(), QStringLiteral("Only some words here"), false);
  add(kImported, QStringLiteral("Imported page"), QStringLiteral("from elsewhere"), false);
  Thought imported = *library.thoughts.find(kImported);
  imported.importedSource = ImportedSource::notion(kImportedPage, std::nullopt, "Imported page.html", "f", "B");
  library.thoughts.set(kImported, imported);
  return library;
}

QString thoughtLink(const QString& id) {
  return QStringLiteral("velmora://thought/") + id;
}

TEST(LinkTargets, TitlesOfLinksIntoTheLibrary) {
  Collection library = targetsLibrary();
  struct Case {
    QString link;
    std::optional<QString> title;
    std::optional<QString> opens;
  };
  const Case cases[] = {
      {thoughtLink(kTitled), QStringLiteral("Garden plans"), kTitled},
      {thoughtLink(kTrashed), QStringLiteral("Old notes · in Trash"), std::nullopt},
      {thoughtLink(kBlank), QStringLiteral("Untitled thought"), kBlank},
      {thoughtLink(kTextOnly), QStringLiteral("Only some words here"), kTextOnly},
      {thoughtLink(kMissing), QStringLiteral("Unavailable thought"), std::nullopt},
      {QStringLiteral("velmora://thought/not-a-uuid"), std::nullopt, std::nullopt},
      {thoughtLink(kTitled) + QStringLiteral("?x=1"), std::nullopt, std::nullopt},
      {kImportedAddress, QStringLiteral("Imported page"), kImported},
      // Another of the page's addresses.
      {QStringLiteral("https://team.notion.site/01234567-89ab-cdef-0123-456789abcdef"), QStringLiteral("Imported page"),
       kImported},
      {QStringLiteral("https://www.notion.so/Never-imported-ffffffffffffffffffffffffffffffff"), std::nullopt,
       std::nullopt},
      {QStringLiteral("https://example.com/"), std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LinkTargets::localWritingLinkTitle(library, c.link), c.title) << c.link.toStdString();
    const std::optional<ContentRef> opened = LinkTargets::importedThought(library, c.link);
    // Only the raw id is compared, and no result stays distinct from an empty id.
    EXPECT_EQ(opened ? std::optional(opened->rawID) : std::nullopt, c.opens) << c.link.toStdString();
  }
  // A trashed imported page resolves to nothing.
  Thought imported = *library.thoughts.find(kImported);
  // A velmora link to a trashed thought keeps a marked title, but an imported address loses its
  // title as well.
  imported.trashed = Timestamp{9};
  library.thoughts.set(kImported, imported);
  EXPECT_EQ(LinkTargets::importedThought(library, kImportedAddress), std::nullopt);
  EXPECT_EQ(LinkTargets::localWritingLinkTitle(library, kImportedAddress), std::nullopt);
}

} // namespace
} // namespace velmora
