/*
 * Checks how a link address is turned into the title shown for it and into the thought it opens. A
 * small library is built in memory, then one table of links runs through both lookups, so a link's
 * title and its target are checked side by side. Page addresses from outside are resolved by a
 * callback that the test supplies. The callback reads a flag that the test turns on after the
 * table, to put the imported page in the trash.
 */
#include "Velmora/links/LinkTargets.h"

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

Collection targetsLibrary() {
  Collection library;
  // A thought gets a block only when it has text, and its title counts as chosen by the user only
  // when it is not empty. An empty title with text therefore leaves the text as the one source for
  // a title, and with both empty nothing is left to show.
  const auto add = [&](const QString& id, const QString& title, const QString& text, bool trashed) {
    Thought thought;
    thought.id = id;
    thought.title = title;
    thought.titleIsUserChosen = !title.isEmpty();
    if (trashed) thought.trashed = Timestamp{5};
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
  return library;
}

QString thoughtLink(const QString& id) { return QStringLiteral("velmora://thought/") + id; }

TEST(LinkTargets, TitlesOfLinksIntoTheLibrary) {
  const Collection library = targetsLibrary();
  bool importedTrashed = false;
  // The flag is captured by reference, so setting it later changes what this same callback
  // answers. The trash time goes on a copy, and the library's own thought stays untrashed.
  const LinkTargets::ImportedPageLookup pages = [&](const QString& address) -> std::optional<Thought> {
    if (address != u"https://www.notion.so/Imported-page-abc") return std::nullopt;
    Thought page = *library.thoughts.find(kImported);
    if (importedTrashed) page.trashed = Timestamp{9};
    return page;
  };
  struct Case {
    QString link;
    std::optional<QString> title;
    std::optional<QString> opens;
  };
  // A link can have a title and still open nothing, as the trashed and the missing thought show. A
  // malformed id or an added "?x=1" gives neither.
  const Case cases[] = {
      {thoughtLink(kTitled), QStringLiteral("Garden plans"), kTitled},
      {thoughtLink(kTrashed), QStringLiteral("Old notes · in Trash"), std::nullopt},
      {thoughtLink(kBlank), QStringLiteral("Untitled thought"), kBlank},
      {thoughtLink(kTextOnly), QStringLiteral("Only some words here"), kTextOnly},
      {thoughtLink(kMissing), QStringLiteral("Unavailable thought"), std::nullopt},
      {QStringLiteral("velmora://thought/not-a-uuid"), std::nullopt, std::nullopt},
      {thoughtLink(kTitled) + QStringLiteral("?x=1"), std::nullopt, std::nullopt},
      {QStringLiteral("https://www.notion.so/Imported-page-abc"), QStringLiteral("Imported page"), kImported},
      {QStringLiteral("https://example.com/"), std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LinkTargets::localWritingLinkTitle(library, c.link, pages), c.title) << c.link.toStdString();
    const std::optional<ContentRef> opened = LinkTargets::importedThought(library, c.link, pages);
    EXPECT_EQ(opened ? std::optional(opened->rawID) : std::nullopt, c.opens) << c.link.toStdString();
  }
  importedTrashed = true;
  // A trashed imported page loses its title as well, unlike the trashed thought in the table,
  // which keeps its title with "in Trash" added.
  EXPECT_EQ(LinkTargets::importedThought(library, u"https://www.notion.so/Imported-page-abc", pages), std::nullopt);
  EXPECT_EQ(LinkTargets::localWritingLinkTitle(library, u"https://www.notion.so/Imported-page-abc", pages),
            std::nullopt);
}

} // namespace
} // namespace velmora
