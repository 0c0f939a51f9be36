// A journey through the program's pop-ups, on an X display of the test's
// own, with the tasks screen, its composer, quick editor and move picker
// installed as the program installs them. The child says where things are
// and which pop-ups show, and whether each lies inside the window; the
// parent drives it with X keys and clicks, as a user does:
//
// - in the writing, " @", Down, Down, Return: "Pick a date…" opens the date
//   panel, which takes the keyboard; "remind tomorrow" typed there and
//   Return write a reminder chip (nothing typed lands in the text);
// - the sidebar's Tasks, then All: the row's plan button opens the planner,
//   "Tomorrow" and "Apply" plan the task;
// - the row's menu, "Move to thought…": the picker opens beside the row
//   with the keyboard in its field; "Garden" and Return move the task.
//
// Every pop-up lies inside the window and the program shows no other window
// meanwhile. After quitting, the library holds the chip, the plan and the
// move. Skipped where Xvfb or the X tools are not installed.
// VELMORA_TEST_SHOTS names a folder to keep screenshots in.
#include "tests/Velmora/shell/ProgramChild.h"
#include "tests/Velmora/shell/ShellTestSupport.h"
#include "tests/Velmora/taskprogram/ReportingChild.h"

#include "Velmora/controls/ControlButton.h"
#include "Velmora/controls/look/PopupPlacement.h"
#include "Velmora/dates/DateMentionPickerView.h"
#include "Velmora/editor/BlockTextView.h"
#include "Velmora/links/views/MentionPickerView.h"
#include "Velmora/shell/MainWindow.h"
#include "Velmora/shell/ProgramEntry.h"
#include "Velmora/shell/ShellApplication.h"
#include "Velmora/store/AppStore.h"
#include "Velmora/tasks/planner/TaskPlannerForm.h"
#include "Velmora/tasks/views/TaskRowButtons.h"
#include "Velmora/tasks/views/TaskTable.h"
#include "Velmora/tasks/views/TaskTableCell.h"
#include "Velmora/tasks/views/TasksScreen.h"
#include "Velmora/tasks/views/compose/QuickTaskEditor.h"
#include "Velmora/tasks/views/compose/TaskMovePicker.h"

#include "core/dates/WallTime.h"
#include "core/model/ContentReplacement.h"
#include "core/storage/LibraryDisk.h"
#include "core/tasks/TaskCalendar.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace velmora {
namespace popup_journey {

constexpr auto kJourneyChild = "VELMORA_POPUP_JOURNEY_CHILD";
const QString kTaskText = QStringLiteral("Buy bulbs");

QString globalCentre(const QWidget* widget, QRect part = {}) {
  const QPoint at = widget->mapToGlobal((part.isNull() ? widget->rect() : part).center());
  return QStringLiteral("%1 %2").arg(at.x()).arg(at.y());
}

// ---- the child ----

// "popup NAME inside" for each pop-up shown, "outside" with its frame when
// any part of it is not inside the window's content (below the menu bar,
// clear of the edges).
void describePopups(QWidget* window, QStringList& lines) {
  const auto report = [&](const char* name, QWidget* popup) {
    if (!popup || !popup->isVisible()) return;
    const QRect frame(popup->mapTo(window, QPoint(0, 0)), popup->size());
    const bool inside =
        !popup->isWindow() && popup->window() == window && PopupPlacement::bounds(*window).contains(frame);
    lines << QStringLiteral("popup %1 %2")
                 .arg(QLatin1String(name), inside ? QStringLiteral("inside")
                                                  : QStringLiteral("outside %1,%2 %3x%4")
                                                        .arg(frame.x())
                                                        .arg(frame.y())
                                                        .arg(frame.width())
                                                        .arg(frame.height()));
  };
  for (QWidget* widget : QApplication::allWidgets()) {
    if (auto* mention = qobject_cast<MentionPickerView*>(widget)) report("mention-picker", mention);
    if (auto* panel = qobject_cast<DateMentionPickerView*>(widget)) report("date-panel", panel);
    if (auto* planner = qobject_cast<TaskPlannerForm*>(widget)) {
      report("planner", planner);
      if (planner->isVisible())
        lines << QStringLiteral("planner tomorrow %1 apply %2")
                     .arg(globalCentre(planner->quickChoice(1)), globalCentre(planner->applyButton()));
    }
    if (auto* move = qobject_cast<TaskMovePicker*>(widget)) {
      report("move-picker", move);
      if (move->isVisible() && !move->matches().empty())
        lines << QStringLiteral("move first ") + move->matches().front().title;
    }
    if (auto* sheet = qobject_cast<QuickTaskEditor*>(widget)) report("quick-task", sheet);
  }
}

QString focusName() {
  QWidget* focus = QApplication::focusWidget();
  for (QWidget* widget = focus; widget; widget = widget->parentWidget()) {
    if (qobject_cast<DateMentionPickerView*>(widget)) return QStringLiteral("date-panel");
    if (qobject_cast<TaskMovePicker*>(widget)) return QStringLiteral("move-picker");
    if (qobject_cast<BlockTextView*>(widget)) return QStringLiteral("editor");
  }
  return focus ? QString::fromLatin1(focus->metaObject()->className()) : QStringLiteral("none");
}

QStringList describe(ShellApplication& shell) {
  QStringList lines;
  MainWindow* window = shell.window();
  if (!window || !shell.store()) return lines;
  lines << QStringLiteral("focus ") + focusName();
  // The end of the writing's first line, where the caret goes.
  if (auto* text = window->findChild<BlockTextView*>(); text && text->isVisible()) {
    QTextCursor end(text->document()->firstBlock());
    end.movePosition(QTextCursor::EndOfBlock);
    lines << QStringLiteral("editor ") + globalCentre(text->viewport(), text->cursorRect(end));
  }
  if (auto* row = window->findChild<QAbstractButton*>(QStringLiteral("sidebar-tasks")); row && row->isVisible())
    lines << QStringLiteral("sidebar ") + globalCentre(row);
  if (auto* screen = window->findChild<TasksScreen*>(); screen && screen->isVisible()) {
    if (auto* all = screen->findChild<QWidget*>(QStringLiteral("page-tab-All")))
      lines << QStringLiteral("tab All ") + globalCentre(all);
    if (TaskTable* table = screen->table())
      for (int row = 0; row < table->rowCount(); ++row) {
        TaskTableCell* cell = table->viewForRow(row);
        if (!cell || !cell->item() || cell->item()->block.text != kTaskText) continue;
        const std::optional<TaskDay>& planned =
            cell->item()->block.task ? cell->item()->block.task->planned : std::nullopt;
        lines << QStringLiteral("row %1 planned %2 plan %3 title %4")
                     .arg(cell->item()->id(),
                          planned ? QStringLiteral("%1-%2-%3").arg(planned->year).arg(planned->month).arg(planned->day)
                                  : QStringLiteral("none"),
                          globalCentre(cell->calendar()), globalCentre(cell->titleButton()));
      }
  }
  if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget()))
    for (QAction* action : menu->actions())
      if (action->text() == QStringLiteral("Move to thought…"))
        lines << QStringLiteral("menu move ") + globalCentre(menu, menu->actionGeometry(action));
  describePopups(window, lines);
  if (const std::optional<QString>& notice = shell.store()->interface().notice)
    lines << QStringLiteral("notice ") + *notice;
  return lines;
}

TEST(PopupJourneyChild, Runs) {
  if (qEnvironmentVariable(kJourneyChild).isEmpty()) GTEST_SKIP() << "run by the test below";
  testing::runReportingChild(describe, 100);
}

// ---- the parent ----

class PopupJourney : public testing::ProgramChildTest {
protected:
  QString errands;
  QString garden;

  void SetUp() override {
    prepareProgramHome();
    if (IsSkipped() || HasFatalFailure()) return;
    Archive archive;
    Block task = Block::make(QStringLiteral("T"), BlockKind::todo, kTaskText);
    task.task = TaskPlanning::make(false, Timestamp{1});
    errands =
        addThought(archive.collection, QStringLiteral("Errands"),
                   {Block::make(QStringLiteral("P"), BlockKind::paragraph, QStringLiteral("Call the nursery")), task},
                   Timestamp{1})
            .rawID;
    garden = addThought(archive.collection, QStringLiteral("Garden"),
                        {Block::make(QStringLiteral("G"), BlockKind::paragraph, QStringLiteral("Roses"))}, Timestamp{1})
                 .rawID;
    archive.session.focused = ContentRef::thought(errands);
    writeProgramLibrary(archive);
  }

  bool pointer(const QRegularExpressionMatch& match, int first, const char* button = "1") {
    return xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), match.captured(first),
                    match.captured(first + 1), QStringLiteral("click"), QString::fromLatin1(button)});
  }
  bool keys(const QStringList& names) {
    for (const QString& name : names)
      if (!xdotool({QStringLiteral("key"), name})) return false;
    return true;
  }
  bool type(const QString& text) {
    return xdotool(
        {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), QStringLiteral("--"), text});
  }
  // The program's windows that X shows now.
  int shownWindows() {
    const std::optional<QByteArray> found =
        display.run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                QStringLiteral("--pid"), QString::number(program->processId())});
    return found ? static_cast<int>(QString::fromUtf8(*found).split(u'\n', Qt::SkipEmptyParts).size()) : 0;
  }
  // The pop-up shows inside the window, and no other window is shown.
  void expectInside(const char* popup) {
    ASSERT_TRUE(waitForLine(QStringLiteral("popup %1 inside").arg(QLatin1String(popup)))) << describe();
    EXPECT_FALSE(said().contains(QStringLiteral("outside"))) << describe();
    EXPECT_EQ(shownWindows(), 1) << popup;
    shot(QStringLiteral("%1.png").arg(QLatin1String(popup)));
  }
  void shot(const QString& name) {
    const QString folder = qEnvironmentVariable("VELMORA_TEST_SHOTS");
    if (!folder.isEmpty()) display.screenshot().save(QDir(folder).filePath(name));
  }
};

TEST_F(PopupJourney, AReminderChipAPlanAndAMoveWithEveryPopUpInsideTheWindow) {
  launchChild(kJourneyChild, QStringLiteral("1"), QStringLiteral("PopupJourneyChild.Runs"));

  // A reminder chip from "@", through the date panel opened by keys.
  const auto editor = waitForLine(QStringLiteral("editor (\\d+) (\\d+)"));
  ASSERT_TRUE(editor) << describe();
  ASSERT_TRUE(pointer(*editor, 1));
  ASSERT_TRUE(keys({QStringLiteral("End")}));
  ASSERT_TRUE(type(QStringLiteral(" @")));
  expectInside("mention-picker");
  ASSERT_TRUE(keys({QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Return")}));
  ASSERT_TRUE(waitForLine(QStringLiteral("focus date-panel"))) << describe();
  expectInside("date-panel");
  ASSERT_TRUE(type(QStringLiteral("remind tomorrow")));
  ASSERT_TRUE(keys({QStringLiteral("Return")}));
  ASSERT_TRUE(waitForLine(QStringLiteral("focus editor"))) << describe();

  // Planned for tomorrow from the tasks screen.
  const auto sidebar = waitForLine(QStringLiteral("sidebar (\\d+) (\\d+)"));
  ASSERT_TRUE(sidebar) << describe();
  ASSERT_TRUE(pointer(*sidebar, 1));
  const auto all = waitForLine(QStringLiteral("tab All (\\d+) (\\d+)"));
  ASSERT_TRUE(all) << describe();
  ASSERT_TRUE(pointer(*all, 1));
  const auto row = waitForLine(QStringLiteral("row (\\S+) planned none plan (\\d+) (\\d+) title (\\d+) (\\d+)"));
  ASSERT_TRUE(row) << describe();
  ASSERT_TRUE(pointer(*row, 2));
  expectInside("planner");
  const auto planner = waitForLine(QStringLiteral("planner tomorrow (\\d+) (\\d+) apply (\\d+) (\\d+)"));
  ASSERT_TRUE(planner) << describe();
  ASSERT_TRUE(pointer(*planner, 1));
  ASSERT_TRUE(pointer(*planner, 3));
  const auto planned =
      waitForLine(QStringLiteral("row \\S+ planned (\\d+-\\d+-\\d+) plan (\\d+) (\\d+) title (\\d+) (\\d+)"));
  ASSERT_TRUE(planned) << describe();

  // Moved to "Garden" through the picker beside the row.
  ASSERT_TRUE(pointer(*planned, 4, "3"));
  const auto move = waitForLine(QStringLiteral("menu move (\\d+) (\\d+)"));
  ASSERT_TRUE(move) << describe();
  ASSERT_TRUE(pointer(*move, 1));
  ASSERT_TRUE(waitForLine(QStringLiteral("focus move-picker"))) << describe();
  expectInside("move-picker");
  ASSERT_TRUE(type(QStringLiteral("Garden")));
  ASSERT_TRUE(waitForLine(QStringLiteral("move first Garden"))) << describe();
  ASSERT_TRUE(keys({QStringLiteral("Return")}));
  ASSERT_TRUE(waitForLine(QStringLiteral("notice Moved to \u201CGarden\u201D."))) << describe();
  shot(QStringLiteral("moved.png"));
  EXPECT_FALSE(said().contains(QStringLiteral("outside"))) << describe();

  quit();

  LibraryDisk reader;
  const auto stored = reader.read(libraryFile());
  ASSERT_TRUE(stored.has_value()) << stored.error().message.toStdString();
  const Collection& library = stored->collection;
  const DateEnvironment dates{nullptr, QString::fromUtf8(QTimeZone::systemTimeZoneId()), QLocale()};
  SystemClock clock;
  const TaskDay tomorrow = addingDays(taskDay(clock.now(), dates.currentCalendar()), 1);

  // The chip: tomorrow, a reminder, at a time of day; the words typed in
  // the panel are not in the text.
  const Block& paragraph = *library.blocks.find(QStringLiteral("P"));
  EXPECT_EQ(paragraph.text, QStringLiteral("Call the nursery ") + DateMention::character());
  ASSERT_EQ(paragraph.marks.size(), 1u);
  ASSERT_TRUE(paragraph.marks[0].dateMention);
  const DateMention& chip = *paragraph.marks[0].dateMention;
  EXPECT_TRUE(chip.reminder);
  EXPECT_EQ(taskDay(chip.date, dates.calendar(chip.timeZoneID)), tomorrow);

  // The task: planned for tomorrow, now at the end of "Garden".
  const Block& task = *library.blocks.find(QStringLiteral("T"));
  ASSERT_TRUE(task.task);
  EXPECT_EQ(task.task->planned, tomorrow);
  EXPECT_EQ(library.thoughts.find(garden)->blocks.back(), QStringLiteral("T"));
  const std::vector<QString>& left = library.thoughts.find(errands)->blocks;
  EXPECT_EQ(std::ranges::find(left, QStringLiteral("T")), left.end());
}

} // namespace popup_journey
} // namespace velmora
