#include "Velmora/library/LocalSearchIndex.h"
#include "Velmora/library/SearchPresentation.h"
#include "Velmora/pickers/MentionFolding.h"
#include "Velmora/pickers/ThoughtMentionCatalog.h"
#include "Velmora/pickers/ThoughtMentionIndex.h"

#include "bench/support/LibraryGenerator.h"
#include "core/model/ReadableText.h"
#include "tests/Velmora/library/LibraryStoreFixture.h"

#include <chrono>
#include <future>
#include <limits>

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::testing;

namespace {

// A library value of its own (no store): thoughts, tasks and workspaces by
// name, with their ids kept for the expectations.
class LocalSearchTest : public LibraryStoreFixture {
protected:
  std::vector<SearchMatch> search(const QString& query, SearchScope scope, std::int64_t revision = 1) {
    std::optional<std::vector<SearchMatch>> found = catalog.search(query, scope, opening.archive.collection, revision);
    EXPECT_TRUE(found.has_value());
    return found.value_or(std::vector<SearchMatch>{});
  }
  static std::vector<QString> idsOf(const std::vector<SearchMatch>& matches) {
    std::vector<QString> ids;
    for (const SearchMatch& match : matches) ids.push_back(match.id());
    return ids;
  }

  void makeMixedLibrary();

  LocalSearchCatalog catalog;
};

TEST_F(LocalSearchTest, WorkspacesByFoldedWordsExactTitleFirstThenNewest) {
  const QString cafe = addWorkspace(QStringLiteral("Café plans"), true, 30);
  const QString plans = addWorkspace(QStringLiteral("PLANS"), true, 60);
  const QString newer = addWorkspace(QStringLiteral("Garden plans and cafe"), true, 10);
  addWorkspace(QStringLiteral("Cafe exploring"), false);
  const QString trashed = addWorkspace(QStringLiteral("Old cafe"));
  Workspace gone = *opening.archive.collection.workspaces.find(trashed);
  gone.trashed = Timestamp{1};
  opening.archive.collection.workspaces.set(trashed, gone);

  struct Case {
    const char* query;
    std::vector<QString> ids;
  };
  const Case cases[] = {
      {"  CAFÉ ", {QStringLiteral("w:") + newer, QStringLiteral("w:") + cafe}},
      {"plans cafe", {QStringLiteral("w:") + newer, QStringLiteral("w:") + cafe}},
      {"plans", {QStringLiteral("w:") + plans, QStringLiteral("w:") + newer, QStringLiteral("w:") + cafe}},
      // Full-width letters fold to their usual forms.
      {"\uFF50\uFF4C\uFF41\uFF4E\uFF53",
       {QStringLiteral("w:") + plans, QStringLiteral("w:") + newer, QStringLiteral("w:") + cafe}},
      {"nothing", {}},
  };
  for (const Case& c : cases) {
    const std::vector<SearchMatch> found = search(QString::fromUtf8(c.query), SearchScope::workspaces);
    EXPECT_EQ(idsOf(found), c.ids) << c.query;
    for (const SearchMatch& match : found) {
      EXPECT_EQ(match.preview, QStringLiteral("Workspace"));
      EXPECT_EQ(match.score, 3.0);
    }
  }
  // Searching workspaces alone never builds the thought catalogue.
  EXPECT_EQ(catalog.builds(), 0);
}

TEST_F(LocalSearchTest, ThoughtTiersAndThePassageThatHoldsTheHit) {
  const ContentRef garden = addThoughtOf(QStringLiteral("Garden"), {QStringLiteral("Garden")}, 50);
  const ContentRef starts = addThoughtOf(QStringLiteral("Garden notes"), {QStringLiteral("Garden notes")}, 40);
  const ContentRef holds = addThoughtOf(QStringLiteral("My garden"), {QStringLiteral("My garden")}, 30);
  const ContentRef words =
      addThoughtOf(QStringLiteral("Notes on the garden"), {QStringLiteral("Notes on the garden")}, 20);
  const QString longLead = QString(60, QLatin1Char('x')) + QStringLiteral(" then the rose garden grows");
  const ContentRef body =
      addThoughtOf(QStringLiteral("Weekend"), {QStringLiteral("Weekend"), QStringLiteral("Shopping"), longLead}, 10);
  const ContentRef scattered =
      addThoughtOf(QStringLiteral("Roses"), {QStringLiteral("Roses"), QStringLiteral("the garden wall")}, 5);

  const std::vector<SearchMatch> found = search(QStringLiteral("garden"), SearchScope::thoughts);
  ASSERT_EQ(found.size(), 6u);
  const std::vector<std::pair<ContentRef, double>> expected = {
      // Equal scores keep the catalogue's order: the more recently opened first.
      {garden, 3.0}, {starts, 2.8}, {words, 2.6}, {holds, 2.6}, {scattered, 1.6}, {body, 1.6}};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(found[i].ref, expected[i].first) << i;
    EXPECT_EQ(found[i].score, expected[i].second) << i;
    EXPECT_FALSE(found[i].workspaceID.has_value());
  }
  // Title hits keep no passage; body hits point at the block with the hit
  // and show an excerpt of it, cut in front.
  EXPECT_FALSE(found[0].passageID.has_value());
  EXPECT_EQ(found[5].passageID, blockOf(body, 2));
  EXPECT_TRUE(found[5].preview.startsWith(QChar(0x2026)));
  EXPECT_TRUE(found[5].preview.contains(QStringLiteral("rose garden grows")));
  EXPECT_EQ(found[4].passageID, blockOf(scattered, 1));

  // Two words found apart in two blocks: no block holds the whole query,
  // so the first holding one of its words is the passage.
  const std::vector<SearchMatch> apart = search(QStringLiteral("wall roses"), SearchScope::thoughts);
  ASSERT_EQ(apart.size(), 1u);
  EXPECT_EQ(apart[0].score, 1.3);
  EXPECT_EQ(apart[0].passageID, blockOf(scattered, 0));
}

TEST_F(LocalSearchTest, BlankOverviewListsWorkspacesThoughtsAndTasks) {
  addWorkspace(QStringLiteral("Older"), true, 50);
  const QString untitled = addWorkspace(QString(), true, 100);
  const ContentRef thought = addThoughtOf(QString(), {}, 0);
  const QString task = addTask(QStringLiteral("Call the bank"));
  addTask(QString());

  const std::vector<SearchMatch> found = search(QStringLiteral("  "), SearchScope::all);
  ASSERT_EQ(found.size(), 4u);
  // An empty title equals the empty query: it comes first.
  EXPECT_EQ(found[0].workspaceID, untitled);
  EXPECT_EQ(found[2].ref, thought);
  EXPECT_EQ(found[2].score, 0.0);
  EXPECT_EQ(found[2].title, QStringLiteral("Untitled thought"));
  EXPECT_TRUE(found[2].isContentPreview);
  EXPECT_EQ(found[3].ref, ContentRef::block(task));
  EXPECT_EQ(found[3].score, 1.5);
}

TEST_F(LocalSearchTest, StandaloneTasksOnlyWhenAvailableScoredByWholeText) {
  const QString exact = addTask(QStringLiteral("Pay rent"), true);
  const QString partial = addTask(QStringLiteral("Pay the rent today"));
  const QString trashed = addTask(QStringLiteral("Pay rent twice"));
  opening.archive.collection.trashBlocks.set(trashed, Timestamp{1});
  // A to-do inside a thought is writing, never a task hit.
  Block inThought = standaloneTaskOf(QStringLiteral("Pay rent"));
  inThought.task->standalone = false;
  addThought(opening.archive.collection, QStringLiteral("List"), {inThought}, clock.now());

  const std::vector<SearchMatch> found = search(QStringLiteral("PAY rent"), SearchScope::all);
  std::vector<std::pair<QString, double>> tasks;
  for (const SearchMatch& match : found)
    if (match.ref && match.ref->isBlock()) tasks.emplace_back(match.ref->rawID, match.score);
  std::ranges::sort(tasks);
  std::vector<std::pair<QString, double>> expected = {{exact, 3.0}, {partial, 1.5}};
  std::ranges::sort(expected);
  EXPECT_EQ(tasks, expected);
  EXPECT_TRUE(std::ranges::none_of(search(QStringLiteral("pay rent"), SearchScope::thoughts),
                                   [](const SearchMatch& match) { return match.ref && match.ref->isBlock(); }));
}

TEST_F(LocalSearchTest, OneCatalogueBuildPerWritingRevision) {
  addThoughtOf(QStringLiteral("Garden"), {QStringLiteral("Garden")});
  search(QStringLiteral("garden"), SearchScope::thoughts, 4);
  search(QStringLiteral("gard"), SearchScope::all, 4);
  EXPECT_EQ(catalog.builds(), 1);
  search(QStringLiteral("garden"), SearchScope::thoughts, 5);
  EXPECT_EQ(catalog.builds(), 2);
}

// The catalogue made ahead of the first search (after opening) is the one
// the search reads.
TEST_F(LocalSearchTest, APreparedCatalogueIsTheOneTheFirstSearchReads) {
  addThoughtOf(QStringLiteral("Garden"), {QStringLiteral("Garden")});
  LocalSearchIndex index;
  index.prepare(opening.archive.collection, 4);
  LocalSearchRequest request;
  request.query = QStringLiteral("garden");
  request.library = opening.archive.collection;
  request.writingRevision = 4;
  EXPECT_EQ(index.search(request).result()->matches->size(), 1u);
  EXPECT_EQ(index.builds(), 1) << "the search found the catalogue prepared";
}

// The program hands back the memory a catalogue's build dropped once the
// catalogue is whole: the preparation says so, on the worker, after the
// catalogue the next search reads is made.
TEST_F(LocalSearchTest, APreparationSaysWhenItsCatalogueIsWhole) {
  addThoughtOf(QStringLiteral("Garden"), {QStringLiteral("Garden")});
  std::promise<int> made; // outlives the index's worker
  LocalSearchIndex index;
  index.prepare(opening.archive.collection, 4, [&] { made.set_value(index.builds()); });
  std::future<int> said = made.get_future();
  ASSERT_EQ(said.wait_for(std::chrono::minutes(1)), std::future_status::ready);
  EXPECT_EQ(said.get(), 1) << "said once the catalogue was made";
  LocalSearchRequest request;
  request.query = QStringLiteral("garden");
  request.library = opening.archive.collection;
  request.writingRevision = 4;
  EXPECT_EQ(index.search(request).result()->matches->size(), 1u);
  EXPECT_EQ(index.builds(), 1) << "the search read the catalogue the preparation made";
}

TEST_F(LocalSearchTest, ACancelledSearchAnswersNothingAndKeepsNoCatalogue) {
  addThoughtOf(QStringLiteral("Garden"), {QStringLiteral("Garden")});
  std::atomic<bool> cancel = true;
  EXPECT_FALSE(catalog.search(QStringLiteral("garden"), SearchScope::all, opening.archive.collection, 1, &cancel));
  EXPECT_EQ(catalog.builds(), 0);
  EXPECT_EQ(search(QStringLiteral("garden"), SearchScope::all).size(), 1u);
}

// A search that comes while the catalogue is being made (its preparation
// made way at some point of the titles or of the bodies) answers as one
// over a finished catalogue, which is built once; the hits in titles it
// gives first are that answer's first rows (their context labels left to
// presentation), every hit in a title among them.
TEST_F(LocalSearchTest, ASearchDuringTheCataloguesBuildAnswersAsOneAfterIt) {
  opening.archive.collection = generateLibrary(
      {.thoughts = 300, .blocks = 2400, .workspaces = 3, .cardsPerWorkspace = 2, .firstThoughtBlocks = 10, .seed = 7});
  // Thoughts of one title: their hits carry labels in the whole answer.
  for (int i = 0; i < 2; ++i) addThoughtOf(QStringLiteral("Lantern plan"), {QStringLiteral("Lantern plan")}, 90 + i);
  const Collection& library = opening.archive.collection;
  const auto unlabelled = [](std::vector<SearchMatch> matches) {
    for (SearchMatch& match : matches) match.context.reset();
    return matches;
  };
  LocalSearchCatalog finished;
  for (const QString& query : {QStringLiteral("lantern"), QStringLiteral("harbor plan"), QStringLiteral("PLAN")}) {
    const std::vector<SearchMatch> expected =
        *finished.search(query, SearchScope::all, library, 1, nullptr, PassageExcerpts::later);
    const auto titleHits = std::ranges::count_if(
        expected, [](const SearchMatch& match) { return match.workspaceID || (match.ref && match.score >= 2.3); });
    ASSERT_GT(titleHits, 0) << query.toStdString();
    ASSERT_GT(expected.size(), std::size_t(titleHits)) << query.toStdString();
    EXPECT_GE(std::ranges::count_if(expected, [](const SearchMatch& match) { return match.context.has_value(); }), 2)
        << query.toStdString();
    // Looks at whether to make way: one per part's stretch of a few hundred
    // thoughts in the titles step (a handful here), one per thought in the
    // bodies'.
    for (const int madeWayAfter : {0, 1, 5, 150, 280, 1000000}) {
      LocalSearchCatalog made;
      std::atomic<int> looks = 0;
      const bool prepared = made.prepare(library, 1, nullptr, [&] { return ++looks > madeWayAfter; });
      std::optional<std::vector<SearchMatch>> first;
      const std::optional<std::vector<SearchMatch>> found =
          made.search(query, SearchScope::all, library, 1, nullptr, PassageExcerpts::later,
                      [&](std::vector<SearchMatch> titled) { first = std::move(titled); });
      const std::string point = query.toStdString() + " after " + std::to_string(madeWayAfter);
      ASSERT_TRUE(found) << point;
      EXPECT_EQ(*found, expected) << point;
      EXPECT_EQ(made.builds(), 1) << point;
      EXPECT_EQ(prepared, madeWayAfter == 1000000) << point;
      ASSERT_EQ(first.has_value(), !prepared) << point;
      if (!first) continue;
      ASSERT_EQ(first->size(), std::size_t(titleHits)) << point;
      EXPECT_EQ(unlabelled(*first),
                unlabelled(std::vector<SearchMatch>(found->begin(), found->begin() + std::ptrdiff_t(titleHits))))
          << point;
    }
  }
}

// A search cancelled as its hits in titles come answers none; the next goes
// on from what was made and answers in full: no hit lost or doubled.
TEST_F(LocalSearchTest, ASearchCancelledDuringTheBuildAnswersNoneAndTheNextAnswersInFull) {
  opening.archive.collection = generateLibrary(
      {.thoughts = 300, .blocks = 2400, .workspaces = 3, .cardsPerWorkspace = 2, .firstThoughtBlocks = 10, .seed = 7});
  const Collection& library = opening.archive.collection;
  const QString query = QStringLiteral("lantern");
  const std::vector<SearchMatch> expected =
      *LocalSearchCatalog().search(query, SearchScope::all, library, 1, nullptr, PassageExcerpts::later);
  std::atomic<bool> cancel = false;
  EXPECT_FALSE(catalog.search(query, SearchScope::all, library, 1, &cancel, PassageExcerpts::later,
                              [&](std::vector<SearchMatch>) { cancel = true; }));
  EXPECT_EQ(catalog.builds(), 0);
  int firsts = 0;
  const std::optional<std::vector<SearchMatch>> found =
      catalog.search(query, SearchScope::all, library, 1, nullptr, PassageExcerpts::later,
                     [&](std::vector<SearchMatch>) { ++firsts; });
  ASSERT_TRUE(found);
  EXPECT_EQ(*found, expected);
  EXPECT_EQ(firsts, 1) << "the bodies were still to be made";
  EXPECT_EQ(catalog.builds(), 1);
}

TEST_F(LocalSearchTest, TheContextLabelAloneGivesNoPassage) {
  // Two thoughts of the same title are told apart by their creation dates;
  // a query matching only that label finds the thought without a passage.
  const ContentRef first = addThoughtOf(QStringLiteral("Plan"), {QStringLiteral("Plan"), QStringLiteral("alpha")});
  addThoughtOf(QStringLiteral("Plan"), {QStringLiteral("Plan"), QStringLiteral("beta")});
  const std::vector<SearchMatch> found = search(QStringLiteral("created"), SearchScope::thoughts);
  ASSERT_EQ(found.size(), 2u);
  for (const SearchMatch& match : found) {
    EXPECT_FALSE(match.passageID.has_value());
    EXPECT_TRUE(match.context.has_value());
  }
  Q_UNUSED(first);
}

// The thought hits as a search made them with every hit excerpted in full:
// the catalogue's excerpt of the body, replaced by the passage's when the
// hit lies in the writing. The search now excerpts only what it keeps.
std::vector<SearchMatch> thoughtHitsExcerptedInFull(const Collection& library, const QString& query) {
  constexpr qsizetype kEvery = std::numeric_limits<qsizetype>::max();
  const FoldedQuery folded = FoldedQuery::of(query);
  std::vector<SearchMatch> hits =
      *ThoughtMentionIndex::build(library, std::nullopt)->search(query, library, kEvery, kEvery);
  for (SearchMatch& match : hits) {
    if (folded.words.empty() || match.score >= 2.0 || !match.ref) continue;
    const Thought* thought = library.thoughts.find(match.ref->rawID);
    if (!thought) continue;
    std::optional<QString> passage;
    std::optional<QString> partial;
    for (const QString& id : thought->blocks) {
      const Block* block = library.blocks.find(id);
      if (!isAvailable(library, ContentRef::block(id)) || !block) continue;
      const QString blockText = foldedForMention(plainText(*block));
      if (blockText.contains(folded.text)) {
        passage = id;
        break;
      }
      if (!partial && std::ranges::any_of(folded.words, [&](const QString& word) { return blockText.contains(word); }))
        partial = id;
    }
    if (!passage) passage = partial;
    if (!passage) continue;
    match.preview = ThoughtMentionIndex::excerpt(text(library, ContentRef::block(*passage)), query);
    match.passageID = *passage;
  }
  return hits;
}

// A generated library with the awkward cases added: thoughts without a
// title, one without any text, titles that hold the words, queries across
// two blocks, accented, wide and astral texts, and passages in the Trash.
void LocalSearchTest::makeMixedLibrary() {
  opening.archive.collection = generateLibrary(
      {.thoughts = 160, .blocks = 1600, .workspaces = 3, .cardsPerWorkspace = 4, .firstThoughtBlocks = 40, .seed = 11});
  addThoughtOf(QString(), {QStringLiteral("A lantern by the door"), QStringLiteral("and a quiet river")});
  addThoughtOf(QString(), {});
  addThoughtOf(QStringLiteral("Lantern"), {QStringLiteral("Lantern"), QStringLiteral("harbor plan for the morning")});
  addThoughtOf(QStringLiteral("The quiet river lantern"), {QStringLiteral("The quiet river lantern")});
  // A query that runs across two blocks is in neither; the one pass over a
  // thought's folds must not find it there. Accented, wide and astral texts
  // take the walk to the hit and the general excerpt.
  addThoughtOf(QString(), {QStringLiteral("down by the harbor"), QStringLiteral("plan the morning walk"),
                           QStringLiteral("a quiet river")});
  addThoughtOf(QString(),
               {QStringLiteral("Crème brûlée by the LANTERN, ") + QString(120, u'é') + QStringLiteral(" lantern")});
  addThoughtOf(QString(), {QStringLiteral("\U0001F56F\uFE0F the harbor plan by the ＬＡＮＴＥＲＮ")});
  addThoughtOf(QString(), {QStringLiteral("quiet"), QStringLiteral("river"), QStringLiteral("quiet river, twice")});
  Collection& library = opening.archive.collection;
  // Some passages in the Trash.
  int nth = 0;
  library.blocks.forEach([&](const QString& id, const Block&) {
    if (++nth % 9 == 0) library.trashBlocks.set(id, Timestamp{1000});
  });
}

TEST_F(LocalSearchTest, HitsAndRowsEqualThoseExcerptedInFull) {
  makeMixedLibrary();
  const Collection& library = opening.archive.collection;
  const AvailabilityTable table(library);
  const DestinationContexts contexts = DestinationContexts::build(library, false);
  int passages = 0;
  for (const QString& query :
       {QStringLiteral("lantern"), QStringLiteral("harbor plan"), QStringLiteral("MORN"), QStringLiteral("quiet river"),
        QStringLiteral("  "), QString(), QStringLiteral("nothing-like-this")}) {
    const std::vector<SearchMatch> found = *catalog.search(query, SearchScope::thoughts, library, 1);
    EXPECT_EQ(found, thoughtHitsExcerptedInFull(library, query)) << query.toStdString();
    for (const SearchMatch& match : found) passages += match.passageID ? 1 : 0;
    // Rows of a fresh search keep the excerpts and titles they came with.
    EXPECT_EQ(presentSearchResults(found, library, query, contexts, &table, PassagePreviews::current),
              presentSearchResults(found, library, query, contexts, &table, PassagePreviews::excerptAgain))
        << query.toStdString();
  }
  EXPECT_GT(passages, 50) << "the queries find writing at passages";
  EXPECT_EQ(catalog.builds(), 1);
}

TEST_F(LocalSearchTest, ListedRowsMadeWholeLaterEqualTheRowsMadeAllAtOnce) {
  // The palette's way: the worker makes the first rows whole and lists the
  // others; those are made whole a slice at a time as the list shows them.
  makeMixedLibrary();
  addTask(QStringLiteral("Carry the lantern"));
  addTask(QStringLiteral("Lantern oil"), true);
  addWorkspace(QStringLiteral("Lantern walk"));
  Collection& library = opening.archive.collection;
  // A passage also listed by a trashed thought that owns it: its hit keeps
  // its row, eagerly or not (the passage rule has a test of its own).
  const ContentRef shared = addThoughtOf(QString(), {QStringLiteral("the shared lantern passage")});
  const ContentRef owner = addThoughtOf(QStringLiteral("Owner"), {QStringLiteral("Owner")});
  Thought trashed = *library.thoughts.find(owner.rawID);
  trashed.blocks.push_back(blockOf(shared, 0));
  trashed.trashed = Timestamp{1000};
  library.thoughts.set(trashed.id, trashed);
  library.blockLocations->set(blockOf(shared, 0), BlockLocation{trashed.id, 1});

  LocalSearchIndex index;
  const auto requestFor = [&](const QString& query, SearchScope scope, std::size_t wholeRows) {
    LocalSearchRequest request;
    request.query = query;
    request.scope = scope;
    request.library = library;
    request.writingRevision = 1;
    request.workspaceRevision = 1;
    request.wholeRows = wholeRows;
    return request;
  };
  int listed = 0;
  for (const QString& query : {QStringLiteral("lantern"), QStringLiteral("harbor plan"), QStringLiteral("MORN"),
                               QStringLiteral("quiet river"), QStringLiteral("  ")}) {
    for (SearchScope scope : {SearchScope::all, SearchScope::thoughts}) {
      const std::string label = query.toStdString() + " in scope " + std::to_string(int(scope));
      const LocalSearchResult eager = index.search(requestFor(query, scope, kEveryRow)).result();
      ASSERT_TRUE(eager->matches) << label;
      EXPECT_EQ(eager->whole, eager->presented.size()) << label;
      const LocalSearchResult lazy = index.search(requestFor(query, scope, 7)).result();
      ASSERT_TRUE(lazy->matches) << label;
      // Count, order and ids final at once, the first rows whole.
      ASSERT_EQ(idsOf(lazy->presented), idsOf(eager->presented)) << label;
      if (query == QStringLiteral("lantern")) {
        const QString id = QStringLiteral("t:") + shared.rawID;
        EXPECT_TRUE(std::ranges::count(idsOf(*lazy->matches), id)) << "found in its writing";
        EXPECT_TRUE(std::ranges::count(idsOf(lazy->presented), id)) << "its row stays without the passage";
      }
      const std::size_t whole = lazy->whole;
      EXPECT_GE(whole, std::min<std::size_t>(7, eager->presented.size())) << label;
      std::vector<SearchMatch> rows(lazy->presented.begin(), lazy->presented.begin() + std::ptrdiff_t(whole));
      // The rest, 13 at a time, made whole by the worker over the same value.
      for (std::size_t from = whole; from < lazy->presented.size(); from += 13) {
        const std::size_t to = std::min(from + 13, lazy->presented.size());
        std::vector<SearchMatch> slice(lazy->presented.begin() + std::ptrdiff_t(from),
                                       lazy->presented.begin() + std::ptrdiff_t(to));
        const LocalSearchResult made = index.present(std::move(slice), requestFor(query, scope, kEveryRow)).result();
        ASSERT_EQ(made->presented.size(), to - from) << label;
        rows.insert(rows.end(), made->presented.begin(), made->presented.end());
        listed += int(to - from);
      }
      EXPECT_EQ(rows, eager->presented) << label;
      // The hits as published, presented again (a restored place, or merged
      // with hits by meaning), give the same rows.
      EXPECT_EQ(presentSearchResults(*lazy->matches, library, query, DestinationContexts::build(library, false)),
                eager->presented)
          << label;
    }
  }
  EXPECT_GT(listed, 500) << "most rows were made whole later";
  EXPECT_EQ(index.builds(), 1);
}

// A block a thought lists but that belongs to a thought in the Trash (its
// location entry names that one) is not available: it is never a passage.
// The hit keeps its row, at the next block holding the query, or, when no
// other does, with its thought's text around the query; the same whether
// the row is made whole at once or later, and the count is final at once.
TEST_F(LocalSearchTest, APassageInATrashedThoughtIsSkippedAndTheHitKeepsItsRow) {
  Collection& library = opening.archive.collection;
  const ContentRef later = addThoughtOf(
      QString(), {QStringLiteral("the shared lantern passage"), QStringLiteral("a lantern of its own")}, 10);
  const ContentRef alone = addThoughtOf(QString(), {QStringLiteral("only a lantern elsewhere")}, 20);
  const ContentRef owner = addThoughtOf(QStringLiteral("Owner"), {QStringLiteral("Owner")}, 30);
  Thought trashed = *library.thoughts.find(owner.rawID);
  for (const QString& shared : {blockOf(later, 0), blockOf(alone, 0)}) {
    trashed.blocks.push_back(shared);
    library.blockLocations->set(shared, BlockLocation{trashed.id, std::int64_t(trashed.blocks.size()) - 1});
  }
  trashed.trashed = Timestamp{1000};
  library.thoughts.set(trashed.id, trashed);

  const QString query = QStringLiteral("lantern");
  const std::vector<SearchMatch> found = search(query, SearchScope::thoughts);
  ASSERT_EQ(idsOf(found), (std::vector<QString>{later.id(), alone.id()}));
  EXPECT_EQ(found[0].passageID, blockOf(later, 1));
  EXPECT_EQ(found[0].preview, QStringLiteral("a lantern of its own"));
  EXPECT_FALSE(found[1].passageID.has_value());
  EXPECT_EQ(found[1].preview, QStringLiteral("only a lantern elsewhere"));

  const DestinationContexts contexts = DestinationContexts::build(library, false);
  const std::vector<SearchMatch> eager = presentSearchResults(found, library, query, contexts);
  ASSERT_EQ(idsOf(eager), idsOf(found));
  // Listed first (nothing placed), then made whole.
  const std::vector<SearchMatch> pending =
      *catalog.search(query, SearchScope::thoughts, library, 1, nullptr, PassageExcerpts::later);
  const PresentedRows listed = presentSearchRows(pending, library, query, contexts, nullptr, PassagePreviews::found, 0);
  ASSERT_EQ(idsOf(listed.rows), idsOf(eager));
  for (const SearchMatch& row : listed.rows) {
    EXPECT_TRUE(row.passagePending);
    EXPECT_FALSE(row.passageID.has_value());
  }
  EXPECT_EQ(presentSearchResults(listed.rows, library, query, contexts), eager);
}

TEST_F(LocalSearchTest, ThousandsOfHitsEqualThoseExcerptedInFull) {
  // A common word over a larger library: the passage texts kept by the
  // first query serve the second.
  opening.archive.collection = generateLibrary({.thoughts = 2000,
                                                .blocks = 16000,
                                                .workspaces = 1,
                                                .cardsPerWorkspace = 2,
                                                .firstThoughtBlocks = 40,
                                                .seed = 5});
  const Collection& library = opening.archive.collection;
  for (const QString& query : {QStringLiteral("lantern"), QStringLiteral("harbor plan")}) {
    const std::vector<SearchMatch> found = *catalog.search(query, SearchScope::thoughts, library, 1);
    EXPECT_GE(found.size(), 1000u) << query.toStdString();
    EXPECT_EQ(found, thoughtHitsExcerptedInFull(library, query)) << query.toStdString();
  }
}

// The lines shown under hits, written out: the catalogue keeps no copy of a
// thought's text, so a title hit's line (the thought's whole text) and a
// writing hit's line (its passage) are read from the library searched. The
// mention picker shows the whole text's line for every hit.
TEST_F(LocalSearchTest, ShownExcerptsOfHitsWrittenOut) {
  const QString lead = QString(50, u'x') + u' ';
  const QString tail = u' ' + QString(200, u'y');
  addThoughtOf(QStringLiteral("Lantern keeper"),
               {QStringLiteral("Lantern keeper"), QStringLiteral("notes  on\tlight")});
  addThoughtOf(QString(), {QStringLiteral("tides at dawn, then breakfast")});
  addThoughtOf(QString(), {QStringLiteral("first"), lead + QStringLiteral("the quay bell rings") + tail});
  addThoughtOf(QString(), {QStringLiteral("a long walk along the shore ends at the old mooring")});
  addThoughtOf(QString(), {QStringLiteral("the garden"), QStringLiteral("wall of stone")});
  addThoughtOf(QString(), {QStringLiteral("Привет, мир: фонарь горит"), QStringLiteral("\U0001F56F\uFE0F 灯台の光")});
  const QString ellipsis = QStringLiteral("\u2026");
  struct Case {
    const char* query;
    QString palette;
    QString mention;
  };
  const Case cases[] = {
      // In a title: the thought's whole text, white space as single spaces.
      {"keeper", "Lantern keeper notes on light", "Lantern keeper notes on light"},
      // At the start.
      {"tides", "tides at dawn, then breakfast", "tides at dawn, then breakfast"},
      // In the middle: 45 characters before the hit, 180 in all.
      {"quay bell", ellipsis + QString(40, u'x') + QStringLiteral(" the quay bell rings ") + QString(119, u'y'),
       ellipsis + QString(40, u'x') + QStringLiteral(" the quay bell rings ") + QString(119, u'y')},
      // At the end of a paragraph.
      {"mooring", "a long walk along the shore ends at the old mooring",
       "a long walk along the shore ends at the old mooring"},
      // Across two paragraphs: the passage is the first holding a word.
      {"garden wall", "the garden", "the garden wall of stone"},
      // Cyrillic folded; wide and astral characters.
      {"ФОНАРЬ", "Привет, мир: фонарь горит", "Привет, мир: фонарь горит \U0001F56F\uFE0F 灯台の光"},
      {"灯台", "\U0001F56F\uFE0F 灯台の光", "Привет, мир: фонарь горит \U0001F56F\uFE0F 灯台の光"},
  };
  const Collection& library = opening.archive.collection;
  ThoughtMentionCatalog mentions;
  for (const Case& c : cases) {
    const QString query = QString::fromUtf8(c.query);
    const std::vector<SearchMatch> found = search(query, SearchScope::thoughts);
    ASSERT_EQ(found.size(), 1u) << c.query;
    EXPECT_EQ(found[0].preview, c.palette) << c.query;
    Pending<MentionAnswer> answer = mentions.search(MentionRequest{library, 1, std::nullopt, query});
    answer.waitForFinished();
    ASSERT_TRUE(answer.result().matches.has_value());
    ASSERT_EQ(answer.result().matches->size(), 1u) << c.query;
    EXPECT_EQ(answer.result().matches->front().preview, c.mention) << c.query;
  }
}

// An edit after the catalogue was made ahead of the first search: the
// search of the edited value shows the edited text.
TEST_F(LocalSearchTest, AHitsExcerptFollowsAnEditAfterTheCatalogueWasMade) {
  const ContentRef keeper =
      addThoughtOf(QStringLiteral("Lantern keeper"), {QStringLiteral("Lantern keeper"), QStringLiteral("old notes")});
  LocalSearchIndex index;
  index.prepare(opening.archive.collection, 4);
  Collection& library = opening.archive.collection;
  Block edited = *library.blocks.find(blockOf(keeper, 1));
  edited.text = QStringLiteral("new notes on light");
  library.blocks.set(edited.id, edited);
  LocalSearchRequest request;
  request.query = QStringLiteral("keeper");
  request.library = library;
  request.writingRevision = 5;
  const LocalSearchResult answer = index.search(request).result();
  ASSERT_EQ(answer->presented.size(), 1u);
  EXPECT_EQ(answer->presented[0].preview, "Lantern keeper new notes on light");

  ThoughtMentionCatalog mentions;
  mentions.search(MentionRequest{opening.archive.collection, 1, std::nullopt, "keeper"}).waitForFinished();
  edited.text = QStringLiteral("newer notes");
  library.blocks.set(edited.id, edited);
  Pending<MentionAnswer> mention = mentions.search(MentionRequest{library, 2, std::nullopt, "keeper"});
  mention.waitForFinished();
  ASSERT_TRUE(mention.result().matches.has_value());
  ASSERT_EQ(mention.result().matches->size(), 1u);
  EXPECT_EQ(mention.result().matches->front().preview, "Lantern keeper newer notes");
}

// A blank query lists every thought with the beginning of its text, read
// only as far as the excerpt goes: the same line as from the whole text,
// also where a character or a block ends at the excerpt's edge.
TEST_F(LocalSearchTest, ABlankQuerysLinesAreThoseOfTheWholeText) {
  makeMixedLibrary();
  addThoughtOf(QString(), {QString(179, u'a'), QStringLiteral("e\u0301 and more")});
  addThoughtOf(QString(), {QString(179, u'b') + QStringLiteral("e\u0301\u0301"), QStringLiteral("next")});
  addThoughtOf(QString(), {QString(180, u'c'), QStringLiteral("d")});
  addThoughtOf(QString(), {QStringLiteral("short"), QString(), QStringLiteral("  three  ")});
  const Collection& library = opening.archive.collection;
  const std::vector<SearchMatch> found = search(QString(), SearchScope::thoughts);
  ASSERT_GT(found.size(), 160u);
  for (const SearchMatch& match : found)
    EXPECT_EQ(match.preview, ThoughtMentionIndex::excerpt(text(library, *match.ref), QString()))
        << match.id().toStdString();
}

} // namespace
