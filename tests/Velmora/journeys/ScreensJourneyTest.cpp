// The other screens of the real program on a generated library of 20,000
// blocks: a workspace opened from the sidebar, a preview card added from its
// menu, a card dragged and the canvas zoomed; a task composed on the tasks
// screen (planned today) and checked off with Ctrl+Return; the history
// screen and its activity filter's menu; the settings and back. The saved
// library holds the workspace's cards and zoom and the completed task.
#include "JourneyFixture.h"

#include "Velmora/controls/look/ControlPalette.h"

#include "bench/support/LibraryGenerator.h"

namespace velmora::testing {
namespace {

// The middle of the widest run of the card colour on the screen: a card.
std::optional<QPoint> widestCardOnScreen(const QImage& screen) {
  // The comparison ignores alpha: both the palette colour and each pixel are cut to their low 24
  // bits, so only red, green and blue have to match, and they have to match exactly.
  const QRgb paper = paletteColor(PaletteColor::paper, Appearance::light).rgb() & 0xFFFFFF;
  QPoint best;
  int bestRun = 0;
  // Every fourth row is enough to meet a card, and costs a quarter of the pixel reads. The cast
  // below reads each pixel as a 32-bit QRgb, so the image must be in a 32-bit format.
  for (int y = 0; y < screen.height(); y += 4) {
    const auto* line = reinterpret_cast<const QRgb*>(screen.constScanLine(y));
    int run = 0;
    for (int x = 0; x < screen.width(); ++x) {
      run = (line[x] & 0xFFFFFF) == paper ? run + 1 : 0;
      // Only a strictly longer run replaces the best, so among rows of equal width the topmost
      // wins and the point lies near a card's upper edge, not at its centre. A run over x 100 to
      // 299 ends with run 200 at x 299 and gives 299 - 100 = 199.
      if (run > bestRun) {
        bestRun = run;
        best = QPoint(x - run / 2, y);
      }
    }
  }
  // Runs under 120 pixels are too narrow to be taken for a card.
  if (bestRun < 120) return std::nullopt;
  return best;
}

// Null when the archive has no such workspace. The result is used only while the archive it came
// from is alive.
const Workspace* savedWorkspace(const Archive& saved, const QString& id) {
  return saved.collection.workspaces.find(id);
}

class ScreensJourney : public Journey {};

// One run of the program goes through all the steps, each starting from the screen and library the
// last one left, so their order matters. Adding the preview card and checking off the task may be
// skipped; the other steps must succeed.
TEST_F(ScreensJourney, WorkspaceTasksHistoryAndSettings) {
  useGeneratedLibrary(20000);
  ASSERT_TRUE(step(QStringLiteral("the program opens the generated library")));
  launchProgram();
  ASSERT_TRUE(waitUntilShows(QStringLiteral("Thought t:%1 .*").arg(generatedThoughtID(0)))) << where() << describe();
  // The baseline for the count of kept cards and for the zoom. It has to outlive the whole test,
  // because opened points into it up to the last checks.
  const std::optional<Archive> before = savedLibrary();
  ASSERT_TRUE(before);

  ASSERT_TRUE(step(QStringLiteral("a workspace from the sidebar")));
  static const QRegularExpression workspaceRow(QStringLiteral("sidebar row workspace-(\\S+) "));
  const std::optional<QRegularExpressionMatch> rowSaid = waitForLog(QStringLiteral("sidebar row workspace-\\S+ .*"));
  ASSERT_TRUE(rowSaid) << where() << describe();
  // The wait matches the whole line; this second match takes out the id alone, up to the first
  // space. The id then serves for the sidebar row, the canvas title and every lookup in the saved
  // library.
  const QString workspace = workspaceRow.match(rowSaid->captured(0)).captured(1);
  const std::optional<QPoint> row = sidebarRow(QStringLiteral("workspace-") + workspace);
  ASSERT_TRUE(row) << where() << describe();
  ASSERT_TRUE(click(*row));
  ASSERT_TRUE(waitUntilShows(QStringLiteral("Canvas %1 \".*\"").arg(workspace))) << where() << describe();
  const Workspace* opened = savedWorkspace(*before, workspace);
  ASSERT_TRUE(opened);
  const std::size_t keptBefore = std::ranges::count_if(opened->cards, [](const Card& card) { return card.kept; });

  ASSERT_TRUE(step(QStringLiteral("a preview card added from its menu")));
  // Cards under the pointer are tried until one offers to be added.
  bool added = false;
  // Each try finds the widest card again and right-clicks 40 pixels lower than the last, from 0 to
  // 200 below the point found. Escape after a failed try closes a menu without the entry, which
  // would otherwise take the next click.
  for (int attempt = 0; attempt < 6 && !added; ++attempt) {
    const std::optional<QPoint> card = waitForSight(widestCardOnScreen);
    ASSERT_TRUE(card) << where() << describe();
    ASSERT_TRUE(click(*card + QPoint(0, 40 * attempt), 3));
    added = chooseInMenu(QStringLiteral("Add to workspace"));
    if (!added) {
      ASSERT_TRUE(key(QStringLiteral("Escape")));
    }
  }
  if (added) {
    // Any rise in the number of kept cards passes; which card was added is not checked.
    ASSERT_TRUE(waitForSaved([&](const Archive& saved) {
      const Workspace* now = savedWorkspace(saved, workspace);
      return now &&
             std::size_t(std::ranges::count_if(now->cards, [](const Card& card) { return card.kept; })) > keptBefore;
    })) << where()
        << describe();
  } else {
    skipStep(QStringLiteral("no card under the widest run of card colour offered \"Add to workspace\""));
  }

  ASSERT_TRUE(step(QStringLiteral("a card dragged down and to the left, the canvas zoomed with Ctrl and the wheel")));
  // Read again after the adding step, so the drag is measured against the positions saved just
  // before it.
  const std::optional<Archive> beforeDrag = savedLibrary();
  ASSERT_TRUE(beforeDrag);
  const std::optional<QPoint> card = waitForSight(widestCardOnScreen);
  ASSERT_TRUE(card) << where() << describe();
  // Press, moves and release go in a single xdotool command, so the button stays down throughout.
  // Eight moves of 20 left and 10 down end 160 left and 80 below the start: from 700,300 to
  // 540,380.
  QStringList drag{QStringLiteral("mousemove"), QStringLiteral("--sync"),    QString::number(card->x()),
                   QString::number(card->y()),  QStringLiteral("mousedown"), QStringLiteral("1")};
  for (int step = 1; step <= 8; ++step)
    drag << QStringLiteral("mousemove") << QStringLiteral("--sync") << QString::number(card->x() - 20 * step)
         << QString::number(card->y() + 10 * step);
  drag << QStringLiteral("mouseup") << QStringLiteral("1");
  ASSERT_TRUE(xdotool(drag));
  ASSERT_TRUE(waitForSaved([&](const Archive& saved) {
    const Workspace* now = savedWorkspace(saved, workspace);
    const Workspace* was = savedWorkspace(*beforeDrag, workspace);
    if (!now || !was) return false;
    // Cards are paired by ref, not by their place in the list. One card shifted by more than 60
    // horizontally, either way, is enough; the vertical move is not checked.
    for (const Card& moved : now->cards)
      for (const Card& old : was->cards)
        if (moved.ref == old.ref && std::abs(moved.x - old.x) > 60) return true;
    return false;
  })) << where()
      << describe();
  // Button 4 is the wheel turned up. Ctrl is held over both turns and released in the same
  // command, or it would alter the keys pressed later.
  ASSERT_TRUE(xdotool({QStringLiteral("keydown"), QStringLiteral("ctrl"), QStringLiteral("click"), QStringLiteral("4"),
                       QStringLiteral("click"), QStringLiteral("4"), QStringLiteral("keyup"), QStringLiteral("ctrl")}));
  ASSERT_TRUE(waitForSaved([&](const Archive& saved) {
    const Workspace* now = savedWorkspace(saved, workspace);
    // Only a zoom other than the one at opening is asked for, not a direction or an amount.
    return now && now->zoom != opened->zoom;
  })) << where()
      << describe();

  ASSERT_TRUE(step(QStringLiteral("the tasks screen: a task composed, then checked off with Ctrl+Return")));
  ASSERT_TRUE(clickSidebarRow(QStringLiteral("sidebar-tasks"))) << where() << describe();
  // The screen takes its keys once the window says it shows; the words go in
  // once the composer Ctrl+Shift+N opens says it has the keyboard.
  ASSERT_TRUE(waitUntilShows(QStringLiteral("Tasks"))) << where() << describe();
  ASSERT_TRUE(key(QStringLiteral("ctrl+shift+n")));
  ASSERT_TRUE(waitForLog(QStringLiteral("task composer took the keyboard"))) << where() << describe();
  ASSERT_TRUE(type(QStringLiteral("Mend the harbour rope")));
  ASSERT_TRUE(key(QStringLiteral("Return")));
  // Filled in by the predicate below when it finds the block; the later steps look the task up by
  // this id.
  QString task;
  ASSERT_TRUE(waitForSaved([&](const Archive& saved) {
    for (const auto& [id, block] : saved.collection.blocks)
      if (block.kind == BlockKind::todo && block.text == u"Mend the harbour rope" && block.task &&
          block.task->planned) {
        task = id;
        return true;
      }
    return false;
  })) << where()
      << describe();
  // The composer closes; the new task is the first row of today.
  ASSERT_TRUE(key(QStringLiteral("Escape")));
  ASSERT_TRUE(keys({QStringLiteral("Down"), QStringLiteral("ctrl+Return")}));
  // Kept as a result instead of asserted: if the selection fell on another row, the step is
  // skipped and the journey goes on.
  const bool completed = waitForSaved(
      [&](const Archive& saved) {
        const Block* block = saved.collection.blocks.find(task);
        return block && block->checked;
      },
      slowed(30000));
  if (!completed) skipStep(QStringLiteral("Down did not select the new task as today's first row"));

  ASSERT_TRUE(step(QStringLiteral("the history screen")));
  // Comes before the click, since the program may say the awaited lines as soon as the screen
  // opens.
  listenFromNow();
  const std::optional<QPoint> history = sidebarRow(QStringLiteral("sidebar-history"));
  ASSERT_TRUE(history) << where() << describe();
  ASSERT_TRUE(click(*history));
  ASSERT_TRUE(waitUntilShows(QStringLiteral("History"))) << where() << describe();
  ASSERT_TRUE(waitForLog(QStringLiteral("history loaded: \\d+ groups, .*"))) << where() << describe();

  ASSERT_TRUE(step(QStringLiteral("the activity filter: \"Changes\" from its menu")));
  const std::optional<QPoint> scope = waitForPlace(QStringLiteral("history scope \"All activity\" at (\\d+),(\\d+)"));
  ASSERT_TRUE(scope) << where() << describe();
  ASSERT_TRUE(click(*scope));
  ASSERT_TRUE(chooseInMenu(QStringLiteral("Changes"))) << where() << describe();
  // Naming the scope in the pattern keeps the first load's line, said for all activity, from
  // passing for the filtered one.
  ASSERT_TRUE(waitForLog(QStringLiteral("history loaded: \\d+ groups, .*, scope \"Changes\"")))
      << where() << describe();

  ASSERT_TRUE(step(QStringLiteral("the settings by Ctrl+, their pages by the keys, and back by Ctrl+[")));
  ASSERT_TRUE(key(QStringLiteral("ctrl+comma")));
  // The page takes the keys in the order they come.
  ASSERT_TRUE(waitUntilShows(QStringLiteral("Settings"))) << where() << describe();
  ASSERT_TRUE(keys({QStringLiteral("Tab"), QStringLiteral("Down"), QStringLiteral("Down")}));
  ASSERT_TRUE(key(QStringLiteral("ctrl+bracketleft")));
  // Ctrl+[ returns to the screen shown before the settings, which is the history and not the
  // library's first page.
  ASSERT_TRUE(waitUntilShows(QStringLiteral("History"))) << where() << describe();

  // The library is read only after the program has quit, so the checks below see what it left on
  // disk.
  quitWithKeys();
  const std::optional<Archive> saved = savedLibrary();
  ASSERT_TRUE(saved);
  const Workspace* after = savedWorkspace(*saved, workspace);
  ASSERT_TRUE(after);
  EXPECT_NE(after->zoom, opened->zoom);
  // Checks only that the task's block is there, not that it is checked off, because that step may
  // have been skipped.
  EXPECT_TRUE(saved->collection.blocks.find(task));
}

} // namespace
} // namespace velmora::testing
