// Search by meaning and mention search against the test server: the
// server answers every text with a vector chosen by the test, so each
// passage's score against the query vector (1, 0, 0, 0) is exactly the
// number the case names. Preparation stores them through the real pipeline.

#include "Velmora/intelligence/Intelligence.h"
#include "Velmora/intelligence/MeaningRanking.h"
#include "Velmora/intelligence/SearchCopy.h"
#include "Velmora/intelligence/SemanticIndex.h"

#include "tests/Velmora/intelligence/IntelligenceFixture.h"

#include "core/model/Workspace.h"

#include <gtest/gtest.h>

#include <QHash>
#include <QJsonArray>

namespace velmora {
namespace {

using testing::IntelligenceFixture;
using Reply = testing::ModelTestServer::Reply;

// The default query of the fixture. It is also the text by which one test below tells the query's
// own embeddings request from those of the passages.
const QString queryText = QStringLiteral("query");

// Every text gets (score, 0.5, 0, 0): the second value makes the quantised
// estimate inexact, so the threshold cases go through the double rescoring.
// The query's own text gets (1, 0, 0, 0).
struct ScriptedVectors {
  // Keyed by the full passage text, as it reaches the server. A key that differs by one character
  // is never found, and its passage falls back to score 0.
  QHash<QString, double> scores;
  QHash<QString, std::vector<double>> exact;

  // An exact vector wins over a score. A text with neither gets (0, 0.5, 0, 0), which scores 0 and
  // so stays under both search thresholds. The product with (1, 0, 0, 0) is the first value alone:
  // (0.3, 0.5, 0, 0) scores 0.3, not a value scaled by the vector's length.
  std::vector<double> vectorOf(const QString& text) const {
    if (exact.contains(text)) return exact.value(text);
    return {scores.value(text, 0.0), 0.5, 0.0, 0.0};
  }

  // Gives one row for each text, in the order asked and numbered from 0, so the count and the
  // indexes are complete for any batch size.
  Reply reply(const QStringList& texts) const {
    QJsonArray data;
    for (int i = 0; i < texts.size(); ++i) {
      QJsonArray values;
      for (double value : vectorOf(texts[i])) values.append(value);
      data.append(QJsonObject{{QStringLiteral("object"), QStringLiteral("embedding")},
                              {QStringLiteral("index"), i},
                              {QStringLiteral("embedding"), values}});
    }
    return Reply::json(200,
                       QJsonObject{{QStringLiteral("object"), QStringLiteral("list")}, {QStringLiteral("data"), data}});
  }
};

// Ties the scripted vectors to the server. A test adds its thoughts and scores first, then calls
// prepare() to have them embedded, then searches. The server's handler keeps a pointer to this
// object, so it must stay where it was made.
struct MeaningFixture {
  IntelligenceFixture f;
  ScriptedVectors vectors;
  QString query = queryText;

  MeaningFixture() {
    // The key has to be in the store before start(), which runs the restore that loads it.
    f.credentials.stored = CredentialLoad::saved(QStringLiteral("sk-a"));
    f.server.setHandler([this](const testing::ModelTestServer::Request& request) {
      QStringList texts = request.inputs();
      // The query is compared when a request arrives, so a test may change it after construction.
      // The comparison takes the whole text: a thought titled "query" is sent as "query" and a
      // newline, so it keeps its scripted score. A vector the test set itself is not replaced.
      for (QString& text : texts)
        if (text == query && !vectors.exact.contains(text)) vectors.exact.insert(text, {1.0, 0.0, 0.0, 0.0});
      return vectors.reply(texts);
    });
    f.start();
  }

  Collection& library() { return f.host->collection; }

  // Embeds what the library holds at this moment; a thought added or renamed later has no current
  // vector until the next preparation. A failed ASSERT here leaves only this helper, and the
  // calling test goes on.
  void prepare() {
    f.intelligence().schedulePreparation(true);
    // The timers are manual, so the scheduled preparation waits until the test moves the clock
    // past its delay.
    f.delays.advance(std::chrono::milliseconds(1400));
    ASSERT_TRUE(testing::runUntil([&] {
      // Both conditions are needed: the work has ended, and it ended as ready and not with some
      // other status.
      return !f.intelligence().preparing() && f.intelligence().status().startsWith(QStringLiteral("Ready \u00B7"));
    }));
  }

  ModelResult<std::vector<SearchMatch>> search() { return testing::awaitFuture(f.intelligence().search(query)); }
  // The excluded id is a bare thought id such as "E", without the "t:" that match ids carry.
  ModelResult<std::vector<SearchMatch>> mentions(std::optional<QString> excluding = std::nullopt) {
    return testing::awaitFuture(f.intelligence().searchThoughtMentions(query, std::move(excluding)));
  }
};

// A thought with a chosen title and no blocks: one item, one passage whose
// text is the title and a newline.
void titled(MeaningFixture& m, const QString& id, const QString& title, double score, double opened = 100) {
  // With an empty block list the passage is the title line alone, so the score must be filed under
  // the title with its newline. "Alpha" is looked up as "Alpha\n".
  testing::addThought(m.library(), id, title, opened, {});
  m.vectors.scores.insert(title + QLatin1Char('\n'), score);
}

using Expected = std::vector<std::pair<QString, double>>;

// Keeps the order of the matches, so comparing the result checks the ranking as well as the
// scores.
Expected idsAndScores(const std::vector<SearchMatch>& matches) {
  Expected result;
  for (const SearchMatch& match : matches) result.emplace_back(match.id(), match.score);
  return result;
}

// The expected pairs are in rank order, and their scores include the title bonus where one is
// earned.
struct ThresholdCase {
  const char* name;
  QString query;
  std::vector<std::tuple<QString, QString, double>> thoughts; // id, title, score
  Expected expected;
};

// The threshold is exclusive and is tested on the score before the bonus. "The QUERY notes" passes
// with 0.1801, rises to 0.3601 and overtakes Alpha's 0.3. The title "query" at 0.18 is dropped,
// though the bonus would have made it 0.36. Every title contains an empty text, so an empty query
// needs its own rule to earn nothing.
TEST(SearchByMeaning, ThresholdAndTitleBonus) {
  const std::vector<ThresholdCase> cases = {
      {"0.18 is dropped, 0.1801 kept", queryText, {{"A", "Alpha", 0.18}, {"B", "Bravo", 0.1801}}, {{"t:B", 0.1801}}},
      {"a title holding the query in another case gains 0.18",
       queryText,
       {{"A", "Alpha", 0.3}, {"B", "The QUERY notes", 0.1801}},
       {{"t:B", 0.1801 + 0.18}, {"t:A", 0.3}}},
      {"the bonus never lifts an item over the threshold", queryText, {{"A", "query", 0.18}}, {}},
      {"an empty query earns no title any bonus",
       QString(),
       {{"A", "Alpha", 0.3}, {"B", "Bravo", 0.25}},
       {{"t:A", 0.3}, {"t:B", 0.25}}},
      {"equal scores in id order",
       queryText,
       {{"Z", "Zulu", 0.4}, {"M", "Mike", 0.4}, {"C", "Charlie", 0.5}},
       {{"t:C", 0.5}, {"t:M", 0.4}, {"t:Z", 0.4}}},
  };
  // Each case gets a fresh fixture, so no stored vector or scripted score carries over from the
  // case before.
  for (const ThresholdCase& c : cases) {
    SCOPED_TRACE(c.name);
    MeaningFixture m;
    // Set before any request is made, because the handler picks out the query's text by this
    // value.
    m.query = c.query;
    for (const auto& [id, title, score] : c.thoughts) titled(m, id, title, score);
    m.prepare();
    const auto result = m.search();
    ASSERT_TRUE(result) << result.error().description().toStdString();
    const Expected got = idsAndScores(*result);
    // Must stop the test on a mismatch, since the loop below indexes both lists by the same
    // position.
    ASSERT_EQ(got.size(), c.expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].first, c.expected[i].first);
      // Compares within a few units in the last place, which leaves room for the rounding in
      // 0.1801 + 0.18.
      EXPECT_DOUBLE_EQ(got[i].second, c.expected[i].second);
    }
  }
}

// Without prepare() nothing is stored for Alpha, so its 0.9 is never seen. The search still
// succeeds, with an empty list and not an error.
TEST(SearchByMeaning, AnIndexWithoutVectorsGivesNoMatches) {
  MeaningFixture m;
  titled(m, QStringLiteral("A"), QStringLiteral("Alpha"), 0.9);
  const auto result = m.search();
  ASSERT_TRUE(result);
  EXPECT_TRUE(result->empty());
}

// One thought with two blocks, all three items above the threshold: the two
// best-ranked are listed; equal scores put "b:" before "t:" before "w:".
TEST(SearchByMeaning, TwoPerThoughtAndTiesByKindOfItem) {
  // Topic brings three items: the thought at 0.5, b1 at 0.5 and b2 at 0.3. The third is over the
  // threshold but falls to the limit of two for one thought. The other thought and the workspace
  // do not count towards that limit.
  MeaningFixture m;
  testing::addThought(m.library(), QStringLiteral("T"), QStringLiteral("Topic"), 100,
                      {testing::textBlock(QStringLiteral("b1"), QStringLiteral("first")),
                       testing::textBlock(QStringLiteral("b2"), QStringLiteral("second"))});
  // The keys spell the passages as they are embedded: a thought is its title and its blocks on
  // lines of their own, and a block has a "Source:" line with the thought's title above it.
  m.vectors.scores.insert(QStringLiteral("Topic\nfirst\nsecond"), 0.5);
  m.vectors.scores.insert(QStringLiteral("Source: Topic\nfirst"), 0.5);
  m.vectors.scores.insert(QStringLiteral("Source: Topic\nsecond"), 0.3);
  titled(m, QStringLiteral("U"), QStringLiteral("Other"), 0.5);
  Workspace workspace;
  workspace.id = QStringLiteral("W");
  workspace.title = QStringLiteral("Plans");
  workspace.saved = true;
  m.library().workspaces.set(workspace.id, workspace);
  m.vectors.scores.insert(QStringLiteral("Workspace purpose: Plans\n"), 0.5);
  m.prepare();

  const auto result = m.search();
  ASSERT_TRUE(result);
  const Expected expected = {{"b:b1", 0.5}, {"t:T", 0.5}, {"t:U", 0.5}, {"w:W", 0.5}};
  EXPECT_EQ(idsAndScores(*result), expected);
  // A block has no title of its own, so its writing is shown as the title and marked as a preview,
  // and the detail stays empty.
  const SearchMatch& block = result->front();
  EXPECT_EQ(block.passageID, QStringLiteral("b1"));
  EXPECT_EQ(block.title, QStringLiteral("first"));
  EXPECT_TRUE(block.isContentPreview);
  EXPECT_EQ(block.detail(), QString());
  const SearchMatch& space = result->back();
  EXPECT_EQ(space.workspaceID, QStringLiteral("W"));
  EXPECT_EQ(space.title, QStringLiteral("Plans"));
  // A workspace's detail is its whole passage text, with the closing newline.
  EXPECT_EQ(space.detail(), QStringLiteral("Workspace purpose: Plans\n"));
  // The thought's match points into its block with the largest overlap
  // ("second" is longer than "first").
  EXPECT_EQ((*result)[1].passageID, QStringLiteral("b2"));
  // A title chosen by the user is shown as it is, so this match is not marked as a preview.
  EXPECT_EQ((*result)[1].title, QStringLiteral("Topic"));
  EXPECT_FALSE((*result)[1].isContentPreview);
}

// Twenty-one items pass the threshold: the workspace at 0.9 and the thoughts from 0.30 to 0.49.
// The workspace uses one of the sixteen places, which leaves fifteen for T19 down to T05, so T05
// at 0.35 is last and T04 at 0.34 is cut.
TEST(SearchByMeaning, SixteenMatchesWithAWorkspaceTakingAPlace) {
  MeaningFixture m;
  for (int i = 0; i < 20; ++i)
    titled(m, QStringLiteral("T%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("Title %1").arg(i), 0.3 + 0.01 * i);
  Workspace workspace;
  workspace.id = QStringLiteral("W");
  workspace.title = QStringLiteral("Plans");
  workspace.saved = true;
  m.library().workspaces.set(workspace.id, workspace);
  m.vectors.scores.insert(QStringLiteral("Workspace purpose: Plans\n"), 0.9);
  m.prepare();
  const auto result = m.search();
  ASSERT_TRUE(result);
  ASSERT_EQ(result->size(), 16u);
  EXPECT_EQ(result->front().id(), QStringLiteral("w:W"));
  EXPECT_EQ((*result)[1].id(), QStringLiteral("t:T19"));
  EXPECT_EQ(result->back().id(), QStringLiteral("t:T05"));
}

// Only rows that have the query vector's length and belong to the current text may be scored. A
// and B each break one of these rules and would otherwise rank above C.
TEST(SearchByMeaning, RowsOfAnotherLengthAndStaleRowsAreNotScored) {
  MeaningFixture m;
  titled(m, QStringLiteral("A"), QStringLiteral("Alpha"), 0.6);
  titled(m, QStringLiteral("B"), QStringLiteral("Bravo"), 0.5);
  titled(m, QStringLiteral("C"), QStringLiteral("Charlie"), 0.4);
  m.prepare();
  // A's row replaced by a vector of five values (another model's length).
  IndexCorpus corpus;
  // Builds the passages from the same library and model as the object under test, so that the
  // passage saved below stands for the row already stored for Alpha.
  corpus.prepare(m.library(), 1, Intelligence::embeddingModel(), {});
  const std::vector<IndexPassage> passages = corpus.wantedPassages();
  const auto alpha = std::find_if(passages.begin(), passages.end(),
                                  [](const IndexPassage& p) { return p.text == QStringLiteral("Alpha\n"); });
  // The iterator is dereferenced next, so a missing passage has to end the test here.
  ASSERT_NE(alpha, passages.end());
  ASSERT_TRUE(
      testing::awaitFuture(m.f.intelligence().index().save({*alpha}, {EmbeddingVector{0.9, 0.5, 0.0, 0.0, 0.0}})));
  // B renamed after it was embedded: its stored row is stale.
  Thought bravo = *m.library().thoughts.find(QStringLiteral("B"));
  // Works on a copy, which must be set again under the same id for the library to show the new
  // title.
  bravo.title = QStringLiteral("Bravo two");
  m.library().thoughts.set(bravo.id, bravo);
  // Reports the rename to the object. The manual clock is not moved afterwards, so "Bravo two"
  // gets no vector and the stored row still belongs to "Bravo".
  m.f.intelligence().schedulePreparation(false); // a change; its preparation is never let run

  const auto result = m.search();
  ASSERT_TRUE(result);
  // A would have scored 0.9 from its first value and B 0.5, so either of them would show up at the
  // head of this list.
  EXPECT_EQ(idsAndScores(*result), (Expected{{"t:C", 0.4}}));
}

TEST(SearchByMeaning, ALibraryThatMovesDuringTheRankingIsRankedAgainUntilItHoldsStill) {
  MeaningFixture m;
  titled(m, QStringLiteral("A"), QStringLiteral("Alpha"), 0.6);
  m.prepare();
  // The first five reads of the library for a ranking each come with a
  // change; the ranking after them sees it hold still.
  int changes = 5;
  // The hook runs before the library is handed out, so each of the first five reads is overtaken
  // by a change. The counter goes from 5 to 0 and the sixth read passes without one.
  m.f.host->onLibraryRead = [&] {
    if (changes-- > 0) m.f.intelligence().schedulePreparation(false);
  };
  const auto changing = m.search();
  // The hook refers to the local counter, which is destroyed before the fixture, so it is taken
  // off as soon as the search is done.
  m.f.host->onLibraryRead = nullptr;
  ASSERT_TRUE(changing);
  EXPECT_EQ(changing->size(), 1u);
  // Five rankings were thrown away and the sixth was kept. The count runs on over searches, which
  // is why the steady search below leaves it at 5.
  EXPECT_EQ(m.f.intelligence().searchRepeats(), 5);
  // One embeddings request for the query, however often it ranked.
  const int queryRequests = int(std::count_if(m.f.server.requests().begin(), m.f.server.requests().end(),
                                              [](const auto& r) { return r.inputs() == QStringList{queryText}; }));
  // Preparation sent passage texts such as "Alpha\n", so only a request with the bare query as its
  // single input is counted.
  EXPECT_EQ(queryRequests, 1);

  const auto steady = m.search();
  ASSERT_TRUE(steady);
  EXPECT_EQ(m.f.intelligence().searchRepeats(), 5);
}

TEST(SearchByMeaning, AFailingQueryEmbeddingIsReportedAndLeavesErrorAlone) {
  MeaningFixture m;
  titled(m, QStringLiteral("A"), QStringLiteral("Alpha"), 0.6);
  m.prepare();
  // Queued after prepare(), so that the next request, the one for the query, receives it. Queued
  // earlier, it would have failed the preparation.
  m.f.server.queue(Reply::raw(500, "{}"));
  const auto result = m.search();
  ASSERT_FALSE(result);
  EXPECT_FALSE(result.error().isCancellation());
  // The failure travels in the search's own result only; the object's error stays unset.
  EXPECT_EQ(m.f.intelligence().error(), std::nullopt);
}

// The threshold is 0.22 and exclusive, so B is dropped and C at 0.2201 stays. A thought counts
// once with its best passage: A has 0.3 for the whole and 0.5 for its block, and is listed at 0.5.
// D holds the query in its title yet keeps 0.3, as there is no title bonus here. E would lead with
// 0.9 but is excluded.
TEST(MentionSearch, ThresholdBestPassageAndExclusion) {
  MeaningFixture m;
  // A's best passage is its block; its preview loses the source line.
  testing::addThought(m.library(), QStringLiteral("A"), QStringLiteral("Alpha"), 100,
                      {testing::textBlock(QStringLiteral("a1"), QStringLiteral("the query lives here"))});
  m.vectors.scores.insert(QStringLiteral("Alpha\nthe query lives here"), 0.3);
  m.vectors.scores.insert(QStringLiteral("Source: Alpha\nthe query lives here"), 0.5);
  titled(m, QStringLiteral("B"), QStringLiteral("Bravo"), 0.22);
  titled(m, QStringLiteral("C"), QStringLiteral("Charlie"), 0.2201);
  titled(m, QStringLiteral("D"), QStringLiteral("query in the title"), 0.3);
  titled(m, QStringLiteral("E"), QStringLiteral("Echo"), 0.9);
  m.prepare();

  const auto result = m.mentions(QStringLiteral("E"));
  ASSERT_TRUE(result);
  EXPECT_EQ(idsAndScores(*result), (Expected{{"t:A", 0.5}, {"t:D", 0.3}, {"t:C", 0.2201}}));
  const SearchMatch& alpha = result->front();
  // The match names the thought even though a block's passage gave the score, and it carries no
  // passage id.
  EXPECT_EQ(alpha.ref, ContentRef::thought(QStringLiteral("A")));
  EXPECT_EQ(alpha.title, QStringLiteral("Alpha"));
  EXPECT_EQ(alpha.preview, QStringLiteral("the query lives here"));
  EXPECT_FALSE(alpha.isContentPreview);
  EXPECT_EQ(alpha.passageID, std::nullopt);
}

// U at 0.95 takes the first of eight places, and T7 down to T1 fill the rest. T0, the lowest at
// 0.30, is cut.
TEST(MentionSearch, NineThoughtsGiveEightAndUntitledOnesReadTheirWriting) {
  MeaningFixture m;
  for (int i = 0; i < 8; ++i)
    titled(m, QStringLiteral("T%1").arg(i), QStringLiteral("Title %1").arg(i), 0.3 + 0.01 * i);
  testing::addThought(m.library(), QStringLiteral("U"), QString(), 100,
                      {testing::textBlock(QStringLiteral("u1"), QStringLiteral("plain words"))});
  // An untitled thought has no title line to put ahead of its writing, so the words alone are the
  // key.
  m.vectors.scores.insert(QStringLiteral("plain words"), 0.95);
  m.prepare();
  const auto result = m.mentions();
  ASSERT_TRUE(result);
  ASSERT_EQ(result->size(), 8u);
  EXPECT_EQ(result->front().id(), QStringLiteral("t:U"));
  EXPECT_EQ(result->front().title, QStringLiteral("plain words"));
  EXPECT_TRUE(result->front().isContentPreview);
  EXPECT_EQ(result->back().id(), QStringLiteral("t:T1"));
}

// The passage is a start and a length in the item's text, so {11, 9} covers 11 to 20 with the end
// left out. No expected value means that no block is matched.
struct MatchedBlockCase {
  const char* name;
  QString query;
  TextRange passage;
  std::optional<QString> expected;
};

// Checks dotInt8 against a simple loop. Lengths one below and one above a step make sure that the
// values left over after the last full step are added exactly once.
TEST(SearchCopyDot, TheVectorisedSumEqualsThePlainOneAtEveryLengthAndExtreme) {
  // Lengths around the 32- and 64-value steps and the two model sizes.
  const std::size_t lengths[] = {0, 1, 31, 32, 33, 63, 64, 65, 100, 256, 3072};
  // A fixed seed gives the same numbers on every run, so a failure can be repeated. The unsigned
  // arithmetic wraps around by definition.
  std::uint32_t seed = 7;
  auto next = [&] {
    seed = seed * 1664525u + 1013904223u;
    // The remainder lies in 0 to 254, so the result lies in -127 to 127 and -128 is never
    // produced.
    return static_cast<std::int8_t>(int((seed >> 16) % 255) - 127);
  };
  for (const std::size_t n : lengths) {
    struct Pair {
      const char* what;
      std::vector<std::int8_t> a, b;
    };
    std::vector<Pair> pairs = {{"random", {}, {}}, {"all 127", {}, {}}, {"127 against -127", {}, {}}};
    for (std::size_t i = 0; i < n; ++i) {
      pairs[0].a.push_back(next());
      pairs[0].b.push_back(next());
      pairs[1].a.push_back(127);
      pairs[1].b.push_back(127);
      // The signs follow periods of two and three, so any six places in a row hold three products
      // of 16129 and three of -16129, which add up to 0. This mixes both extremes within one step.
      pairs[2].a.push_back(i % 2 ? 127 : -127);
      pairs[2].b.push_back(i % 3 ? -127 : 127);
    }
    for (const Pair& pair : pairs) {
      std::int64_t plain = 0;
      // Widened before multiplying, so the reference sum cannot overflow: 3072 products of 127 by
      // 127 make 49548288.
      for (std::size_t i = 0; i < n; ++i) plain += std::int64_t(pair.a[i]) * pair.b[i];
      // At length 0 the pointers come from empty vectors and may be null, so nothing may be read
      // and the sum must be 0.
      EXPECT_EQ(dotInt8(pair.a.data(), pair.b.data(), n), plain) << pair.what << " of " << n;
    }
  }
}

TEST(MatchedBlock, TheQueryOrTheLargestOverlapDecides) {
  // "Title\n" then three blocks: "alpha one" (6–15), "beta two" (16–24),
  // "gamma" (25–30).
  IndexItem item;
  item.id = QStringLiteral("t:T");
  item.ref = ContentRef::thought(QStringLiteral("T"));
  item.text = QStringLiteral("Title\nalpha one\nbeta two\ngamma");
  // Each span is an id, a start and a length. The title line and the newlines between blocks
  // belong to no span.
  item.blockSpans = {{QStringLiteral("a"), 6, 9}, {QStringLiteral("b"), 16, 8}, {QStringLiteral("g"), 25, 5}};
  // Finding the query in a block beats overlap: "BETA" gives b, although a covers nine characters
  // and b eight. With {0, 20}, "gamma" lies outside the passage, so a with 9 wins over b with 4.
  // With {11, 9} both overlap by 4 and the earlier one wins. {0, 5} reaches only the title, so
  // there is no block to name.
  const std::vector<MatchedBlockCase> cases = {
      {"the block holding the query", QStringLiteral("BETA"), {0, 30}, QStringLiteral("b")},
      {"diacritics and case are ignored", QStringLiteral("gámma"), {0, 30}, QStringLiteral("g")},
      {"query outside the passage: largest overlap", QStringLiteral("gamma"), {0, 20}, QStringLiteral("a")},
      {"found only in the title line: largest overlap", QStringLiteral("title"), {0, 30}, QStringLiteral("a")},
      {"equal overlaps: the earliest", QString(), {11, 9}, QStringLiteral("a")},
      {"no block within the passage", QStringLiteral("title"), {0, 5}, std::nullopt},
  };
  for (const MatchedBlockCase& c : cases) {
    SCOPED_TRACE(c.name);
    IndexPassage passage;
    passage.range = c.passage;
    EXPECT_EQ(meaning::matchedBlock(item, passage, c.query), c.expected);
  }
  // An item that is itself a block answers with its own id, whatever the passage and the query
  // are, and needs no spans.
  IndexItem block;
  block.ref = ContentRef::block(QStringLiteral("x"));
  EXPECT_EQ(meaning::matchedBlock(block, IndexPassage{}, QStringLiteral("q")), QStringLiteral("x"));
}

} // namespace
} // namespace velmora
