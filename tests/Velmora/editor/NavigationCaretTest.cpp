// Back and Forward give the caret back: a place left while writing in a
// thought is recorded as edited by the real operations (through the open
// editor that has the keyboard), and going back to it puts the keyboard and
// the caret where they were, so the next key types there.
#include "LiveEditorTestSupport.h"

#include "Velmora/store/ContentOpening.h"
#include "Velmora/store/NavigationHistory.h"
#include "Velmora/store/NewThought.h"

#include <gtest/gtest.h>

namespace velmora::testing {
namespace {

class NavigationCaret : public ::testing::Test {
protected:
  // The page's part: its editor follows the session's focused writing.
  void followSession() {
    live.editor->update(*live.store->archive().session.focused, live.editor->options());
    live.settle();
  }

  LiveEditor live{{paragraph("A", "harbour")}};
  NavigationHistory history;
  OpeningContext context{history, {}};
};

TEST_F(NavigationCaret, BackFromANewThoughtTypesWhereTheCaretWas) {
  live.open();
  live.view()->setFocus();
  live.caretAt(3);
  keyClicks(live.view(), "X");
  live.settle();
  ASSERT_EQ(live.stored().front().text, "harXbour");

  newThought(*live.store, context);
  ASSERT_EQ(history.back().size(), 1u);
  EXPECT_EQ(history.back().back().editingRef, live.thought) << "the place left was being written in";
  followSession();
  ASSERT_NE(live.editor->ref(), live.thought);
  keyClicks(live.view(), "new");
  live.settle();

  traverseNavigation(*live.store, history, false);
  followSession();
  ASSERT_EQ(live.editor->ref(), live.thought);
  EXPECT_EQ(live.store->interface().editorFocusIntent, EditorFocusIntent::editing);
  ASSERT_EQ(history.forward().size(), 1u);
  const NavigationLocation& left = history.forward().back();
  EXPECT_TRUE(left.editingRef && left.editingRef == left.session.focused) << "the new thought was written in too";
  keyClicks(live.view(), "Y");
  live.settle();
  EXPECT_EQ(live.stored().front().text, "harXYbour");
}

TEST_F(NavigationCaret, APageHeldForReadingIsNoPlaceBeingWritten) {
  live.store->updateInterface([](InterfaceState& ui) { ui.editorFocusIntent = EditorFocusIntent::reading; });
  live.open();
  live.view()->setFocus();
  EXPECT_EQ(live.editor->editedContent(), std::nullopt);
  EXPECT_EQ(navigationLocation(*live.store).editingRef, std::nullopt);

  live.store->updateInterface([](InterfaceState& ui) { ui.editorFocusIntent = EditorFocusIntent::editing; });
  EXPECT_EQ(live.editor->editedContent(), live.thought);
  EXPECT_EQ(navigationLocation(*live.store).editingRef, live.thought);

  // The keyboard elsewhere in the window: nothing is being written.
  QWidget elsewhere(live.window.get());
  elsewhere.setFocusPolicy(Qt::StrongFocus);
  elsewhere.show();
  elsewhere.setFocus();
  EXPECT_EQ(live.editor->editedContent(), std::nullopt);
  EXPECT_EQ(navigationLocation(*live.store).editingRef, std::nullopt);
}

} // namespace
} // namespace velmora::testing
