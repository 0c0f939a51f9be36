// Dates on the generated 10k-thought / 100k-block library: collecting the
// reminders a pass wants (the whole library, and following one typed
// character from the library before it), 10,000 chip labels, and one
// typed-date parse.
// Budgets: collect < 10 ms; 10,000 displayLabel < 20 ms; parse < 0.2 ms.
#include "bench/support/BenchLibrary.h"
#include "core/dates/DateMentionDraft.h"
#include "core/dates/FollowedReminders.h"
#include "core/dates/ScheduledReminder.h"

#include <benchmark/benchmark.h>

using namespace velmora;

namespace {

void BM_CollectReminders(benchmark::State& state) {
  const Collection& library = benchLibrary();
  for (auto _ : state) benchmark::DoNotOptimize(ScheduledReminder::collect(library, Timestamp{0}));
}
BENCHMARK(BM_CollectReminders)->Unit(benchmark::kMillisecond);

// A pass after a keystroke: the library before and after one typed
// character, in turn.
void BM_FollowRemindersAfterAKey(benchmark::State& state) {
  const Collection* libraries[] = {&benchLibrary(), &benchLibraryAfterTyping()};
  FollowedReminders followed;
  followed.collect(*libraries[0], Timestamp{0});
  std::size_t turn = 1;
  for (auto _ : state) benchmark::DoNotOptimize(followed.collect(*libraries[turn++ % 2], Timestamp{0}));
}
BENCHMARK(BM_FollowRemindersAfterAKey)->Unit(benchmark::kMicrosecond);

void BM_TenThousandDisplayLabels(benchmark::State& state) {
  const DateEnvironment environment{nullptr, QStringLiteral("Europe/Berlin"), QLocale(QStringLiteral("en_US"))};
  const Timestamp now{800'000'000};
  std::vector<DateMention> chips;
  for (int i = 0; i < 10'000; ++i)
    chips.push_back({QString::number(i), now.adding((i % 9 - 4) * 43'200.0), i % 2 == 0,
                     i % 3 ? QStringLiteral("Europe/Berlin") : QStringLiteral("Asia/Tokyo")});
  for (auto _ : state)
    for (const DateMention& chip : chips) benchmark::DoNotOptimize(chip.displayLabel(now, environment));
}
BENCHMARK(BM_TenThousandDisplayLabels)->Unit(benchmark::kMillisecond);

void BM_ParseTypedDate(benchmark::State& state) {
  const DateCalendar calendar{QStringLiteral("America/New_York"), QLocale(QStringLiteral("en_US"))};
  const QString texts[] = {QStringLiteral("15 Oct 2026"), QStringLiteral("next friday at 9am"),
                           QStringLiteral("qwerty")};
  int i = 0;
  for (auto _ : state)
    benchmark::DoNotOptimize(DateMentionDraft::parse(texts[i++ % 3], calendar, Timestamp{800'000'000}));
}
BENCHMARK(BM_ParseTypedDate)->Unit(benchmark::kMicrosecond);

} // namespace
BENCHMARK_MAIN();
