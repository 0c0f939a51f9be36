// The real program's tasks screen on a generated library: an X display of
// the test's own, the program in a child process (this test binary through
// the program's own entry, with the tasks screen installed as the program
// installs it). The child says where the controls the parent needs are and
// which rows each page shows; the parent clicks as a user does: the
// sidebar's Tasks row shows the screen with rows, a check box completes its
// task, which stays listed, checked, until the list is left, and is then on
// Completed.
//
// Skipped where Xvfb or the X tools are not installed.
#include "tests/Velmora/shell/ProgramChild.h"
#include "tests/Velmora/shell/ShellTestSupport.h"
#include "tests/Velmora/taskprogram/ReportingChild.h"

#include "Velmora/controls/PageChrome.h"
#include "Velmora/controls/look/EditorControlButton.h"
#include "Velmora/shell/MainWindow.h"
#include "Velmora/shell/ProgramEntry.h"
#include "Velmora/shell/ShellApplication.h"
#include "Velmora/store/AppStore.h"
#include "Velmora/tasks/TaskListSession.h"
#include "Velmora/tasks/views/TaskTable.h"
#include "Velmora/tasks/views/TasksScreen.h"
#include "bench/support/LibraryGenerator.h"

#include "core/storage/LibraryDisk.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace velmora {
namespace {

constexpr auto kTaskChild = "VELMORA_TASK_PROGRAM_CHILD";

QString centreOf(const QWidget* widget) {
  const QPoint at = widget->mapToGlobal(widget->rect().center());
  return QStringLiteral("%1 %2").arg(at.x()).arg(at.y());
}

// ---- the child ----
//
// Says "sidebar X Y" once the window shows, then, whenever what it shows
// changes: "tab NAME X Y" for the screen's tabs, "page NAME ROWS" with the
// ids of the rows shown (a checked one marked "+"), then "check ID X Y" for
// the first open task's box.
QStringList describeTasks(ShellApplication& shell) {
  QStringList lines;
  if (!shell.window()) return lines;
  if (auto* row = shell.window()->findChild<QAbstractButton*>(QStringLiteral("sidebar-tasks")); row && row->isVisible())
    lines << QStringLiteral("sidebar ") + centreOf(row);
  auto* screen = shell.window()->findChild<TasksScreen*>();
  if (!screen || !screen->isVisible()) return lines;
  for (const char* tab : {"All", "Completed"})
    if (auto* button = screen->findChild<QWidget*>(QStringLiteral("page-tab-") + QLatin1String(tab)))
      lines << QStringLiteral("tab %1 %2").arg(QLatin1String(tab), centreOf(button));
  auto* list = dynamic_cast<TaskListSession*>(&shell.store()->taskSession());
  const QString page = screen->tabs() ? QStringList{QStringLiteral("Today"), QStringLiteral("All"),
                                                    QStringLiteral("Completed")}[screen->tabs()->selection()]
                                      : QString();
  QStringList ids;
  TaskTable* table = screen->table();
  if (table)
    for (const TaskRecord& item : table->items())
      ids << item.id() + (item.block.checked ? QStringLiteral("+") : QString());
  if (list) lines << QStringLiteral("page %1 %2").arg(page, ids.join(QLatin1Char(',')));
  if (table) {
    for (int row = 0; row < table->rowCount(); ++row) {
      TaskTableCell* cell = table->viewForRow(row);
      if (!cell || !cell->item() || cell->item()->block.checked || cell->item()->isContext) continue;
      lines << QStringLiteral("check %1 %2").arg(cell->item()->id(), centreOf(cell->check()));
      break;
    }
  }
  return lines;
}

TEST(TaskProgramChild, Runs) {
  if (qEnvironmentVariable(kTaskChild).isEmpty()) GTEST_SKIP() << "run by the test below";
  testing::runReportingChild(describeTasks, 150);
}

// ---- the parent ----

class TaskProgram : public testing::ProgramChildTest {
protected:
  void SetUp() override {
    prepareProgramHome();
    if (IsSkipped() || HasFatalFailure()) return;
    writeLibrary();
  }

  // A generated library, smaller than the benchmarks' so the test stays
  // quick, with every tenth paragraph made a to-do.
  void writeLibrary() {
    LibraryShape shape;
    shape.thoughts = 400;
    shape.blocks = 4000;
    shape.workspaces = 4;
    Archive archive;
    archive.collection = generateLibrary(shape);
    std::vector<Block> raised;
    int paragraphs = 0;
    archive.collection.blocks.forEach([&](const QString&, const Block& block) {
      if (block.kind != BlockKind::paragraph || block.text.trimmed().isEmpty() || paragraphs++ % 10 != 0) return;
      Block task = block;
      task.kind = BlockKind::todo;
      task.task = TaskPlanning::make(false, Timestamp{1});
      raised.push_back(std::move(task));
    });
    for (Block& block : raised) archive.collection.blocks.set(block.id, std::move(block));
    writeProgramLibrary(archive);
  }

  void launch() { launchChild(kTaskChild, QStringLiteral("1"), QStringLiteral("TaskProgramChild.Runs")); }

  bool click(int x, int y) {
    return display
        .run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(x),
                                         QString::number(y), QStringLiteral("click"), QStringLiteral("1")})
        .has_value();
  }

  bool clickAt(const QRegularExpressionMatch& match, int first) {
    return click(match.captured(first).toInt(), match.captured(first + 1).toInt());
  }

  // Saved only when asked (VELMORA_TEST_SHOTS names a folder).
  void screenshot(const QString& name) {
    const QString folder = qEnvironmentVariable("VELMORA_TEST_SHOTS");
    if (!folder.isEmpty()) display.screenshot().save(QDir(folder).filePath(name));
  }
};

TEST_F(TaskProgram, TheSidebarShowsTheTasksAndACheckedOneMovesToCompleted) {
  launch();
  const auto sidebar = waitForLine(QStringLiteral("sidebar (\\d+) (\\d+)"));
  ASSERT_TRUE(sidebar) << describe();
  ASSERT_TRUE(clickAt(*sidebar, 1));

  // The All tab lists every task of the library.
  const auto all = waitForLine(QStringLiteral("tab All (\\d+) (\\d+)"));
  ASSERT_TRUE(all) << describe();
  ASSERT_TRUE(clickAt(*all, 1));
  const auto rows = waitForLine(QStringLiteral("page All ([^ ]+)"));
  ASSERT_TRUE(rows) << describe();
  EXPECT_GT(rows->captured(1).split(QLatin1Char(',')).size(), 10);
  const auto box = waitForLine(QStringLiteral("check ([^ ]+) (\\d+) (\\d+)"));
  ASSERT_TRUE(box) << describe();
  const QString task = box->captured(1);
  screenshot(QStringLiteral("tasks-all.png"));
  ASSERT_TRUE(clickAt(*box, 2));

  // Checked, it stays on All until the list is left.
  ASSERT_TRUE(waitForLine(QStringLiteral("page All .*") + QRegularExpression::escape(task) + QStringLiteral("\\+.*")))
      << describe();
  screenshot(QStringLiteral("tasks-checked.png"));
  const std::optional<QRegularExpressionMatch> tab = program->lastLine(QStringLiteral("tab Completed (\\d+) (\\d+)"));
  ASSERT_TRUE(tab) << describe();
  ASSERT_TRUE(clickAt(*tab, 1));
  ASSERT_TRUE(waitForLine(QStringLiteral("page Completed (.*,)?") + QRegularExpression::escape(task) +
                          QStringLiteral("\\+(,.*)?")))
      << describe();
  screenshot(QStringLiteral("tasks-completed.png"));
}

} // namespace
} // namespace velmora
