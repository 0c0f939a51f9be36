/*
 * Drives a LibrarySession by hand, with no store: the tests call finishLoad themselves, so they
 * can look at the state between a changed query and its answer. Most start from LoadedSession,
 * change the text or scope or restore a snapshot, then check rows, highlight, scroll place and
 * request id together. Rows count as results just while the loaded query and scope are the current
 * ones. The ordering test instead sorts plain rows against a Collection.
 */
#include "Velmora/library/LibrarySession.h"
#include "Velmora/library/LibraryOrdering.h"

#include "core/model/ContentReplacement.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

// The id is given bare; the session's highlight names the same row with a prefix, so "a" here is
// "t:a" there.
SearchMatch thoughtRow(const QString& id, const QString& title = {}) {
  SearchMatch match;
  match.ref = ContentRef::thought(id);
  match.title = title;
  return match;
}
SearchMatch workspaceRow(const QString& id, const QString& title) {
  SearchMatch match;
  match.workspaceID = id;
  match.title = title;
  return match;
}

// A session that finished a load of two rows for "plan" in thoughts.
struct LoadedSession {
  LibrarySession session;
  std::vector<SearchScope> reported;

  LoadedSession() {
    // The callback holds this, so a LoadedSession has to stay where it was built; a copy would
    // report into the first one's list.
    session.setScopeChanged([this](SearchScope scope) { reported.push_back(scope); });
    session.setQuery(QStringLiteral("plan"));
    session.finishLoad(QStringLiteral("plan"), SearchScope::thoughts, {3, 0}, {thoughtRow("a"), thoughtRow("b")});
    // Set after the load, and to the second row: a finished load with no listed highlight picks
    // the first, so "t:b" can't be mistaken for that default.
    session.setSelection({QStringLiteral("t:b")});
    session.setScrollID(QStringLiteral("t:b"));
  }
};

TEST(LibrarySessionTest, TheSameTextOrScopeInvalidatesNothing) {
  LoadedSession loaded;
  const QUuid request = loaded.session.requestID();
  loaded.session.setQuery(QStringLiteral("plan"));
  loaded.session.setScope(SearchScope::thoughts);
  EXPECT_EQ(loaded.session.results().size(), 2u);
  EXPECT_EQ(loaded.session.requestID(), request);
  EXPECT_EQ(loaded.session.selection().id, QStringLiteral("t:b"));
  EXPECT_TRUE(loaded.reported.empty());
}

TEST(LibrarySessionTest, AnotherTextAndBackLoadsAgain) {
  LoadedSession loaded;
  const QUuid first = loaded.session.requestID();
  loaded.session.setQuery(QStringLiteral("plans"));
  const QUuid second = loaded.session.requestID();
  loaded.session.setQuery(QStringLiteral("plan"));
  EXPECT_NE(second, first);
  // The return to "plan" takes a new id too, and the two rows once loaded for it aren't revived.
  EXPECT_NE(loaded.session.requestID(), second);
  EXPECT_TRUE(loaded.session.results().empty());
  EXPECT_TRUE(loaded.session.loading());
}

TEST(LibrarySessionTest, SetScopeClearsHighlightAndScrollAndReportsOnce) {
  LoadedSession loaded;
  loaded.session.setScope(SearchScope::workspaces);
  EXPECT_EQ(loaded.session.selection().id, std::nullopt);
  EXPECT_EQ(loaded.session.scrollID(), std::nullopt);
  EXPECT_TRUE(loaded.session.loading());
  EXPECT_TRUE(loaded.session.results().empty());
  EXPECT_EQ(loaded.reported, std::vector<SearchScope>{SearchScope::workspaces});
}

TEST(LibrarySessionTest, ResultsNeedTheLoadedScope) {
  LibrarySession session;
  // No set call is needed: a new session's query is empty and its scope is thoughts, just what
  // this load answers.
  session.finishLoad(QString(), SearchScope::thoughts, {1, 0}, {thoughtRow("a")});
  EXPECT_EQ(session.results().size(), 1u);
  LibrarySnapshot snapshot = session.snapshot();
  snapshot.loadedScope.reset();
  session.restore(snapshot);
  EXPECT_TRUE(session.results().empty()) << "loaded query matches, but no loaded scope";
}

TEST(LibrarySessionTest, RestoreOfAnotherQueryEndsNotLoadingWithTheSnapshotsRows) {
  LoadedSession loaded;
  const LibrarySnapshot saved = loaded.session.snapshot();
  loaded.session.setQuery(QStringLiteral("other"));
  // The id of the load for "other", still pending; restore has to move on from it, so that load's
  // answer can be told apart.
  const QUuid before = loaded.session.requestID();
  loaded.session.restore(saved);
  EXPECT_FALSE(loaded.session.loading());
  EXPECT_EQ(loaded.session.error(), std::nullopt);
  EXPECT_EQ(loaded.session.results().size(), 2u);
  EXPECT_EQ(loaded.session.selection().id, QStringLiteral("t:b"));
  EXPECT_EQ(loaded.session.scrollID(), QStringLiteral("t:b"));
  EXPECT_NE(loaded.session.requestID(), before);
  EXPECT_EQ(loaded.session.snapshot(), saved);
}

TEST(LibrarySessionTest, ASnapshotTakenMidLoadRestoresWithoutAContentRevision) {
  LoadedSession loaded;
  loaded.session.setQuery(QStringLiteral("plant")); // a load now pending
  const LibrarySnapshot midLoad = loaded.session.snapshot();
  loaded.session.setQuery(QString());
  loaded.session.restore(midLoad);
  EXPECT_FALSE(loaded.session.loading());
  EXPECT_EQ(loaded.session.contentRevision(), std::nullopt) << "so the page loads again";
  EXPECT_EQ(loaded.session.query(), QStringLiteral("plant"));
}

TEST(LibrarySessionTest, AFinishedLoadKeepsAListedHighlightElseTheFirstRow) {
  LoadedSession loaded;
  // The highlight follows the id, not the position: "b" is listed and stays, then is missing and
  // "c" takes over, then no row is left and neither is a highlight.
  loaded.session.finishLoad(QStringLiteral("plan"), SearchScope::thoughts, {4, 0}, {thoughtRow("c"), thoughtRow("b")});
  EXPECT_EQ(loaded.session.selection().id, QStringLiteral("t:b"));
  loaded.session.finishLoad(QStringLiteral("plan"), SearchScope::thoughts, {5, 0}, {thoughtRow("c")});
  EXPECT_EQ(loaded.session.selection().id, QStringLiteral("t:c"));
  loaded.session.finishLoad(QStringLiteral("plan"), SearchScope::thoughts, {6, 0}, {});
  EXPECT_EQ(loaded.session.selection().id, std::nullopt);
}

TEST(LibraryOrderingTest, ThoughtsNewestFirstTiesByIdWorkspacesByTitleWithNumbers) {
  Collection library;
  auto thoughtAt = [&](double seconds) {
    const ContentRef ref = addThought(library, QStringLiteral("t"), Timestamp{seconds});
    return ref.rawID;
  };
  const QString old = thoughtAt(10), newer = thoughtAt(20), sameA = thoughtAt(15), sameB = thoughtAt(15);
  // Given out of order, with two equal times and an id the library doesn't hold, which must sort
  // last.
  std::vector<SearchMatch> rows{thoughtRow(old), thoughtRow(sameB), thoughtRow("gone"), thoughtRow(newer),
                                thoughtRow(sameA)};
  orderLibraryRows(rows, library, SearchScope::thoughts);
  std::vector<QString> ids;
  for (const SearchMatch& row : rows) ids.push_back(row.ref->rawID);
  // The ids come from addThought, so which of the two is smaller is known only here.
  const auto [low, high] = std::minmax(sameA, sameB);
  EXPECT_EQ(ids, (std::vector<QString>{newer, low, high, old, QStringLiteral("gone")}));

  // With case ignored, 9 comes before 10 as a number, where a comparison by character would put
  // "10" first. "alpha" leads although a capital P has the lower code, and the two "Plan 9" rows
  // fall back to their ids, w1 before w2.
  std::vector<SearchMatch> workspaces{workspaceRow("w3", "plan 10"), workspaceRow("w2", "Plan 9"),
                                      workspaceRow("w1", "Plan 9"), workspaceRow("w0", "alpha")};
  orderLibraryRows(workspaces, library, SearchScope::workspaces);
  std::vector<QString> order;
  for (const SearchMatch& row : workspaces) order.push_back(*row.workspaceID);
  EXPECT_EQ(order, (std::vector<QString>{"w0", "w1", "w2", "w3"}));
}

// Leaving the page records its place in the history: a hundred thousand rows
// at a million blocks are shared with the record, never copied.
TEST(LibrarySessionTest, ASnapshotSharesThePagesRowsAndARestoreSharesThemBack) {
  LoadedSession loaded;
  const LibrarySnapshot first = loaded.session.snapshot();
  ASSERT_EQ(first.matches.size(), 2u);
  EXPECT_TRUE(loaded.session.snapshot().matches.sharesWith(first.matches));
  loaded.session.setQuery(QStringLiteral("other"));
  loaded.session.restore(first);
  // Equal rows wouldn't be enough: the session must hold the very storage of the first snapshot,
  // which the query change in between left whole.
  EXPECT_TRUE(loaded.session.snapshot().matches.sharesWith(first.matches));
  EXPECT_EQ(loaded.session.results(), first.matches.vector());
}

} // namespace
} // namespace velmora
