// The history screen on the generated 10k-thought / 100k-block library with
// a generated year of about 100,000 events (a few thousand in a smoke run):
// the rail's slots and layout over the year's 366 days, one scroll sample,
// the GUI thread's part of a load (capturing the inputs, applying the
// groups, indexing them by day), switching to another day (the step and the
// rail laid out again with its columns made, offscreen), and opening a day
// whose group holds thousands of events (rows made are counted).
#include "Velmora/activity/ActivitySession.h"
#include "Velmora/activity/HistoryDayColumn.h"
#include "Velmora/activity/HistoryFullDay.h"
#include "Velmora/activity/HistoryRail.h"
#include "Velmora/activity/HistoryRailDays.h"
#include "Velmora/library/LocalSearchIndex.h"

#include "bench/support/BenchLibrary.h"

#include "core/activity/ActivityLedgerUpkeep.h"
#include "core/activity/ActivityTimeline.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>

using namespace velmora;

namespace {

// 2025-06-01 12:00 UTC: "now" for every benchmark; the year runs up to it.
const Timestamp kHistoryNow = Timestamp::fromUnixSeconds(1748779200);

QApplication& historyBenchApplication() {
  static int argc = 1;
  static char name[] = "bench_HistoryBrowserBench";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QApplication(argc, argv);
  }();
  return *app;
}

struct HistoryYear {
  ActivityLedger ledger;
  QList<ActivityGroup> groups;
};

// About 275 events a day over a dozen thoughts a day.
const HistoryYear& historyYear() {
  static const HistoryYear year = [] {
    const Collection& library = benchLibrary();
    std::vector<QString> thoughts;
    library.thoughts.forEach([&](const QString& id, const Thought&) { thoughts.push_back(id); });
    std::ranges::sort(thoughts);
    const int count = std::getenv("VELMORA_BENCH_SMOKE") ? 5000 : 100000;
    const DayCalendar calendar(QTimeZone::utc());
    HistoryYear made{newActivityLedger(kHistoryNow.adding(-366 * 86400.0), true), {}};
    for (int i = 0; i < count; ++i) {
      const Timestamp at = kHistoryNow.adding(-364 * 86400.0 * double(count - i) / count);
      const int day = int(i * 364LL / count);
      const QString& thought = thoughts[std::size_t(day * 12 + i % 12) % thoughts.size()];
      appendActivity(made.ledger, ActivityEvent::make(QString::number(i), made.ledger.policy.generation,
                                                      QStringLiteral("BENCH-DEVICE"), ActivityTarget::thought(thought),
                                                      i % 5 == 0 ? ActivityKind::opened : ActivityKind::edited,
                                                      u"A thought", at, calendar));
    }
    for (ActivityGroup& group : activityGroups(made.ledger, library, calendar, {}, ActivityScope::all, {}))
      made.groups.push_back(std::move(group));
    return made;
  }();
  return year;
}

struct HistoryBenchSession {
  ManualClock clock{kHistoryNow};
  FixedZone zone{QTimeZone::utc()};
  LocalSearchIndex search;
  ActivitySession session{clock, zone, search};

  explicit HistoryBenchSession(const QList<ActivityGroup>& groups) {
    session.write([&](ActivitySnapshot& s) {
      s.groups = groups;
      s.groupsVersion = QUuid::createUuid();
      s.loaded = true;
    });
  }

  std::vector<HistoryRailSlot> slots(const ActivityPolicy& policy) {
    const DayCalendar calendar = session.calendar();
    const ActivitySnapshot& state = session.state();
    std::optional<Timestamp> earliest;
    for (const ActivityGroup& group : state.groups)
      if (!earliest || group.day < *earliest) earliest = group.day;
    const std::vector<Timestamp> days = historyDays(calendar, kHistoryNow, state.anchor, earliest);
    return historyRailSlots(
        calendar, days, state.anchor, [&](Timestamp day) { return session.hasEntries(day); },
        [&](Timestamp day) {
          return historyEmptyLabel(calendar, day, {kHistoryNow, &policy, session.query(), session.scope()});
        });
  }
};

void BM_HistoryRailSlotsAndLayoutOfTheYear(benchmark::State& state) {
  HistoryBenchSession bench(historyYear().groups);
  bench.session.entries(kHistoryNow);
  std::size_t slots = 0;
  for (auto _ : state) {
    const HistoryRailLayout layout(bench.slots(historyYear().ledger.policy));
    slots = layout.slots.size();
    benchmark::DoNotOptimize(layout);
  }
  state.counters["slots"] = double(slots);
  state.counters["groups"] = double(historyYear().groups.size());
}
BENCHMARK(BM_HistoryRailSlotsAndLayoutOfTheYear)->Unit(benchmark::kMillisecond);

void BM_HistoryScrollSample(benchmark::State& state) {
  HistoryBenchSession bench(historyYear().groups);
  const HistoryRailLayout layout(bench.slots(historyYear().ledger.policy));
  double offset = 0;
  for (auto _ : state) {
    offset = offset > layout.contentWidth ? 0 : offset + 37;
    bench.session.recordViewport(offset, 1100, false, layout);
  }
}
BENCHMARK(BM_HistoryScrollSample)->Unit(benchmark::kMicrosecond);

// What a load does on the GUI thread: capture the ledger, library and
// filters, then apply the finished groups, remember the ledger and index
// the groups by day at the first question of the rail.
void BM_HistoryLoadGuiThreadPart(benchmark::State& state) {
  HistoryBenchSession bench({});
  const Collection& library = benchLibrary();
  const HistoryYear& year = historyYear();
  for (auto _ : state) {
    const ActivityLedger ledger = year.ledger;
    const Collection captured = library;
    const QString query = bench.session.query();
    bench.session.write([&](ActivitySnapshot& s) {
      s.groups = year.groups;
      s.groupsVersion = QUuid::createUuid();
      s.loaded = true;
    });
    bench.session.setSource(ledger);
    benchmark::DoNotOptimize(bench.session.entries(kHistoryNow));
    benchmark::DoNotOptimize(captured);
    benchmark::DoNotOptimize(query);
  }
}
BENCHMARK(BM_HistoryLoadGuiThreadPart)->Unit(benchmark::kMillisecond);

// One step to an earlier day: the session moves, the slots and layout are
// made again, and the rail scrolls and makes the columns now in view.
void BM_HistoryMoveDayShown(benchmark::State& state) {
  historyBenchApplication();
  HistoryBenchSession bench(historyYear().groups);
  HistoryRail rail;
  rail.resize(1100, 600);
  rail.makeSlot = [&bench](const HistoryRailSlot& slot, double height, QWidget* owner) -> QWidget* {
    HistoryColumnModel model;
    model.day = slot.start;
    model.groups = bench.session.entries(slot.start);
    model.limit = HistoryRailLayout::rowsThatFit(height);
    model.loaded = true;
    return new HistoryDayColumn(model, benchLibrary(), {}, Appearance::light, owner);
  };
  rail.show();
  const ActivityPolicy& policy = historyYear().ledger.policy;
  rail.setLayout(HistoryRailLayout(bench.slots(policy)));
  int step = -1;
  int moves = 0;
  for (auto _ : state) {
    if (++moves % 200 == 0) step = -step;
    bench.session.moveDay(step, rail.railLayout().slots);
    rail.setLayout(HistoryRailLayout(bench.slots(policy)));
    const ActivitySnapshot& s = bench.session.state();
    rail.request(s.scrollRequest, rail.railLayout().offsetFor(s.anchor, rail.viewport()->width()));
  }
  state.counters["columns"] = double(rail.shownSlots().size());
}
BENCHMARK(BM_HistoryMoveDayShown)->Unit(benchmark::kMillisecond);

// A day whose one group holds 3,000 events (and members), its details open:
// the rows made stay near one page.
void BM_HistoryOpenBusyDay(benchmark::State& state) {
  historyBenchApplication();
  const Collection& library = benchLibrary();
  std::vector<QString> thoughts;
  library.thoughts.forEach([&](const QString& id, const Thought&) { thoughts.push_back(id); });
  const DayCalendar calendar(QTimeZone::utc());
  std::vector<ActivityEvent> events;
  for (int i = 0; i < 3000; ++i) {
    ActivityEvent event =
        ActivityEvent::make(QString::number(i), "initial", "BENCH", ActivityTarget::thought(thoughts[0]),
                            ActivityKind::edited, u"A thought", kHistoryNow.adding(i), calendar);
    event.members = std::vector<QString>{thoughts[std::size_t(i) % thoughts.size()]};
    events.push_back(std::move(event));
  }
  ActivityGroup group;
  group.id = "busy";
  group.day = calendar.startOfDay(kHistoryNow);
  group.target = ActivityTarget::thought(thoughts[0]);
  group.title = "A thought";
  group.events = ActivityEventList(std::move(events));
  HistoryFullDayModel model;
  model.day = group.day;
  model.groups = {&group};
  model.expanded = {group.id};
  model.loaded = true;
  HistoryFullDay day(Appearance::light);
  day.resize(900, 700);
  for (auto _ : state) day.present(model, library);
  state.counters["rows"] = double(day.detailRowCount(group.id));
}
BENCHMARK(BM_HistoryOpenBusyDay)->Unit(benchmark::kMillisecond);

} // namespace
BENCHMARK_MAIN();
