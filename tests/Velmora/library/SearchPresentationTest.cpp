/*
 * Checks how raw search matches turn into the rows a search list shows. Matches carry outdated
 * titles and previews while the library holds the current ones, so a row with the stored text
 * proves that it was looked up. present() runs presentSearchResults over the fixture's collection,
 * which the tests fill first. A separate test needs no library and checks how mergeSearchMatches
 * joins two lists under a scope.
 */
#include "Velmora/library/SearchPresentation.h"

#include "tests/Velmora/library/LibraryStoreFixture.h"

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::testing;

namespace {

SearchMatch writingMatch(const ContentRef& ref, std::optional<QString> passage = std::nullopt) {
  SearchMatch match;
  match.ref = ref;
  match.title = QStringLiteral("stale title");
  match.preview = QStringLiteral("stale preview");
  match.score = 1.6;
  match.passageID = std::move(passage);
  return match;
}

SearchMatch workspaceMatch(const QString& id) {
  SearchMatch match;
  match.workspaceID = id;
  match.title = QStringLiteral("stale");
  match.preview = QStringLiteral("Workspace");
  match.score = 3.0;
  return match;
}

class SearchPresentationTest : public LibraryStoreFixture {
protected:
  // Contexts are built from the collection as it stands now, so a test must finish its edits
  // before calling. A difference between the two paths is reported but does not stop the test,
  // which goes on with the rows made without the table.
  std::vector<SearchMatch> present(const std::vector<SearchMatch>& matches, const QString& query) {
    const Collection& library = opening.archive.collection;
    const DestinationContexts contexts = DestinationContexts::build(library, false);
    std::vector<SearchMatch> single = presentSearchResults(matches, library, query, contexts);
    // The batch table gives the very same rows.
    const AvailabilityTable table(library);
    EXPECT_EQ(presentSearchResults(matches, library, query, contexts, &table), single);
    return single;
  }
};

TEST_F(SearchPresentationTest, DropsWhatIsGoneKeepsFirstOccurrenceWorkspacesFirst) {
  // Block 0 repeats the title and block 1 holds the query word, so the preview shows which block
  // it was taken from.
  const ContentRef garden =
      addThoughtOf(QStringLiteral("Garden"), {QStringLiteral("Garden"), QStringLiteral("roses by the wall")});
  const ContentRef trashed = addThoughtOf(QStringLiteral("Old"), {QStringLiteral("Old")});
  Thought old = *opening.archive.collection.thoughts.find(trashed.rawID);
  old.trashed = Timestamp{1};
  opening.archive.collection.thoughts.set(old.id, old);
  const QString saved = addWorkspace(QStringLiteral("Plans"));
  // Passing false makes a workspace that exists in the library and still must not be shown.
  const QString exploring = addWorkspace(QStringLiteral("Exploring"), false);
  const QString passage = blockOf(garden, 1);

  // Eight matches give two rows: garden comes in twice, once through its block 0, and saved twice,
  // while the trashed thought, exploring, the missing block and the empty match drop out.
  const std::vector<SearchMatch> shown =
      present({writingMatch(garden, passage), writingMatch(trashed), workspaceMatch(exploring),
               writingMatch(ContentRef::block(blockOf(garden, 0))), workspaceMatch(saved), workspaceMatch(saved),
               writingMatch(ContentRef::block(QStringLiteral("missing"))), SearchMatch{}},
              QStringLiteral("wall"));
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].id(), QStringLiteral("w:") + saved);
  EXPECT_EQ(shown[0].title, QStringLiteral("Plans"));
  // The thought listed once, with the passage of its first hit and an
  // excerpt of that block for the query.
  EXPECT_EQ(shown[1].ref, garden);
  EXPECT_EQ(shown[1].passageID, passage);
  EXPECT_EQ(shown[1].preview, QStringLiteral("roses by the wall"));
  EXPECT_EQ(shown[1].title, QStringLiteral("Garden"));
  EXPECT_FALSE(shown[1].isContentPreview);
}

TEST_F(SearchPresentationTest, TasksAndUntitledThoughts) {
  const QString done = addTask(QStringLiteral("File taxes"), true);
  const QString open = addTask(QStringLiteral("Water plants"));
  const ContentRef blank = addThoughtOf(QString(), {});
  // Its match names a passage that does not exist, and the row is dropped instead of falling back
  // to the whole thought: four matches, three rows.
  const ContentRef passageGone = addThoughtOf(QStringLiteral("Notes"), {QStringLiteral("Notes")});

  SearchMatch doneMatch = writingMatch(ContentRef::block(done));
  doneMatch.passageID = QStringLiteral("ignored");
  const std::vector<SearchMatch> shown = present({doneMatch, writingMatch(ContentRef::block(open)), writingMatch(blank),
                                                  writingMatch(passageGone, QStringLiteral("deleted-block"))},
                                                 QStringLiteral("x"));
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0].title, QStringLiteral("File taxes"));
  EXPECT_EQ(shown[0].preview, QStringLiteral("Completed task"));
  EXPECT_FALSE(shown[0].passageID.has_value());
  EXPECT_EQ(shown[0].id(), QStringLiteral("b:") + done);
  EXPECT_EQ(shown[1].preview, QStringLiteral("Task"));
  // No title and no text: the match's own preview names it.
  EXPECT_EQ(shown[2].title, QStringLiteral("stale preview"));
  EXPECT_TRUE(shown[2].isContentPreview);

  // With the preview gone too, nothing is left to name the thought, so fixed wording steps in, and
  // the flag stays on because this is no stored title.
  SearchMatch empty = writingMatch(blank);
  empty.preview.clear();
  const std::vector<SearchMatch> untitled = present({empty}, QString());
  ASSERT_EQ(untitled.size(), 1u);
  EXPECT_EQ(untitled[0].title, QStringLiteral("Untitled thought"));
  EXPECT_TRUE(untitled[0].isContentPreview);
}

TEST(SearchMerge, KeepsWhatFitsTheScopeAfterTheLocalHits) {
  SearchMatch local;
  local.ref = ContentRef::thought(QStringLiteral("a"));
  SearchMatch thought;
  // A block hit, in spite of the variable's name, must pass the thoughts scope.
  thought.ref = ContentRef::block(QStringLiteral("b"));
  SearchMatch workspace;
  workspace.workspaceID = QStringLiteral("w");
  struct Case {
    SearchScope scope;
    std::vector<QString> ids;
  };
  // The scope filters the second list but not the first: under workspaces "b:b" falls out while
  // the local "t:a" stays.
  const Case cases[] = {
      {SearchScope::all, {QStringLiteral("t:a"), QStringLiteral("b:b"), QStringLiteral("w:w")}},
      {SearchScope::thoughts, {QStringLiteral("t:a"), QStringLiteral("b:b")}},
      {SearchScope::workspaces, {QStringLiteral("t:a"), QStringLiteral("w:w")}},
  };
  for (const Case& c : cases) {
    std::vector<QString> ids;
    for (const SearchMatch& match : mergeSearchMatches({local}, {thought, workspace}, c.scope))
      ids.push_back(match.id());
    EXPECT_EQ(ids, c.ids);
  }
}

} // namespace
