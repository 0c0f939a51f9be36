// Following a link to a Notion page from the writing: the imported thought
// opens; one only in the Trash says so; any other page opens outside.
#include "../store/StoreTestSupport.h"

#include "Velmora/store/InternalLinks.h"

#include "core/import/NotionIdentity.h"

namespace velmora::testing {
namespace {

const QString kLinkedPage = QStringLiteral("0123456789abcdef0123456789abcdef");

class Links final : public LinkServices {
public:
  std::vector<QUrl> opened;
  void openExternally(const QUrl& url) override { opened.push_back(url); }
  void reveal(const QString&) override {}
};

class ImportedPages : public ::testing::Test {
protected:
  // A library with the page imported under `id`, in the Trash or not.
  AppStore& openWith(const QString& id, bool inTrash) {
    Archive stored;
    stored.collection = libraryWithThoughts({"Page"}, library.clock.now());
    Thought page = *stored.collection.thoughts.find(thoughtTitled(stored.collection, "Page"));
    stored.collection.thoughts.remove(page.id);
    page.id = id;
    page.importedSource = ImportedSource::notion(kLinkedPage, std::nullopt, "P.html", "f", "B");
    if (inTrash) page.trashed = library.clock.now();
    stored.collection.thoughts.set(page.id, page);
    library.writeLibrary(stored);
    AppStore& store = library.open();
    library.neighbours.clear();
    return store;
  }

  TemporaryLibrary library;
  Links links;
  TaskQueue files;
};

TEST_F(ImportedPages, ALinkToAnImportedPageOpensItsThought) {
  const QString stable = NotionIdentity::stableID(QStringLiteral("page:") + kLinkedPage);
  AppStore& store = openWith(stable, false);
  // Any of the page's addresses: hyphenated, another domain, the "p" query.
  for (const QString& link : {QStringLiteral("https://www.notion.so/Page-0123456789abcdef0123456789abcdef"),
                              QStringLiteral("https://team.notion.site/01234567-89ab-cdef-0123-456789abcdef"),
                              QStringLiteral("https://www.notion.so/x?p=0123456789abcdef0123456789abcdef")}) {
    SCOPED_TRACE(link.toStdString());
    library.neighbours.clear();
    ASSERT_TRUE(links.importedPage(store, link).has_value());
    EXPECT_EQ(links.importedPage(store, link)->id, stable);
    openWritingLink(store, link, links, files);
    EXPECT_TRUE(library.neighbours.logged("content.open t:" + stable.toStdString() + " reading"));
  }
  EXPECT_TRUE(links.opened.empty());

  // A page never imported opens outside; an address of another site too.
  openWritingLink(store, QStringLiteral("https://www.notion.so/ffffffffffffffffffffffffffffffff"), links, files);
  EXPECT_FALSE(links.importedPage(store, QStringLiteral("https://example.com/0123456789abcdef0123456789abcdef")));
  EXPECT_EQ(links.opened.size(), 1u);
}

TEST_F(ImportedPages, APageOnlyInTheTrashSaysSo) {
  AppStore& store = openWith(QStringLiteral("ELSEWHERE"), true);
  const QString link = QStringLiteral("https://www.notion.so/0123456789abcdef0123456789abcdef");
  ASSERT_TRUE(links.importedPage(store, link).has_value());
  EXPECT_EQ(links.importedThought(store, link), std::nullopt);
  openWritingLink(store, link, links, files);
  EXPECT_EQ(store.interface().notice, QStringLiteral("This page is in Trash. Restore it to open it in Velmora."));
  EXPECT_TRUE(links.opened.empty());
  EXPECT_FALSE(library.neighbours.logged("content.open t:ELSEWHERE reading"));
}

} // namespace
} // namespace velmora::testing
