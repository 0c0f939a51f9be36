// An action's line in an open day of the history: the kind's title, the day
// a task was planned or moved to in the locale's abbreviated date style
// ("Dec 20, 2026", not "12/20/26"), and the task's title.
#include "Velmora/activity/HistoryEntryText.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(HistoryActionLine, TheDayIsWrittenInTheAbbreviatedDateStyle) {
  struct Case {
    const char* name;
    ActivityKind kind;
    std::optional<TaskDay> day;
    std::optional<QString> task;
    const char* locale;
    const char* line;
  };
  const Case cases[] = {
      {"planned", ActivityKind::planned, TaskDay{2026, 12, 20}, std::nullopt, "en_US", "Planned to Dec 20, 2026"},
      {"rescheduled, with its task", ActivityKind::rescheduled, TaskDay{2027, 1, 3}, QStringLiteral("Buy milk"),
       "en_US", "Rescheduled to Jan 3, 2027 · Buy milk"},
      {"in another language's form", ActivityKind::planned, TaskDay{2026, 12, 20}, std::nullopt, "de_DE",
       "Planned to 20.12.2026"},
      {"no day", ActivityKind::completed, std::nullopt, QStringLiteral("Buy milk"), "en_US", "Completed · Buy milk"},
  };
  for (const Case& c : cases) {
    ActivityEvent event;
    event.kind = c.kind;
    event.scheduledDay = c.day;
    event.taskTitle = c.task;
    EXPECT_EQ(historyActionLine(event, QLocale(QString::fromLatin1(c.locale))), QString::fromUtf8(c.line)) << c.name;
  }
}

} // namespace
} // namespace velmora
