// The history page in the real program on an X display: a library with two
// weeks of recorded activity opens on the history (as a run that left it
// there does), the rail shows after the first load, Ctrl+F takes the search
// and typing narrows the days to one thought's.
#include "EndToEndFixture.h"

#include "Velmora/store/Preferences.h"
#include "core/activity/ActivityLedgerUpkeep.h"

namespace velmora::testing {
namespace {

class HistoryEndToEnd : public EndToEnd {
protected:
  // The window's place and size on the screen.
  std::optional<QRect> windowFrame() {
    const std::optional<QByteArray> geometry = display.run(
        QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                                    QStringLiteral("^Velmora$"), QStringLiteral("getwindowgeometry")});
    if (!geometry) return std::nullopt;
    const QRegularExpressionMatch found =
        QRegularExpression(QStringLiteral("Position: (\\d+),(\\d+).*Geometry: (\\d+)x(\\d+)"),
                           QRegularExpression::DotMatchesEverythingOption)
            .match(QString::fromUtf8(*geometry));
    if (!found.hasMatch()) return std::nullopt;
    return QRect(found.captured(1).toInt(), found.captured(2).toInt(), found.captured(3).toInt(),
                 found.captured(4).toInt());
  }

  // Two thoughts, "Garden plans" opened on each of the last 14 days and
  // "Reading list" edited on every other day; the window left on the history.
  void writeHistoryLibrary() {
    LibraryDisk disk;
    SystemClock clock;
    LibraryOpening opening = LibraryOpening::read(libraryFolder(), disk, clock);
    Collection& library = opening.archive.collection;
    const Timestamp now = clock.now();
    Block garden = newEmptyParagraph();
    garden.text = QStringLiteral("Beans by the fence");
    const ContentRef plans = addThought(library, QStringLiteral("Garden plans"), {garden}, now);
    Block books = newEmptyParagraph();
    books.text = QStringLiteral("Middlemarch");
    const ContentRef reading = addThought(library, QStringLiteral("Reading list"), {books}, now);
    const DayCalendar calendar(QTimeZone::systemTimeZone());
    ActivityLedger ledger = newActivityLedger(now.adding(-30 * 86400.0), true);
    for (int day = 13; day >= 0; --day) {
      const Timestamp at = now.adding(-day * 86400.0 - 60);
      appendActivity(ledger, ActivityEvent::make(QStringLiteral("op-g%1").arg(day), ledger.policy.generation,
                                                 QStringLiteral("E2E"), ActivityTarget::thought(plans.rawID),
                                                 ActivityKind::opened, u"Garden plans", at, calendar));
      if (day % 2 == 0)
        appendActivity(ledger, ActivityEvent::make(QStringLiteral("op-r%1").arg(day), ledger.policy.generation,
                                                   QStringLiteral("E2E"), ActivityTarget::thought(reading.rawID),
                                                   ActivityKind::edited, u"Reading list", at.adding(30), calendar));
    }
    opening.archive.activity = ledger;
    opening.archive.session.focused.reset();
    ASSERT_TRUE(disk.write(opening.archive, opening.file).has_value());

    Preferences preferences(home.filePath(QStringLiteral("config/Velmora/Velmora.conf")));
    preferences.setValue(QStringLiteral("browserVisible"), true);
    preferences.setValue(QStringLiteral("browserDestination"), QStringLiteral("history"));
    preferences.flushAndWait();
  }
};

TEST_F(HistoryEndToEnd, OpensOnTheRailAndSearchNarrowsItToOneThought) {
  writeHistoryLibrary();
  launch(QStringLiteral("velmora.history.info=true"));
  ASSERT_TRUE(waitForSaying(QStringLiteral("history loaded: 21 groups, query \"\", rail shown"))) << describe();
  keepScreenshot("VELMORA_HISTORY_SCREENSHOT");

  ASSERT_TRUE(key(QStringLiteral("ctrl+f")));
  ASSERT_TRUE(type(QStringLiteral("Reading")));
  ASSERT_TRUE(waitForSaying(QStringLiteral("history loaded: 7 groups, query \"Reading\", rail shown"))) << describe();
  keepScreenshot("VELMORA_HISTORY_SEARCH_SCREENSHOT");

  // Escape empties the search; then today's "View day" (the newest column's
  // footer, at the rail's right end) opens the whole day.
  ASSERT_TRUE(key(QStringLiteral("Escape")));
  ASSERT_TRUE(waitForSaying(QStringLiteral("history loaded: 21 groups, query \"\", rail shown"))) << describe();
  const std::optional<QRect> window = windowFrame();
  ASSERT_TRUE(window);
  ASSERT_TRUE(xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(window->right() - 270),
                       QString::number(window->bottom() - 78), QStringLiteral("click"), QStringLiteral("1")}));
  ASSERT_TRUE(waitForSaying(QStringLiteral("history day shown: 2 groups"))) << describe();
  keepScreenshot("VELMORA_HISTORY_DAY_SCREENSHOT");
  quit();
}

} // namespace
} // namespace velmora::testing
