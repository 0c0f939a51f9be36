/*
 * Checks the palette's wording: the header above each result row, the status line and the
 * empty-state text. Two helpers build minimal matches, one with a workspace ID and one with a
 * thought reference, and table-driven tests feed them or plain flags to the palette functions.
 * Queries go in untrimmed, so a single space counts as typed text.
 */
#include "Velmora/library/PaletteTexts.h"

#include <gtest/gtest.h>

using namespace velmora;

namespace {

SearchMatch workspace() {
  SearchMatch match;
  match.workspaceID = QStringLiteral("w");
  return match;
}

SearchMatch writing() {
  SearchMatch match;
  match.ref = ContentRef::thought(QStringLiteral("t"));
  return match;
}

TEST(PaletteTexts, HeadersWhereWorkspacesAndWritingAlternate) {
  // The last workspace follows writing, so row 4 needs its header again; rows 1 and 3 continue a
  // run and expect none.
  const std::vector<SearchMatch> rows = {workspace(), workspace(), writing(), writing(), workspace()};
  struct Case {
    const char* query;
    SearchScope scope;
    bool anyTask;
    // Holds one entry per row, since the loop indexes it with the row number unchecked.
    std::vector<std::optional<QString>> headers;
  };
  const QString w = QStringLiteral("Workspaces");
  const Case cases[] = {
      {"", SearchScope::all, false, {w, std::nullopt, QStringLiteral("Recent thoughts"), std::nullopt, w}},
      {" ", SearchScope::all, false, {w, std::nullopt, QStringLiteral("Thoughts"), std::nullopt, w}},
      {"pay", SearchScope::all, true, {w, std::nullopt, QStringLiteral("Thoughts & tasks"), std::nullopt, w}},
      {"pay", SearchScope::thoughts, false, {std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt}},
  };
  for (const Case& c : cases)
    for (std::size_t i = 0; i < rows.size(); ++i)
      EXPECT_EQ(paletteHeader(rows, i, c.scope, QString::fromUtf8(c.query), c.anyTask), c.headers[i])
          << c.query << ' ' << i;
}

TEST(PaletteTexts, StatusAndEmptyStateByTheRawQuery) {
  struct Case {
    bool failed;
    bool searching;
    const char* query;
    SearchScope scope;
    const char* status;
    const char* empty;
  };
  // The first case sets both flags to pin precedence: a failed search is reported even while
  // searching.
  const Case cases[] = {
      {true, true, "x", SearchScope::all, "Showing text matches · Search by meaning unavailable", "No matches yet."},
      {false, true, "x", SearchScope::all, "Searching…", "No matches yet."},
      {false, false, " ", SearchScope::all, "Search across your writing and workspaces", "No matches yet."},
      {false, false, "", SearchScope::workspaces, "All workspaces", "No saved workspaces yet."},
      {false, false, "", SearchScope::thoughts, "All thoughts", "Your writing will appear here."},
      {false, false, "", SearchScope::all, "Recent writing and workspaces", "Your writing will appear here."},
  };
  for (const Case& c : cases) {
    const QString query = QString::fromUtf8(c.query);
    // Decoding as UTF-8 matters because some expected texts hold "·" or "…".
    EXPECT_EQ(paletteStatus(c.failed, c.searching, query, c.scope), QString::fromUtf8(c.status));
    EXPECT_EQ(paletteEmptyState(query, c.scope).title, QString::fromUtf8(c.empty));
  }
  EXPECT_EQ(paletteEmptyState(QStringLiteral("x"), SearchScope::all).detail,
            QStringLiteral("Try another word or description."));
}

} // namespace
