// The key hand-off into a new thought's editor: keys typed before the
// editor exists arrive in order once it does; a newer hand-off drops the
// older one's keys; opening the search palette drops them too.
#include "LiveEditorTestSupport.h"

#include "Velmora/editor/WritingCreationFocus.h"

namespace velmora::testing {
namespace {

class TypeAhead : public ::testing::Test {
protected:
  TypeAhead() : live({paragraph("P1", "")}) {
    live.window->show();
    live.window->activateWindow();
    drainEvents();
  }
  void typeIntoHandoff(const QString& text) {
    ASSERT_TRUE(handoffs.current());
    keyClicks(handoffs.current(), text);
  }
  // The editor appears as its page shows it.
  void openEditor() {
    live.open();
    live.view()->show();
  }
  // The hand-off retries on the store's timers: time passes until it ends.
  bool handOffEnds() {
    return waitUntil([&] {
      live.library.delays.advance(std::chrono::milliseconds(10));
      return !handoffs.current();
    });
  }
  QString storedText() const { return content(live.store->archive().collection, live.thought).front().text; }

  LiveEditor live;
  WritingCreationHandoffs handoffs;
};

TEST_F(TypeAhead, KeysTypedBeforeTheEditorExistsArriveInOrder) {
  handoffs.begin(*live.store, live.window.get(), live.thought);
  typeIntoHandoff(QStringLiteral("Hello"));
  // No editor yet: the keys wait, and the hand-off keeps trying.
  ASSERT_TRUE(waitUntil([&] { return handoffs.current() && handoffs.current()->buffered() == 5; }));
  openEditor();
  ASSERT_TRUE(handOffEnds());
  live.settle();
  EXPECT_EQ(storedText(), QStringLiteral("Hello"));
  EXPECT_EQ(live.shownText(), QStringLiteral("Hello"));
}

TEST_F(TypeAhead, ASecondCreationDropsTheFirstBuffer) {
  handoffs.begin(*live.store, live.window.get(), live.thought);
  typeIntoHandoff(QStringLiteral("Lost"));
  handoffs.begin(*live.store, live.window.get(), live.thought);
  typeIntoHandoff(QStringLiteral("Kept"));
  openEditor();
  ASSERT_TRUE(handOffEnds());
  live.settle();
  EXPECT_EQ(storedText(), QStringLiteral("Kept"));
}

TEST_F(TypeAhead, OpeningTheSearchPaletteDropsTheBufferedKeys) {
  handoffs.begin(*live.store, live.window.get(), live.thought);
  typeIntoHandoff(QStringLiteral("Gone"));
  live.store->updateInterface([](InterfaceState& ui) { ui.showSearch = true; });
  ASSERT_TRUE(handOffEnds());
  live.store->updateInterface([](InterfaceState& ui) { ui.showSearch = false; });
  openEditor();
  live.settle();
  EXPECT_EQ(storedText(), QString());
}

} // namespace
} // namespace velmora::testing
