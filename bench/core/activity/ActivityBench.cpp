// The activity ledger on the generated 10k-thought / 100k-block library with
// a generated year of about 100,000 events (a few thousand in a smoke run):
// the year's timeline grouped by day without and with a query, one
// keystroke's record and append, the reverse of one undo, the redaction of
// one thought deleted for good, and expiry at save time with nothing old
// enough to go.
//
// The year: about 275 events a day over a dozen thoughts, three tasks and two
// workspaces a day.
#include "bench/support/BenchLibrary.h"

#include "core/activity/ActivityExpiration.h"
#include "core/activity/ActivityIndex.h"
#include "core/activity/ActivityLedgerUpkeep.h"
#include "core/activity/ActivityRecorder.h"
#include "core/activity/ActivityRedaction.h"
#include "core/activity/ActivityTimeline.h"
#include "core/history/EntryComputation.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>

using namespace velmora;

namespace {

// 2025-06-01 12:00 UTC: "now" for every benchmark; the year runs up to it.
const Timestamp kNow = Timestamp::fromUnixSeconds(1748779200);
const DayCalendar& calendar() {
  static const DayCalendar berlin(QTimeZone("Europe/Berlin"));
  return berlin;
}

int eventCount() {
  return std::getenv("VELMORA_BENCH_SMOKE") ? 3000 : 100000;
}

struct Year {
  ActivityLedger ledger;
  QString someOperation; // an operation with stored events, for the undo
  QString busyThought;   // the thought with the most events
};

struct Pools {
  std::vector<QString> thoughts, tasks, workspaces;
};

const Pools& pools() {
  static const Pools value = [] {
    const Collection& library = benchLibrary();
    Pools made;
    for (const auto& [id, thought] : library.thoughts) made.thoughts.push_back(id);
    for (const auto& [id, block] : library.blocks)
      if (block.kind == BlockKind::todo) made.tasks.push_back(id);
    for (const auto& [id, workspace] : library.workspaces)
      if (workspace.saved) made.workspaces.push_back(id);
    return made;
  }();
  return value;
}

// A year of use up to kNow: visits, edits, tasks completed, thoughts created,
// workspaces opened, and about one undo in a hundred steps. Each day works on
// a handful of things (`perDay` thoughts, drawn mostly from a few hundred
// busy ones, plus a few tasks and workspaces); with `perDay` in the
// thousands every event lands on a thing of its own (a stress case).
Year makeYear(int perDay) {
  const Collection& library = benchLibrary();
  const Pools& from = pools();
  std::mt19937_64 random(19);
  const auto pick = [&](const std::vector<QString>& pool, std::size_t within) {
    return pool[random() % std::min(within, pool.size())];
  };

  Year made{newActivityLedger(kNow.adding(-366 * 86400.0), true), {}, {}};
  const int count = eventCount();
  const int days = 364;
  std::vector<QString> operations;
  std::vector<QString> thoughts, tasks, workspaces;
  int day = -1;
  for (int i = 0; i < count; ++i) {
    const Timestamp at = kNow.adding(-days * 86400.0 * double(count - i) / count);
    if (const int today = i * days / count; today != day) {
      day = today;
      thoughts.clear();
      for (int k = 0; k < perDay; ++k)
        thoughts.push_back(k % 4 == 3 ? pick(from.thoughts, from.thoughts.size()) : pick(from.thoughts, 400));
      tasks.clear();
      workspaces.clear();
      for (int k = 0; k < 3 && !from.tasks.empty(); ++k) tasks.push_back(pick(from.tasks, from.tasks.size()));
      for (int k = 0; k < 2 && !from.workspaces.empty(); ++k)
        workspaces.push_back(pick(from.workspaces, from.workspaces.size()));
    }
    const std::uint64_t roll = random() % 100;
    const QString operation = QString::number(i);
    // Earlier thoughts of the day's set are worked on more.
    const std::size_t a = random() % thoughts.size(), b = random() % thoughts.size();
    ActivityTarget about = ActivityTarget::thought(thoughts[std::min(a, b)]);
    std::optional<QString> task;
    std::optional<QString> reverses;
    ActivityKind kind = ActivityKind::edited;
    if (roll < 20) {
      kind = ActivityKind::opened;
    } else if (roll < 30 && !tasks.empty()) {
      kind = ActivityKind::completed;
      task = tasks[random() % tasks.size()];
    } else if (roll < 33) {
      kind = ActivityKind::created;
    } else if (roll < 35 && !workspaces.empty()) {
      kind = ActivityKind::opened;
      about = ActivityTarget::workspace(workspaces[random() % workspaces.size()]);
    } else if (roll == 99 && !operations.empty()) {
      // Mostly the step just made; now and then one of days ago.
      const std::size_t back = random() % 3 ? 1 : 1 + random() % std::min<std::size_t>(operations.size(), 2000);
      reverses = operations[operations.size() - back];
      kind = ActivityKind::undone;
      about = made.ledger.events.begin()->second.target;
      for (const auto& [id, event] : made.ledger.events)
        if (event.operationID == *reverses) {
          about = event.target;
          break;
        }
    }
    ActivityEvent event = ActivityEvent::make(operation, made.ledger.policy.generation, "DEVICE", about, kind,
                                              about.title(library), at, calendar(), task, std::nullopt, reverses);
    if (roll % 7 == 0 && about.kind == ActivityTarget::Kind::thought && !workspaces.empty()) {
      event.workspaceID = workspaces.front();
      event.workspaceTitle = library.workspaces.find(*event.workspaceID)->title;
    }
    appendActivity(made.ledger, std::move(event));
    if (!reverses) operations.push_back(operation);
  }
  made.someOperation = operations[operations.size() / 2];
  QHash<QString, int> perThought;
  for (const auto& [id, event] : made.ledger.events)
    if (event.target.kind == ActivityTarget::Kind::thought) ++perThought[event.target.rawID];
  int most = 0;
  for (auto it = perThought.cbegin(); it != perThought.cend(); ++it)
    if (it.value() > most) {
      most = it.value();
      made.busyThought = it.key();
    }
  return made;
}

const Year& year() {
  static const Year value = makeYear(12);
  return value;
}

void BM_TimelineOfTheYear(benchmark::State& state) {
  const ActivityLedger& ledger = year().ledger;
  const Collection& library = benchLibrary();
  std::size_t groups = 0;
  for (auto _ : state) {
    std::vector<ActivityGroup> result = activityGroups(ledger, library, calendar(), {}, ActivityScope::all, {});
    groups = result.size();
    benchmark::DoNotOptimize(result);
  }
  state.counters["events"] = double(ledger.events.size());
  state.counters["groups"] = double(groups);
}
BENCHMARK(BM_TimelineOfTheYear)->Unit(benchmark::kMillisecond);

void BM_TimelineOfTheYearWithQuery(benchmark::State& state) {
  const ActivityLedger& ledger = year().ledger;
  const Collection& library = benchLibrary();
  const QString query = QStringLiteral("idea");
  std::size_t groups = 0;
  for (auto _ : state) {
    std::vector<ActivityGroup> result = activityGroups(ledger, library, calendar(), query, ActivityScope::all, {});
    groups = result.size();
    benchmark::DoNotOptimize(result);
  }
  state.counters["groups"] = double(groups);
}
BENCHMARK(BM_TimelineOfTheYearWithQuery)->Unit(benchmark::kMillisecond);

// Every event about a thing of its own that day: far more groups than use
// makes; a stress figure.
void BM_TimelineOfAYearSpreadThin(benchmark::State& state) {
  static const Year spread = makeYear(3000);
  const Collection& library = benchLibrary();
  std::size_t groups = 0;
  for (auto _ : state) {
    std::vector<ActivityGroup> result = activityGroups(spread.ledger, library, calendar(), {}, ActivityScope::all, {});
    groups = result.size();
    benchmark::DoNotOptimize(result);
  }
  state.counters["groups"] = double(groups);
}
BENCHMARK(BM_TimelineOfAYearSpreadThin)->Unit(benchmark::kMillisecond);

void BM_KeystrokeRecordAndAppend(benchmark::State& state) {
  const Collection& before = benchLibrary();
  const Collection& after = benchLibraryAfterTyping();
  const HistoryEntry entry = historyEntryBetween(before, after, QStringLiteral("Edit text"), std::nullopt, kNow);
  const QString operation = QStringLiteral("F1E2D3C4-0000-4000-8000-000000000001");
  const ActivityLedger& base = year().ledger;
  for (auto _ : state) {
    ActivityLedger ledger = base;
    recordActivityOfStep(ledger, entry, after, operation, QStringLiteral("DEVICE"), std::nullopt, kNow, calendar());
    benchmark::DoNotOptimize(ledger);
  }
}
BENCHMARK(BM_KeystrokeRecordAndAppend)->Unit(benchmark::kMicrosecond);

// The store's ledger operations keep an index that follows the ledger; one
// undo after a keystroke finds it an event or so behind.
void BM_ReverseOneUndo(benchmark::State& state) {
  const ActivityLedger& base = year().ledger;
  const QString& operation = year().someOperation;
  ActivityIndex index;
  index.follow(base.events);
  ActivityLedger typed = base;
  appendActivity(typed, ActivityEvent::make(QStringLiteral("KEY"), base.policy.generation, QStringLiteral("DEVICE"),
                                            ActivityTarget::thought(year().busyThought), ActivityKind::edited, u"t",
                                            kNow, calendar()));
  for (auto _ : state) {
    ActivityLedger ledger = typed;
    reverseActivity(ledger, operation, false, QStringLiteral("DEVICE"), kNow, calendar(), &index);
    benchmark::DoNotOptimize(ledger);
  }
}
BENCHMARK(BM_ReverseOneUndo)->Unit(benchmark::kMicrosecond);

// Without the index: every event is read.
void BM_ReverseOneUndoScanning(benchmark::State& state) {
  const ActivityLedger& base = year().ledger;
  const QString& operation = year().someOperation;
  for (auto _ : state) {
    ActivityLedger ledger = base;
    reverseActivity(ledger, operation, false, QStringLiteral("DEVICE"), kNow, calendar());
    benchmark::DoNotOptimize(ledger);
  }
}
BENCHMARK(BM_ReverseOneUndoScanning)->Unit(benchmark::kMillisecond);

// The index then follows the ledger back (the removed events return), which
// is timed too.
void BM_RedactOneThoughtDeletedForGood(benchmark::State& state) {
  const ActivityLedger& base = year().ledger;
  const Collection& library = benchLibrary();
  const Thought& thought = *library.thoughts.find(year().busyThought);
  RemovedContent removed;
  removed.thoughts.insert(thought.id);
  for (const QString& block : thought.blocks) removed.blocks.insert(block);
  ActivityIndex index;
  index.follow(base.events);
  qsizetype left = 0;
  for (auto _ : state) {
    ActivityLedger ledger = base;
    redactRemovedContent(ledger, removed, &index);
    left = ledger.events.size();
    benchmark::DoNotOptimize(ledger);
  }
  state.counters["removed"] = double(base.events.size() - left);
}
BENCHMARK(BM_RedactOneThoughtDeletedForGood)->Unit(benchmark::kMillisecond);

void BM_RedactOneThoughtScanning(benchmark::State& state) {
  const ActivityLedger& base = year().ledger;
  const Thought& thought = *benchLibrary().thoughts.find(year().busyThought);
  RemovedContent removed;
  removed.thoughts.insert(thought.id);
  for (const QString& block : thought.blocks) removed.blocks.insert(block);
  for (auto _ : state) {
    ActivityLedger ledger = base;
    redactRemovedContent(ledger, removed);
    benchmark::DoNotOptimize(ledger);
  }
}
BENCHMARK(BM_RedactOneThoughtScanning)->Unit(benchmark::kMillisecond);

// Building the index from nothing: the first undo or deletion after start.
void BM_IndexFirstFollow(benchmark::State& state) {
  const ActivityLedger& base = year().ledger;
  for (auto _ : state) {
    ActivityIndex index;
    index.follow(base.events);
    benchmark::DoNotOptimize(index);
  }
}
BENCHMARK(BM_IndexFirstFollow)->Unit(benchmark::kMillisecond);

void BM_ExpireAtSaveWithNothingToExpire(benchmark::State& state) {
  const ActivityLedger& base = year().ledger;
  ActivityExpiration seen;
  ActivityLedger expired = base;
  seen.expire(expired, kNow, calendar());
  const ActivityEvent keystroke =
      ActivityEvent::make(QStringLiteral("KEY"), base.policy.generation, QStringLiteral("DEVICE"),
                          ActivityTarget::thought(year().busyThought), ActivityKind::edited, u"t", kNow, calendar());
  for (auto _ : state) {
    state.PauseTiming();
    ActivityLedger ledger = expired;
    appendActivity(ledger, keystroke);
    ActivityExpiration expiration = seen;
    state.ResumeTiming();
    expiration.expire(ledger, kNow.adding(60), calendar());
    benchmark::DoNotOptimize(ledger);
    if (expiration.scans() != 0) state.SkipWithError("expiry scanned the ledger");
  }
}
BENCHMARK(BM_ExpireAtSaveWithNothingToExpire)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
