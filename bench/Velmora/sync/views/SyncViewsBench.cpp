// The sync screens over a store open on the generated library whose replica
// holds 50 conflicting paragraphs, signed in against the test service on
// 127.0.0.1 (its account lists two devices; the transport is scripted, so
// passes run only when the benchmark asks):
// - opening the review sheet: built over the first passage with both its
//   versions, shown and drawn once (offscreen);
// - the signed-in Account page following a change of the sync status: a
//   pass publishes the transport's issue appearing or going, and the time is
//   the page's own work on the changes the pass announced, its layouts
//   included.
#include "core/foundation/Pending.h"
#include "tests/Velmora/sync/ScriptedTransport.h"
#include "tests/support/SyncTestServer.h"

#include "Velmora/sync/AccountSignIn.h"
#include "Velmora/sync/SyncController.h"
#include "Velmora/sync/views/SyncReviewSheet.h"
#include "Velmora/sync/views/SyncSettingsView.h"

#include "bench/support/BenchMain.h"
#include "bench/support/BenchStore.h"
#include "bench/support/SharedFixture.h"
#include "bench/support/SyncBenchConflicts.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <chrono>
#include <cstdlib>

using namespace velmora;

namespace {

constexpr int kViewsBenchConflicts = 50;
const QString kViewsBenchDevice = QStringLiteral("0C7E2F5A-9D1B-4C3E-8F6A-2B4D6E8F0A12");

bool runEventsUntil(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

Pending<QString> viewsBenchDeviceName() {
  Promise<QString> promise;
  promise.fulfil(QStringLiteral("Desk"));
  return promise.pending();
}

struct SignedInViewsStore {
  testing::SyncTestServer server;
  MarkedBenchStore bench;
  std::shared_ptr<testing::ScriptedTransport> transport = std::make_shared<testing::ScriptedTransport>();
  std::shared_ptr<MemorySyncCredentialStore> credentials = std::make_shared<MemorySyncCredentialStore>();
  std::unique_ptr<SyncController> controller;
  std::unique_ptr<AccountSignIn> signIn;

  SignedInViewsStore() {
    server.setAccount(QStringLiteral("writer@example.com"), {{kViewsBenchDevice, QStringLiteral("Desk")},
                                                             {QStringLiteral("OTHER"), QStringLiteral("Laptop")}});
    Archive archive = benchConflicts(kViewsBenchConflicts).archive;
    archive.sync->binding.server = server.url().toString();
    bench.open(archive);
    controller = std::make_unique<SyncController>(SyncController::Environment{
        *bench.store, *bench.disk, bench.delays, credentials, SyncServiceEndpoint(server.url(), {}),
        [this](const QString&, const QUrl&, const QString&, const QString&) { return transport; }, [] { return false; },
        [this] { return bench.delays.elapsed(); }});
    transport->reported.connected = false;
    if (!credentials->save({server.url().toString(), archive.sync->binding.accountID, kViewsBenchDevice,
                            QStringLiteral("token"), QStringLiteral("writer@example.com")}))
      std::abort();
    Pending<void> restored = controller->restore();
    if (!runEventsUntil([&] { return restored.isFinished(); })) std::abort();
    controller->refreshReview();
    if (controller->reviewKeys().size() != static_cast<std::size_t>(kViewsBenchConflicts) || !controller->credential())
      std::abort();
    signIn = std::make_unique<AccountSignIn>(*controller, bench.clock, AccountBrowser{}, viewsBenchDeviceName);
  }
  ~SignedInViewsStore() {
    signIn.reset();
    controller.reset();
    QCoreApplication::processEvents();
  }
};

void BM_ReviewSheetOpensWith50Passages(benchmark::State& state) {
  SignedInViewsStore& fixture = benchFixture<SignedInViewsStore>();
  for (auto _ : state) {
    auto sheet = std::make_unique<SyncReviewSheet>(*fixture.controller, *fixture.bench.store, Appearance::light);
    sheet->show();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    benchmark::DoNotOptimize(sheet->grab());
    state.PauseTiming();
    if (sheet->versionButtons().size() != 2) state.SkipWithError("expected both versions");
    sheet.reset();
    QCoreApplication::processEvents();
    state.ResumeTiming();
  }
  state.counters["passages"] = static_cast<double>(fixture.controller->reviewKeys().size());
}
BENCHMARK(BM_ReviewSheetOpensWith50Passages)->Unit(benchmark::kMillisecond);

void BM_AccountPageFollowsAStatusChange(benchmark::State& state) {
  SignedInViewsStore& fixture = benchFixture<SignedInViewsStore>();
  using Clock = std::chrono::steady_clock;
  Clock::time_point began;
  Clock::duration spent{};
  // Connected before the page's own slot, and after it: the two bracket it.
  QObject bracket;
  QObject::connect(fixture.controller.get(), &SyncController::changed, &bracket, [&] { began = Clock::now(); });
  SyncSettingsView page(*fixture.controller, *fixture.signIn, Appearance::light);
  QObject::connect(fixture.controller.get(), &SyncController::changed, &bracket, [&] {
    // The layouts the page's change asked for belong to it too.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    spent += Clock::now() - began;
  });
  page.resize(700, 900);
  page.show();
  if (!runEventsUntil([&] { return fixture.controller->devices().size() == 2; }))
    state.SkipWithError("the devices did not load");
  int changes = 0;
  for (auto _ : state) {
    // The other way from where the last pass (of this run or an earlier one) left it.
    const bool failing = !fixture.controller->issue().has_value();
    fixture.transport->reported.issue =
        failing ? std::optional<QString>(QStringLiteral("The server couldn’t be reached.")) : std::nullopt;
    spent = {};
    Pending<void> pass = fixture.controller->tickNow();
    runEventsUntil([&] { return pass.isFinished(); });
    if (spent == Clock::duration{}) {
      const std::string said = QStringLiteral("pass %1 published nothing (status %2, issue %3)")
                                   .arg(changes)
                                   .arg(fixture.controller->status(), fixture.controller->issue().value_or(QString()))
                                   .toStdString();
      state.SkipWithError(said.c_str());
      break;
    }
    ++changes;
    state.SetIterationTime(std::chrono::duration<double>(spent).count());
  }
  state.counters["passes"] = changes;
  if (page.form() != SyncSettingsView::Form::signedIn) state.SkipWithError("expected the signed-in page");
}
BENCHMARK(BM_AccountPageFollowsAStatusChange)->Unit(benchmark::kMillisecond)->UseManualTime();

} // namespace

int main(int argc, char** argv) {
  return runBenchmarksIn<QApplication>(argc, argv, [] { sharedBenchFixture<SignedInViewsStore>().reset(); });
}
