// A card's connections, in the real program on a new library: a thought
// explored with Ctrl+Shift+E, its card's "Manage connections" clicked. With
// no connections the pop-up shows no filter field, yet it takes the
// keyboard, so Escape closes it and gives the keyboard back to the canvas;
// opened again and the canvas left for a new thought (Ctrl+N), it goes with
// the canvas instead of standing over the new thought's page.
#include "JourneyFixture.h"

namespace velmora::testing {
namespace {

const QString kManageConnections = QStringLiteral("canvas button manage-connections at (\\d+),(\\d+)");

class ConnectionsPopoverJourney : public Journey {
protected:
  // Waits until the program said each of `lines` (in any order) after
  // position `from` of what it said.
  bool saysAfter(qsizetype from, const QStringList& lines) {
    return waitUntil([&] {
      const QString since = said().mid(from);
      return std::ranges::all_of(lines, [&](const QString& line) {
        return QRegularExpression(QStringLiteral("velmora\\.[a-z.]+: ") + line).match(since).hasMatch();
      });
    });
  }

  // Clicks the selected card's "Manage connections" (where it was said
  // last) and waits until its pop-up shows with the keyboard.
  bool openConnections() {
    const std::optional<QPoint> place = lastPlaceSaid(kManageConnections);
    const qsizetype from = said().size();
    return place && click(*place) &&
           saysAfter(from, {QStringLiteral("canvas pop-up shows connections-popover"),
                            QStringLiteral("keyboard at velmora::ConnectionsPopover ")});
  }
};

TEST_F(ConnectionsPopoverJourney, EscapeClosesTheEmptyListAndLeavingTheCanvasTakesItAlong) {
  ASSERT_TRUE(step(QStringLiteral("the program opens a new library; a thought is written")));
  launchProgram(QStringLiteral("velmora.editor.info=true"));
  ASSERT_TRUE(waitForLog(QStringLiteral("editor took the keyboard for editing"))) << where() << describe();
  ASSERT_TRUE(type(QStringLiteral("Lonely idea")));
  ASSERT_TRUE(waitForSaved([](const Archive& saved) {
    const std::vector<Block> blocks = focusedBlocks(saved);
    return !blocks.empty() && blocks.front().text == QStringLiteral("Lonely idea");
  })) << where()
      << describe();

  ASSERT_TRUE(step(QStringLiteral("Ctrl+Shift+E explores it: the canvas shows its card, selected")));
  listenFromNow();
  ASSERT_TRUE(key(QStringLiteral("ctrl+shift+e")));
  ASSERT_TRUE(waitUntilShows(QStringLiteral("Canvas \\S+ .*"))) << where() << describe();
  ASSERT_TRUE(waitForPlace(kManageConnections)) << where() << describe();

  ASSERT_TRUE(step(QStringLiteral("\"Manage connections\" clicked: the empty list shows with the keyboard")));
  ASSERT_TRUE(openConnections()) << where() << describe();

  ASSERT_TRUE(step(QStringLiteral("Escape closes it; the keyboard is back on the canvas")));
  qsizetype from = said().size();
  ASSERT_TRUE(key(QStringLiteral("Escape")));
  ASSERT_TRUE(saysAfter(
      from, {QStringLiteral("canvas pop-up closed"), QStringLiteral("keyboard at velmora::WorkspaceCanvas ")}))
      << where() << describe();

  ASSERT_TRUE(step(QStringLiteral("opened again, then Ctrl+N: the pop-up goes with the canvas")));
  ASSERT_TRUE(openConnections()) << where() << describe();
  from = said().size();
  ASSERT_TRUE(key(QStringLiteral("ctrl+n")));
  ASSERT_TRUE(
      saysAfter(from, {QStringLiteral("canvas pop-up closed"), QStringLiteral("editor took the keyboard for editing")}))
      << where() << describe();
  ASSERT_TRUE(waitUntilShows(QStringLiteral("Thought t:\\S+ \"Untitled thought\""))) << where() << describe();
  ASSERT_TRUE(type(QStringLiteral("Next")));
  ASSERT_TRUE(waitForSaved([](const Archive& saved) {
    const std::vector<Block> blocks = focusedBlocks(saved);
    return saved.collection.thoughts.size() == 2 && !blocks.empty() && blocks.front().text == QStringLiteral("Next");
  })) << where()
      << describe();

  quitWithKeys();
}

} // namespace
} // namespace velmora::testing
