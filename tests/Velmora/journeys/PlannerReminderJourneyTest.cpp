// A reminder's time typed into the task planner, as a person on a desktop
// does it: a to-do halfway down the page planned for tomorrow, its planner
// opened again from the editor's commands, "Remind me" clicked, the fields
// scrolled to their end with the wheel, the time field double-clicked and a
// time typed, Return. The click gives the field the keyboard where it
// stands: the double-click's second click lands on it again (not on
// "Remind me", which would turn the reminder off), the time typed is the
// saved reminder's, and the program lives on and quits with status 0.
#include "JourneyFixture.h"

#include "core/tasks/TaskDay.h"

#include <QTimeZone>

namespace velmora::testing {
namespace {

const QString kTask = QStringLiteral("Mend the sail");

class PlannerReminderJourney : public WindowManagerJourney {
protected:
  // The saved to-do, once the saved library holds one that `holds` accepts.
  std::optional<Block> savedTask(const std::function<bool(const Block&)>& holds) {
    std::optional<Block> found;
    waitForSaved([&](const Archive& saved) {
      for (const Block& block : focusedBlocks(saved))
        if (block.kind == BlockKind::todo && block.text == kTask && block.task && holds(block)) found = block;
      return found.has_value();
    });
    return found;
  }

  // The last place the window's log said the keyboard is.
  QString keyboardAt() {
    const qsizetype at = said().lastIndexOf(QStringLiteral("keyboard at "));
    if (at < 0) return {};
    const qsizetype end = said().indexOf(u'\n', at);
    return said().mid(at + 12, end < 0 ? -1 : end - at - 12);
  }

  // Twelve turns of the wheel where the pointer is, then the screen still.
  bool wheelToTheEnd() {
    for (int turn = 0; turn < 12; ++turn)
      if (!xdotool({QStringLiteral("click"), QStringLiteral("5")})) return false;
    stillScreen();
    return true;
  }

  // The editor's commands, "plan task", Return: the planner shows, with its
  // date field's place said.
  std::optional<QPoint> openThePlanner() {
    listenFromNow();
    if (!key(QStringLiteral("ctrl+shift+p")) || !type(QStringLiteral("plan task")) || !key(QStringLiteral("Return")))
      return std::nullopt;
    return waitForPlace(QStringLiteral("task planner: date field at (\\d+),(\\d+)"));
  }
};

TEST_F(PlannerReminderJourney, ATimeTypedIntoADoubleClickedTimeFieldIsTheReminders) {
  ASSERT_TRUE(step(QStringLiteral("the program opens a new library; a to-do typed halfway down the page")));
  launchProgram(QStringLiteral("velmora.controls.info=true"));
  ASSERT_TRUE(waitForEditorKeyboard()) << where() << describe();
  for (const char* line : {"Ropes", "Charts", "Tides", "Harbour fees", "Crew", "Stores", "Spare canvas"}) {
    ASSERT_TRUE(type(QString::fromLatin1(line)));
    ASSERT_TRUE(key(QStringLiteral("Return")));
  }
  ASSERT_TRUE(type(QStringLiteral("[] ") + kTask));
  ASSERT_TRUE(savedTask([](const Block&) { return true; })) << where() << describe();

  ASSERT_TRUE(step(QStringLiteral("its planner from the editor's commands; \"tomorrow\" typed, Return")));
  const std::optional<QPoint> dateField = openThePlanner();
  ASSERT_TRUE(dateField) << where() << describe();
  ASSERT_TRUE(click(*dateField));
  ASSERT_TRUE(type(QStringLiteral("tomorrow")) && key(QStringLiteral("Return")));
  ASSERT_TRUE(savedTask([](const Block& task) { return task.task->planned.has_value(); })) << where() << describe();

  ASSERT_TRUE(step(QStringLiteral("the planner again; its fields scrolled to \"Remind me\", clicked; the fields "
                                  "scrolled to their end")));
  // Beside its task the planner is as tall as the room there, its fields
  // scrolling: the wheel over them takes them to their end (turns past the
  // end do nothing), where the planner says what shows.
  const std::optional<QPoint> reopened = openThePlanner();
  ASSERT_TRUE(reopened) << where() << describe();
  ASSERT_TRUE(movePointer(*reopened) && wheelToTheEnd());
  const std::optional<QPoint> remindMe = lastPlaceSaid(QStringLiteral("task planner: remind me at (\\d+),(\\d+)"));
  ASSERT_TRUE(remindMe) << where() << describe();
  listenFromNow();
  ASSERT_TRUE(click(*remindMe));
  ASSERT_TRUE(waitForLog(QStringLiteral("keyboard at velmora::DatePickerCheckbox \"task-planner-reminder\".*")))
      << where() << ": keyboard at " << keyboardAt().toStdString();
  ASSERT_TRUE(wheelToTheEnd());
  const std::optional<QPoint> timeField = lastPlaceSaid(QStringLiteral("task planner: time field at (\\d+),(\\d+)"));
  ASSERT_TRUE(timeField) << where() << describe();

  ASSERT_TRUE(step(QStringLiteral("the time field double-clicked; \"09:00\" typed over its time, Return")));
  listenFromNow();
  ASSERT_TRUE(xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(timeField->x()),
                       QString::number(timeField->y()), QStringLiteral("click"), QStringLiteral("--repeat"),
                       QStringLiteral("2"), QStringLiteral("--delay"), QStringLiteral("120"), QStringLiteral("1")}));
  // The first click gives the field the keyboard; the second leaves it there.
  ASSERT_TRUE(waitForLog(QStringLiteral("keyboard at QLineEdit \"task-planner-time-field\".*")))
      << where() << ": keyboard at " << keyboardAt().toStdString();
  stillScreen();
  ASSERT_TRUE(keyboardAt().startsWith(QStringLiteral("QLineEdit \"task-planner-time-field\"")))
      << where() << ": the second click moved the keyboard to " << keyboardAt().toStdString();
  ASSERT_TRUE(key(QStringLiteral("ctrl+a")) && type(QStringLiteral("09:00")) && key(QStringLiteral("Return")));
  const std::optional<Block> reminded = savedTask([](const Block& task) { return task.task->reminder.has_value(); });
  ASSERT_TRUE(reminded) << where() << describe();
  const DateMention& reminder = *reminded->task->reminder;
  const QTimeZone zone =
      reminder.timeZoneID.isEmpty() ? QTimeZone::systemTimeZone() : QTimeZone(reminder.timeZoneID.toUtf8());
  const QDateTime at = reminder.date.toDateTime().toTimeZone(zone);
  EXPECT_EQ(at.time(), QTime(9, 0)) << where() << ": the reminder is at " << at.toString(Qt::ISODate).toStdString();
  const TaskDay planned = *reminded->task->planned;
  EXPECT_EQ(TaskDay::containing(reminder.date, zone), planned) << where() << ": on the planned day";
  EXPECT_TRUE(running()) << describe();

  quitWithKeys();
}

} // namespace
} // namespace velmora::testing
