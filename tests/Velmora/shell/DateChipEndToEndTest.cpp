// A date chip in the real program, driven with the X pointer and keyboard:
// a click on today's chip opens the date-and-reminder panel; Down, Right and
// Return pick the next day in its calendar, Tab and Space turn "Remind me"
// on, Return applies. The library then holds the chip, same id, a day later
// with its reminder, and it is still there after a restart.
//
// VELMORA_KEEP_DATE_SCREENSHOTS=<folder> keeps what the screen showed.
#include "EndToEndFixture.h"

#include "core/dates/WallTime.h"
#include "core/model/ContentReplacement.h"

#include <QThread>
#include <QTimeZone>

namespace velmora {
namespace {

using testing::EndToEnd;

// The chip: the one cluster of the accent blue its label and symbol are
// drawn in (nothing else on the page is that colour).
std::optional<QPoint> accentCluster(const QImage& screen) {
  QRect found;
  for (int y = 0; y < screen.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(screen.constScanLine(y));
    for (int x = 0; x < screen.width(); ++x)
      if (std::abs(qRed(line[x]) - 0) < 40 && std::abs(qGreen(line[x]) - 122) < 40 && qBlue(line[x]) > 215)
        found |= QRect(x, y, 1, 1);
  }
  if (found.isEmpty() || found.width() > 300 || found.height() > 30) return std::nullopt;
  return found.center();
}

class DateChipEndToEnd : public EndToEnd {
protected:
  DateMention chip;

  void writeTodaysChip() {
    SystemClock clock;
    const QString zone = QString::fromUtf8(QTimeZone::systemTimeZoneId());
    const DateCalendar calendar{zone, QLocale()};
    chip = DateMention{QStringLiteral("chip-e2e"), *WallTime::onDay(clock.now(), 9, 0, calendar), false, zone};
    TextMark mark{.start = 5, .length = 1};
    mark.dateMention = chip;
    writeFocusedThought({Block::make("A", BlockKind::paragraph,
                                     QStringLiteral("Call ") + DateMention::character() + " about the plan", {mark})});
  }

  std::optional<DateMention> storedChip() {
    std::vector<Block> blocks;
    readFocusedBlocks(blocks);
    for (const Block& block : blocks)
      for (const TextMark& mark : block.marks)
        if (mark.dateMention) return mark.dateMention;
    return std::nullopt;
  }

  void keep(const char* name) {
    const QByteArray folder = qgetenv("VELMORA_KEEP_DATE_SCREENSHOTS");
    if (!folder.isEmpty()) stillScreen().save(QString::fromLocal8Bit(folder) + u'/' + QLatin1String(name));
  }
};

TEST_F(DateChipEndToEnd, PickingTheNextDayWithAReminderIsSavedAndSurvivesARestart) {
  writeTodaysChip();
  launch(QStringLiteral("velmora.dates.info=true"));
  ASSERT_TRUE(waitForSaying(QStringLiteral("editor took the keyboard"))) << describe();
  const std::optional<QPoint> at = waitForSight(accentCluster);
  ASSERT_TRUE(at) << "no chip on the screen";
  keep("chip.png");
  ASSERT_TRUE(xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(at->x()),
                       QString::number(at->y()), QStringLiteral("click"), QStringLiteral("1")}));
  ASSERT_TRUE(waitForSaying(QStringLiteral("date panel shown"))) << describe();
  keep("panel.png");
  // The panel takes the keys in the order they come; Ctrl+Q after them
  // saves what they chose.
  for (const char* name : {"Down", "Right", "Return", "Tab", "space"}) ASSERT_TRUE(key(QString::fromLatin1(name)));
  keep("panel-reminder.png");
  ASSERT_TRUE(key(QStringLiteral("Return")));
  keep("chip-after.png");

  // The program holds the library while it runs: read it after quitting.
  quit();
  const DateCalendar calendar{chip.timeZoneID, QLocale()};
  const std::optional<DateMention> written = storedChip();
  ASSERT_TRUE(written);
  EXPECT_EQ(written->id, chip.id);
  EXPECT_TRUE(written->reminder);
  EXPECT_EQ(written->date, WallTime::addingDays(chip.date, 1, calendar));

  launch();
  ASSERT_TRUE(waitForSaying(QStringLiteral("editor took the keyboard"))) << describe();
  EXPECT_TRUE(waitForSight(accentCluster)) << "the chip is not shown after the restart";
  keep("chip-restarted.png");
  quit();
  EXPECT_EQ(storedChip(), written);
}

} // namespace
} // namespace velmora
