/*
 * Tests the search for thoughts to mention, from the folding of text, through the index with its
 * scores, order and excerpts, to the catalogue that keeps a built index between searches. Small
 * libraries come from libraryOf and larger ones from generateLibrary. Two tests work out the
 * expected hits by scoring documents one at a time and require the search over all bodies to give
 * the same list. An index is built in a fixed order: titles, then bodies, then finish().
 */
#include "Velmora/pickers/ThoughtMentionCatalog.h"
#include "Velmora/pickers/ThoughtMentionIndex.h"

#include "Velmora/pickers/MentionFolding.h"

#include "bench/support/LibraryGenerator.h"
#include "core/model/Block.h"
#include "core/model/ReadableText.h"

#include <limits>

#include <gtest/gtest.h>

namespace velmora {
namespace {

// One thought for libraryOf. An empty title leaves it untitled, an empty text gives it no block,
// and a larger `opened` means opened more recently.
struct Written {
  QString id;
  QString title;
  QString text;
  double opened = 0;
  bool trashed = false;
};

Collection libraryOf(const std::vector<Written>& thoughts) {
  Collection library;
  for (const Written& written : thoughts) {
    Thought thought;
    thought.id = written.id;
    thought.title = written.title;
    thought.titleIsUserChosen = !written.title.isEmpty();
    thought.opened = Timestamp{written.opened};
    if (written.trashed) thought.trashed = Timestamp{1};
    if (!written.text.isEmpty()) {
      // The block's id follows from the thought's, so "letters" owns "letters-b"; a later test
      // names that block directly.
      const QString blockID = written.id + QStringLiteral("-b");
      library.blocks.set(blockID, Block::make(blockID, BlockKind::paragraph, written.text));
      thought.blocks.push_back(blockID);
    }
    library.thoughts.set(thought.id, thought);
  }
  return library;
}

// Builds a new index for each call and searches it once. `limit` bounds the hits of a query with
// words in it, `recent` the list that a blank query gives.
std::vector<SearchMatch> searchIn(const Collection& library, const QString& query, qsizetype limit = 8,
                                  qsizetype recent = 4, const std::optional<QString>& excluded = std::nullopt) {
  const std::optional<ThoughtMentionIndex> index = ThoughtMentionIndex::build(library, excluded);
  EXPECT_TRUE(index.has_value());
  return *index->search(query, library, limit, recent);
}

// Gives -1 for a thought that is not among the matches, which cannot be taken for a score here,
// since a blank query's hits score 0 and the others more.
double scoreOf(const std::vector<SearchMatch>& matches, const QString& id) {
  for (const SearchMatch& match : matches)
    if (match.ref && match.ref->rawID == id) return match.score;
  return -1;
}

// The steps, from the top: the whole title 3.0, its beginning 2.8, inside it 2.6, every term in
// the title 2.3, the phrase in the body 1.6, the terms apart in the body 1.3. "trip notes" is no
// phrase in "Notes for the trip", but both words are there, hence 2.3.
TEST(ThoughtMentionIndex, ScoresTheLadderWhateverTheCaseAccentsAndWidths) {
  const Collection library = libraryOf({
      {"exact", "Plán", "", 1},
      {"begins", "PLANNING notes", "", 2},
      {"inside", "Trip plan", "", 3},
      {"terms", "Notes for the trip", "", 4},
      {"body", "Elsewhere", "we plan a trip and take notes", 5},
      {"scattered", "Budget", "notes about the trip", 6},
      {"none", "Groceries", "milk", 7},
  });
  const struct {
    QString query;
    QString id;
    double score;
  } cases[] = {
      {"Plan", "exact", 3.0},           {QStringLiteral("\uFF30\uFF2C\uFF21\uFF2E"), "exact", 3.0}, // full-width "PLAN"
      {"plan", "begins", 2.8},          {"plan", "inside", 2.6},
      {"trip notes", "terms", 2.3},     {"plan a trip", "body", 1.6},
      {"trip notes", "scattered", 1.3}, {"plan", "none", -1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(scoreOf(searchIn(library, c.query), c.id), c.score) << c.query.toStdString() << " " << c.id.toStdString();
}

TEST(ThoughtMentionIndex, OnePassOverEveryBodyScoresAsEachDocumentAlone) {
  // The search looks for the query and its terms in all bodies at once; each
  // hit must be what the document's own score says, in the same order.
  Collection library = generateLibrary({.thoughts = 300, .blocks = 2400, .workspaces = 2, .seed = 3});
  // "split-a" ends in "harbor" and "split-b", opened just before it, begins with "plan": a phrase
  // reaching from one body into the next must count for neither. "title-term" has its words
  // divided between title and body, and "twice" holds several hits that must still make one match.
  const Collection extra = libraryOf({
      {"split-a", "", "the harbor", 9e8},
      {"split-b", "", "plan ahead", 9e8 - 1},
      {"title-term", "Harbor notes", "a plan", 9e8 - 2},
      {"twice", "", "plan, plan and harbor plan", 9e8 - 3},
  });
  extra.thoughts.forEach([&](const QString& id, const Thought& thought) { library.thoughts.set(id, thought); });
  extra.blocks.forEach([&](const QString& id, const Block& block) { library.blocks.set(id, block); });
  const std::optional<ThoughtMentionIndex> index = ThoughtMentionIndex::build(library, std::nullopt);
  ASSERT_TRUE(index.has_value());
  // No limit cuts the results, so whole lists can be compared, down to the weakest hit.
  constexpr qsizetype kEvery = std::numeric_limits<qsizetype>::max();
  for (const QString& query : {QStringLiteral("lantern"), QStringLiteral("harbor plan"), QStringLiteral("Harbor"),
                               QStringLiteral("plan harbor"), QStringLiteral("quiet river morn"), QStringLiteral("e"),
                               QStringLiteral("no-such-word")}) {
    // score() is given a query already folded and split into terms, while search() takes it as
    // typed, so the test prepares it here.
    const QString folded = foldedForMention(query);
    std::vector<std::string> terms;
    for (const QString& term : folded.split(u' ', Qt::SkipEmptyParts)) terms.push_back(term.toStdString());
    std::vector<std::pair<double, QString>> expected;
    for (const MentionDocument& document : index->documents())
      if (const std::optional<double> score = ThoughtMentionIndex::score(document, folded.toStdString(), terms))
        expected.emplace_back(*score, document.id);
    // Stable, so equal scores keep the order of documents(). The comparison therefore also checks
    // that the search breaks ties in that order.
    std::ranges::stable_sort(expected, std::greater<>(), &std::pair<double, QString>::first);
    const std::vector<SearchMatch> matches = *index->search(query, library, kEvery, kEvery);
    std::vector<std::pair<double, QString>> found;
    for (const SearchMatch& match : matches) found.emplace_back(match.score, match.ref->rawID);
    EXPECT_EQ(found, expected) << query.toStdString();
  }
}

TEST(ThoughtMentionIndex, UntitledThoughtsMatchOnlyThroughTheirText) {
  const Collection library = libraryOf({{"untitled", "", "plan for the week", 1}});
  const std::vector<SearchMatch> matches = searchIn(library, "plan for the week");
  ASSERT_EQ(matches.size(), 1u);
  // The query is the thought's entire text, yet it scores as a phrase in a body: the preview shown
  // as its title earns no title score.
  EXPECT_EQ(matches[0].score, 1.6);
  EXPECT_TRUE(matches[0].isContentPreview);
  EXPECT_EQ(matches[0].title, "plan for the week");
  // With neither title nor text there is nothing to preview, so the listing falls back to a fixed
  // name.
  const std::vector<SearchMatch> empty = searchIn(libraryOf({{"blank", "", "", 1}}), "");
  ASSERT_EQ(empty.size(), 1u);
  EXPECT_EQ(empty[0].title, "Untitled thought");
}

TEST(ThoughtMentionIndex, TiesFollowTheLastOpeningThenTheId) {
  // All four titles begin with "plan" and so score alike. "c" was opened last, at 9; "a" and "b"
  // tie at 5 and fall back to their ids; "old", at 1, comes last.
  const Collection library =
      libraryOf({{"b", "Plan B", "", 5}, {"a", "Plan A", "", 5}, {"c", "Plan C", "", 9}, {"old", "Plan old", "", 1}});
  std::vector<QString> order;
  for (const SearchMatch& match : searchIn(library, "plan")) order.push_back(match.ref->rawID);
  EXPECT_EQ(order, (std::vector<QString>{"c", "a", "b", "old"}));
}

TEST(ThoughtMentionIndex, NeverListsTrashedOrExcludedThoughts) {
  const Collection library =
      libraryOf({{"kept", "Plan kept", "", 1}, {"gone", "Plan gone", "", 3, true}, {"self", "Plan self", "", 2}});
  // A query with words and a blank one are both tried. "gone" and "self" were opened after "kept",
  // so either would come ahead of it if let through, and the limits of 8 leave room for all three.
  for (const QString& query : {QString("plan"), QString()}) {
    const std::vector<SearchMatch> matches = searchIn(library, query, 8, 8, QStringLiteral("self"));
    ASSERT_EQ(matches.size(), 1u) << query.toStdString();
    EXPECT_EQ(matches[0].ref->rawID, "kept");
  }
}

TEST(ThoughtMentionIndex, BlankQueriesListRecentThoughtsAndLimitsBound) {
  std::vector<Written> many;
  for (int i = 0; i < 6; ++i) many.push_back({QString("t%1").arg(i), QString("Plan %1").arg(i), "", double(i)});
  const Collection library = libraryOf(many);
  // Spaces alone count as blank, so the bound is 4 and not 8: of t0 to t5 the four opened last are
  // listed, t5 first.
  const std::vector<SearchMatch> recent = searchIn(library, "   ", 8, 4);
  ASSERT_EQ(recent.size(), 4u);
  EXPECT_EQ(recent[0].ref->rawID, "t5");
  EXPECT_EQ(recent[0].score, 0);
  EXPECT_EQ(searchIn(library, "plan", 2, 4).size(), 2u);
  EXPECT_TRUE(searchIn(library, "plan", 0, 4).empty());
}

TEST(ThoughtMentionIndex, ExcerptStartsNearTheMatch) {
  // With 50 letters and a space before it, "needle" starts at 51. The excerpt begins 45 earlier,
  // at 6, which keeps 44 letters and the space and puts an ellipsis in front. It runs for 180
  // characters: 44, then 8 for the word and its spaces, then 128 of the tail. A match nearer the
  // start than that needs no ellipsis.
  const QString lead(50, u'x');
  const QString longTail(300, u'y');
  const struct {
    QString body;
    QString query;
    QString expected;
  } cases[] = {
      {"early match here", "match", "early match here"},
      {"line one\n\nline   two", "two", "line one line two"},
      {lead + " needle " + longTail, "needle",
       QStringLiteral("\u2026") + QString(45 - 1, u'x') + " needle " + QString(128, u'y')},
      // The whole query missing: the first term that occurs anchors.
      {lead + " beta", "alpha beta", QStringLiteral("\u2026") + QString(44, u'x') + " beta"},
      {"  Accented ÉCOLE", "ecole", "Accented ÉCOLE"},
      {"no query at all", "", "no query at all"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ThoughtMentionIndex::excerpt(c.body, c.query), c.expected) << c.body.left(20).toStdString();
}

// Every unit past ASCII that is no surrogate, in order.
QString everyOtherUnit() {
  // The loop counts in 32 bits because a 16-bit unit would wrap to 0 after 0xFFFF and never reach
  // the end.
  QString units;
  for (char32_t unit = 0x80; unit < 0x10000; ++unit)
    if (!QChar::isSurrogate(unit)) units += QChar(char16_t(unit));
  return units;
}

TEST(MentionFolding, AppendedInUtf8ItIsTheFoldOfTheWholeText) {
  const QString texts[] = {
      QString(),
      QStringLiteral("Plain ASCII, Mixed CASE 123"),
      QStringLiteral("Café ÉCOLE naïve Straße"),
      QStringLiteral("\uFF30\uFF2C\uFF21\uFF2E\u3000\uFF8A\uFF9D"), // full-width, ideographic space, half-width kana
      QStringLiteral("e\u0301 then A\u030A"),                       // combining marks after ASCII letters
      QStringLiteral("emoji \U0001F4A1 and \U0001D400 bold"),       // surrogate pairs
      QString(QChar(0xD83D)) + QStringLiteral("lone high, lone low ") + QChar(0xDCA1),
      QStringLiteral("ends on a mark\u0301"),
      QString(QChar(u'\0')) + QStringLiteral("NUL and\nlines\tand tabs"),
      QStringLiteral("3:00\u202FPM \u01C5 \u1E9E \u0130 \uD55C \u2026"), // a time's space, foldings that grow
      everyOtherUnit(),
  };
  for (const QString& text : texts) {
    // Starts with a byte already in place, since appending must keep what the buffer holds.
    FoldedBytes appended = {'x'};
    appendFoldedForMention(text, appended);
    // The text folded whole and then converted is the reference; folding straight into UTF-8 must
    // give the same bytes, lone surrogates included. Building the string from iterators keeps a
    // NUL in the text from cutting it short.
    EXPECT_EQ(std::string(appended.begin(), appended.end()), "x" + foldedForMention(text).toStdString())
        << text.left(40).toStdString();
  }
}

// Parts run on the calling thread, last first: no part may lean on another
// having run before it.
class PartsInReverse final : public PartRunner {
public:
  // The size is ignored, so even a small job is split in three.
  std::size_t partsFor(qsizetype) const override { return 3; }
  void run(std::size_t parts, const std::function<void(std::size_t)>& work) const override {
    // Testing before the decrement gives 2, 1, 0 for three parts and no call for none, without the
    // unsigned counter being used after it wraps.
    for (std::size_t part = parts; part-- > 0;) work(part);
  }
};

// Bodies made a run at a time, in parts, stopped and taken up again: each is
// its thought's whole text and context label folded, and a search over them
// scores every document as it scores alone.
TEST(ThoughtMentionIndex, EachBodyIsItsThoughtsTextAndLabelWhateverTheRunsAndStops) {
  Collection library = generateLibrary({.thoughts = 90, .blocks = 700, .workspaces = 2, .seed = 5});
  const Collection extra = libraryOf({
      {"letters", "", "Café ÉCOLE \uFF30\uFF2C\uFF21\uFF2E \U0001F4A1 Straße", 9e8},
      {"twin-a", "Harbor", "first twin", 9e8 - 1},
      {"twin-b", "Harbor", "second twin", 9e8 - 2},
      {"empty", "Empty", "", 9e8 - 3},
  });
  extra.thoughts.forEach([&](const QString& id, const Thought& thought) { library.thoughts.set(id, thought); });
  extra.blocks.forEach([&](const QString& id, const Block& block) { library.blocks.set(id, block); });
  // A thought listing a trashed block and a block that is gone.
  Thought mixed = *library.thoughts.find(QStringLiteral("letters"));
  library.blocks.set(QStringLiteral("trashed-b"),
                     Block::make(QStringLiteral("trashed-b"), BlockKind::paragraph, QStringLiteral("trashed words")));
  library.trashBlocks.set(QStringLiteral("trashed-b"), Timestamp{1});
  // "gone-b" is never put in the library, so the build meets an id that leads to no block, between
  // and beside ones that do.
  mixed.blocks = {QStringLiteral("trashed-b"), QStringLiteral("letters-b"), QStringLiteral("gone-b")};
  // The same block listed 21 times in all makes this one body far longer than its neighbours.
  for (int i = 0; i < 20; ++i) mixed.blocks.push_back(QStringLiteral("letters-b"));
  // `mixed` is a copy, so the library has to be given it back for the change to count.
  library.thoughts.set(mixed.id, mixed);

  // Built only now that the library is complete, so these labels describe the same thoughts the
  // index will see.
  const DestinationContexts contexts = DestinationContexts::build(library, false);
  std::size_t listed = 0;
  // Nothing is excluded below, so the index must list exactly the thoughts that are not trashed.
  library.thoughts.forEach([&](const QString&, const Thought& thought) { listed += thought.trashed ? 0 : 1; });
  constexpr qsizetype kEvery = std::numeric_limits<qsizetype>::max();
  const PartsInReverse parts;
  for (const std::size_t run : {std::size_t(1), std::size_t(7), ThoughtMentionBuild::kBodiesAtATime}) {
    // 0 stops at the first look, 2 and 40 partway, and a million is never reached, so that build
    // runs through.
    for (const int stopAfter : {0, 2, 40, 1000000}) {
      const std::string point = "run " + std::to_string(run) + ", stopped after " + std::to_string(stopAfter);
      ThoughtMentionBuild build(library, std::nullopt);
      ASSERT_TRUE(build.makeTitles([] { return false; }, parts));
      std::atomic<int> looks = 0;
      // The stop is asked for once the looks exceed `stopAfter`: with 2, the first two looks pass
      // and the third stops the work. Runs of every size must therefore look more than 40 times
      // for the next check to hold.
      const bool whole = build.makeBodies([&] { return ++looks > stopAfter; }, parts, run);
      EXPECT_EQ(whole, stopAfter == 1000000) << point;
      // The same build is taken up again with nothing to stop it; bodies made before the stop must
      // be neither lost nor made twice over.
      ASSERT_TRUE(build.makeBodies([] { return false; }, parts, run)) << point;
      const ThoughtMentionIndex index = build.finish();
      ASSERT_EQ(index.documents().size(), listed) << point;
      for (const MentionDocument& document : index.documents()) {
        const QString label = contexts.thoughts.value(document.id);
        // A document with no context and a thought with an empty label count as the same.
        EXPECT_EQ(document.context.value_or(QString()), label) << point;
        // The text, one space and the label are folded together; the space stays even when the
        // label is empty.
        const std::string expected =
            foldedForMention(text(library, ContentRef::thought(document.id)) + u' ' + label).toStdString();
        EXPECT_EQ(document.foldedBody, expected) << point << " " << document.id.toStdString();
      }
      for (const QString& query : {QStringLiteral("lantern"), QStringLiteral("harbor twin"), QStringLiteral("ecole"),
                                   QStringLiteral("plan \U0001F4A1"), QStringLiteral("e"), QStringLiteral("trashed")}) {
        const QString folded = foldedForMention(query);
        std::vector<std::string> terms;
        for (const QString& term : folded.split(u' ', Qt::SkipEmptyParts)) terms.push_back(term.toStdString());
        std::vector<std::pair<double, QString>> expected;
        for (const MentionDocument& document : index.documents())
          if (const std::optional<double> score = ThoughtMentionIndex::score(document, folded.toStdString(), terms))
            expected.emplace_back(*score, document.id);
        std::ranges::stable_sort(expected, std::greater<>(), &std::pair<double, QString>::first);
        const std::optional<std::vector<SearchMatch>> matches = index.search(query, library, kEvery, kEvery);
        // search() may return nothing at all, so this comes before the matches are read.
        ASSERT_TRUE(matches) << point;
        std::vector<std::pair<double, QString>> found;
        for (const SearchMatch& match : *matches) found.emplace_back(match.score, match.ref->rawID);
        EXPECT_EQ(found, expected) << point << " " << query.toStdString();
      }
    }
  }
}

TEST(ThoughtMentionCatalog, CancelledBuildKeepsNothingAndTheNextSearchRebuilds) {
  // Set before the build starts, so it has to give up without an index.
  std::atomic<bool> cancel = true;
  const Collection library = libraryOf({{"a", "Plan", "", 1}});
  EXPECT_FALSE(ThoughtMentionIndex::build(library, std::nullopt, &cancel).has_value());

  ThoughtMentionCatalog catalog;
  MentionRequest cancelled{library, 1, std::nullopt, "plan"};
  cancelled.cancel->store(true);
  Pending<MentionAnswer> first = catalog.search(cancelled);
  first.waitForFinished();
  // No value means that the search was cancelled, which an empty list of matches would not tell.
  EXPECT_FALSE(first.result().matches.has_value());
  EXPECT_EQ(catalog.builds(), 0);

  // Revision 1 again, as in the cancelled request: had anything been kept from that one, this
  // search would reuse it and the count of builds would stay at 0.
  Pending<MentionAnswer> second = catalog.search(MentionRequest{library, 1, std::nullopt, "plan"});
  second.waitForFinished();
  ASSERT_TRUE(second.result().matches.has_value());
  EXPECT_EQ(second.result().matches->size(), 1u);
  // The answer carries the number of its search, by which a caller can tell the latest answer from
  // an older one.
  EXPECT_EQ(second.result().operation, catalog.latestOperation());
  EXPECT_EQ(catalog.builds(), 1);

  // The same revision reuses the built catalogue; a new one rebuilds.
  catalog.search(MentionRequest{library, 1, std::nullopt, "pl"}).waitForFinished();
  EXPECT_EQ(catalog.builds(), 1);
  // The library has not changed, only the number: the revision decides on a rebuild, not a
  // comparison of contents.
  catalog.search(MentionRequest{library, 2, std::nullopt, "pl"}).waitForFinished();
  EXPECT_EQ(catalog.builds(), 2);
}

} // namespace
} // namespace velmora
