/*
 * Checks which workspace workspaceForExploring picks for a piece of writing, or that it picks
 * none. The fixture holds two thoughts and builds workspaces that differ only in the traits that
 * affect the choice. The open workspace, passed as current, is tried first; otherwise the rest
 * compete by rank, then by opened date, then by ID.
 */
#include "core/model/Explorations.h"

#include <gtest/gtest.h>

using namespace velmora;

namespace {

struct WorkspaceForExploring : ::testing::Test {
  Collection library;
  // The initialisers of ref and other write into library, so library must stay declared before
  // them.
  ContentRef ref = addThought("R");
  ContentRef other = addThought("O");

  ContentRef addThought(const QString& id) {
    Thought thought;
    thought.id = id;
    thought.title = id;
    library.thoughts.set(id, thought);
    return ContentRef::thought(id);
  }

  // The defaults describe an unsaved workspace centred elsewhere that holds the writing as a kept
  // card; a row names only what matters to it.
  struct Shape {
    bool saved = false;
    bool centred = false;
    bool kept = true;
    double opened = 10;
    bool trashed = false;
  };

  // The card for ref comes second, after one for other, so a lookup that reads only the first card
  // would miss it. Adding an ID again replaces that workspace.
  void add(const QString& id, Shape shape) {
    Workspace workspace;
    workspace.id = id;
    workspace.saved = shape.saved;
    workspace.center = shape.centred ? ref : other;
    workspace.opened = Timestamp{shape.opened};
    if (shape.trashed) workspace.trashed = Timestamp{1};
    Card card{ref};
    card.kept = shape.kept;
    card.suggested = !shape.kept;
    workspace.cards = {Card{other}, card};
    library.workspaces.set(id, workspace);
  }

  // A null result is shown as "(new)", which no workspace in these tests has as its ID.
  QString chosen(std::optional<QString> current = std::nullopt) const {
    const Workspace* workspace = workspaceForExploring(library, ref, current);
    return workspace ? workspace->id : QStringLiteral("(new)");
  }
};

// Saved and centred ranks above saved elsewhere, which ranks above unsaved but centred. The first
// three rows never qualify. Among the saved and centred ones, a beats b on ID because both opened
// at 10, 5 is too old to win, and 20 beats them all.
TEST_F(WorkspaceForExploring, RankThenLaterOpenedThenSmallerID) {
  // Each row adds a workspace; the answer is the best of all added so far.
  const struct {
    const char* id;
    Shape shape;
    const char* answer;
  } rows[] = {
      {"unsaved-elsewhere", {.saved = false, .centred = false}, "(new)"},
      {"suggested-only", {.saved = true, .centred = true, .kept = false}, "(new)"},
      {"trashed", {.saved = true, .centred = true, .trashed = true}, "(new)"},
      {"unsaved-centred", {.saved = false, .centred = true}, "unsaved-centred"},
      {"saved-elsewhere", {.saved = true, .centred = false}, "saved-elsewhere"},
      {"saved-centred-b", {.saved = true, .centred = true, .opened = 10}, "saved-centred-b"},
      {"saved-centred-a", {.saved = true, .centred = true, .opened = 10}, "saved-centred-a"},
      {"saved-centred-old", {.saved = true, .centred = true, .opened = 5}, "saved-centred-a"},
      {"saved-centred-new", {.saved = true, .centred = true, .opened = 20}, "saved-centred-new"},
  };
  for (const auto& row : rows) {
    add(row.id, row.shape);
    EXPECT_EQ(chosen(), QString::fromLatin1(row.answer)) << "after adding " << row.id;
  }
}

TEST_F(WorkspaceForExploring, TheOpenWorkspaceWinsWhenAnyCardShowsTheWriting) {
  add("best", {.saved = true, .centred = true, .opened = 99});
  // On its own this workspace would not be chosen: it is unsaved, centred elsewhere and shows the
  // writing only as a suggestion. Being open outweighs all that, even against best.
  add("open", {.saved = false, .centred = false, .kept = false});
  EXPECT_EQ(chosen(QStringLiteral("open")), QStringLiteral("open"));

  // Not when it does not show the writing, nor when it is in the Trash.
  Workspace open = *library.workspaces.find(QStringLiteral("open"));
  open.cards = {Card{other}};
  library.workspaces.set(open.id, open);
  EXPECT_EQ(chosen(QStringLiteral("open")), QStringLiteral("best"));
  // Saved, centred and opened at 100, it would outrank best at 99 if it were not in the Trash.
  add("open", {.saved = true, .centred = true, .opened = 100, .trashed = true});
  EXPECT_EQ(chosen(QStringLiteral("open")), QStringLiteral("best"));
  EXPECT_EQ(chosen(QStringLiteral("missing")), QStringLiteral("best"));
}

TEST_F(WorkspaceForExploring, UnavailableWritingIsNeverExplored) {
  add("best", {.saved = true, .centred = true});
  Thought trashed = *library.thoughts.find(QStringLiteral("R"));
  trashed.trashed = Timestamp{3};
  library.thoughts.set(trashed.id, trashed);
  // Even a saved, centred workspace that is also the open one is refused once the thought itself
  // is in the Trash.
  EXPECT_EQ(chosen(QStringLiteral("best")), QStringLiteral("(new)"));
}

} // namespace
