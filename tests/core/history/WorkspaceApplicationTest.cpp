/*
 * Checks how applyHistoryEntry carries a canvas change onto a workspace that has been edited
 * since. A WorkspaceCase makes an entry from one edit, applies a second edit to the present
 * library, then undoes or redoes the entry and compares the workspace with an expected edit of the
 * present one. The cases show which fields are written back, which later edits survive and which
 * make the whole application fail. A last test does the same for a canvas that the entry created.
 */
#include "core/history/EntryApplication.h"
#include "core/history/EntryComputation.h"

#include "tests/core/history/HistoryTesting.h"

#include <gtest/gtest.h>

#include <functional>

using namespace velmora;
using namespace velmora::testing;

namespace {

using WorkspaceEdit = std::function<void(Workspace&)>;

// These constants and the edits below must be defined before kWorkspaceCases, because the table
// reads them while it is being built and objects in one file are initialised in order of
// definition.
const ContentRef kT1 = ContentRef::thought("T1");
const ContentRef kT2 = ContentRef::thought("T2");
const ContentRef kT3 = ContentRef::thought("T3");

Collection withWorkspace() {
  Collection l = library({thought("T1", {}), thought("T2", {}), thought("T3", {})}, {});
  l.workspaces.set("W", workspace("W", {card(kT1, 0, 0), card(kT2, 10, 10)}));
  return l;
}

// The pointer leads into w.cards, so it must not be kept across adding or removing cards. It is
// null when no card has this reference.
Card* cardOf(Workspace& w, const ContentRef& ref) {
  for (Card& c : w.cards)
    if (c.ref == ref) return &c;
  return nullptr;
}

WorkspaceEdit moveCard(const ContentRef& ref, double x) {
  // Captured by value, because the returned edit runs long after the call and the argument may
  // have been a temporary.
  return [=](Workspace& w) {
    if (Card* c = cardOf(w, ref)) c->x = x;
  };
}
WorkspaceEdit addCard(const ContentRef& ref) {
  return [=](Workspace& w) { w.cards.push_back(card(ref, 50, 50)); };
}
WorkspaceEdit removeCard(const ContentRef& ref) {
  return [=](Workspace& w) { std::erase_if(w.cards, [&](const Card& c) { return c.ref == ref; }); };
}
WorkspaceEdit bothWorkspaceEdits(WorkspaceEdit a, WorkspaceEdit b) {
  return [=](Workspace& w) { a(w), b(w); };
}
// An edit that does nothing is not the same as a null one: as the expected result it means that
// the entry applies and leaves the workspace as it is, while null means that it is refused.
const WorkspaceEdit noWorkspaceEdit = [](Workspace&) {};

struct WorkspaceCase {
  const char* name;
  WorkspaceEdit step;
  WorkspaceEdit since;
  Traversal direction;
  // What the application does to the present workspace; null: it does not fit.
  WorkspaceEdit expected;
};

// In the first row the title goes from "Canvas" to "Renamed" and saved is set afterwards. Undo
// brings back "Canvas", leaves saved alone and turns curated on. In the third row the card went
// from 0 to 5 and then to 7; 7 is not the 5 the entry left behind, so undo is refused.
const WorkspaceCase kWorkspaceCases[] = {
    {"title undone keeps saved and makes curated", [](Workspace& w) { w.title = "Renamed"; },
     [](Workspace& w) { w.saved = true; }, Traversal::undo, [](Workspace& w) { w.title = "Canvas", w.curated = true; }},
    {"card move undone keeps kept", moveCard(kT1, 5), [](Workspace& w) { cardOf(w, kT1)->kept = true; },
     Traversal::undo, moveCard(kT1, 0)},
    {"card moved again", moveCard(kT1, 5), moveCard(kT1, 7), Traversal::undo, nullptr},
    {"card addition undone after a move", addCard(kT3), moveCard(kT3, 99), Traversal::undo, removeCard(kT3)},
    {"card addition redone while present", addCard(kT3), addCard(kT3), Traversal::redo, nullptr},
    {"card removal undone after it came back", removeCard(kT2), addCard(kT2), Traversal::undo, nullptr},
    {"card removal undone appends it", removeCard(kT1), noWorkspaceEdit, Traversal::undo,
     [](Workspace& w) { w.cards.push_back(card(kT1, 0, 0)); }},
    {"reason change of a card removed since", [](Workspace& w) { cardOf(w, kT1)->reason = "because"; }, removeCard(kT1),
     Traversal::undo, nullptr},
    {"reason change alone is not applied", [](Workspace& w) { cardOf(w, kT1)->reason = "because"; }, noWorkspaceEdit,
     Traversal::undo, noWorkspaceEdit},
    {"reorder alone is not applied", [](Workspace& w) { std::swap(w.cards[0], w.cards[1]); }, noWorkspaceEdit,
     Traversal::undo, noWorkspaceEdit},
    {"exclusion undone after another exclusion", [](Workspace& w) { w.excluded.insert(kT3); },
     [](Workspace& w) { w.excluded.insert(ContentRef::block("B1")); }, Traversal::undo, nullptr},
    {"trashing undone keeps later title", [](Workspace& w) { w.trashed = Timestamp{300}; },
     [](Workspace& w) { w.title = "Later"; }, Traversal::undo, [](Workspace& w) { w.trashed.reset(); }},
    {"camera, opened and saved never written",
     [](Workspace& w) { w.zoom = 2, w.panX = 5, w.panY = 6, w.opened = {700}, w.saved = true; }, noWorkspaceEdit,
     Traversal::undo, [](Workspace& w) { w.curated = true; }},
    {"cards added together follow the to-side order",
     bothWorkspaceEdits(addCard(ContentRef::block("Z")),
                        bothWorkspaceEdits(addCard(ContentRef::block("A")), addCard(ContentRef::block("M")))),
     noWorkspaceEdit, Traversal::redo,
     [](Workspace& w) {
       // The order is that of the workspace after the step, Z, A, M, and not the order of the ids.
       for (const char* id : {"Z", "A", "M"}) w.cards.push_back(card(ContentRef::block(id), 50, 50));
     }},
};

void PrintTo(const WorkspaceCase& c, std::ostream* os) {
  *os << c.name;
}

class WorkspaceApplicationCase : public ::testing::TestWithParam<WorkspaceCase> {};

TEST_P(WorkspaceApplicationCase, AppliesCanvasChangesFieldByField) {
  const WorkspaceCase& c = GetParam();
  const Collection before = withWorkspace();
  Collection after = before;
  edit(after.workspaces, "W", c.step);
  const HistoryEntry entry = historyEntryBetween(before, after, "Canvas", std::nullopt, {1});
  // Makes sure that the step was recorded as a change, so that the cases expecting no effect do
  // not pass merely because the entry is empty.
  ASSERT_EQ(entry.workspaces.size(), 1u);

  // Undo starts from the state after the step and redo from the one before it; the later edit is
  // then laid on top of that state.
  Collection present = c.direction == Traversal::undo ? after : before;
  edit(present.workspaces, "W", c.since);
  const auto result = applyHistoryEntry(entry, present, c.direction);
  if (!c.expected) {
    EXPECT_FALSE(result.has_value());
    return;
  }
  ASSERT_TRUE(result.has_value());
  // The expected workspace is built from the present one, so the full comparison also catches a
  // later edit that was lost or a field that was written needlessly.
  Workspace expected = *present.workspaces.find("W");
  c.expected(expected);
  EXPECT_EQ(*result->workspaces.find("W"), expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, WorkspaceApplicationCase, ::testing::ValuesIn(kWorkspaceCases), CaseName());

TEST(WorkspaceApplication, UndoingCreationIgnoresCameraButNotNewCards) {
  const Collection before = withWorkspace();
  Collection after = before;
  after.workspaces.set("V", workspace("V", {card(kT1)}));
  const HistoryEntry entry = historyEntryBetween(before, after, "New canvas", std::nullopt, {1});

  Collection looked = after;
  edit(looked.workspaces, "V", [](Workspace& w) { w.opened = {900}, w.zoom = 3, w.panX = 1, w.panY = 2; });
  const auto removed = applyHistoryEntry(entry, looked, Traversal::undo);
  ASSERT_TRUE(removed.has_value());
  EXPECT_FALSE(removed->workspaces.contains("V"));

  // Built on the canvas that was just removed without trouble, so the added card alone accounts
  // for the refusal.
  Collection grown = looked;
  edit(grown.workspaces, "V", addCard(kT2));
  EXPECT_FALSE(applyHistoryEntry(entry, grown, Traversal::undo).has_value());
}

} // namespace
