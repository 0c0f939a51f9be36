// Typing as a person feels it: the whole program (the shell with every
// screen the program installs, over a generated library in SQLite, opened as
// at start-up) and keys delivered through the platform's key path to its
// window, timed from the key to
// - the painted frame: the end of the event-loop turn that painted the
//   editor's viewport after the key (medianMs, p90Ms, worstMs), and
// - the idle GUI thread: the end of the last turn before the event loop sat
//   idle for 20 ms, everything the key set off done (idleMedianMs).
// Each figure is a median over the iterations (one key each, 40 by default).
//
// Cases, over the generated library (VELMORA_BENCH_BLOCKS blocks, 100k by
// default) whose first thought, the one typed into, holds the benchmark's
// argument in blocks:
// - BM_KeyToPaintedFrame: a character typed (then taken back by Backspace)
//   in the middle of the thought, each key once the previous one settled;
// - BM_TypingAtEightKeysASecond: keys due every 125 ms whatever the program
//   is doing, timed from when each was due (a backlog shows);
// - BM_KeyHalfASecondAfterTheLast: keys due 0.5 s after the previous one,
//   so a save and what follows it run in between;
// - BM_ReturnToPaintedFrame: Return in the middle of a paragraph (joined
//   again, untimed);
// - BM_FirstUndoAfterStart: the program started afresh, one character
//   typed, then Ctrl+Z (the first undo of the session).
//
// Offscreen by default; under an X server (QT_QPA_PLATFORM=xcb, DISPLAY set)
// the costs of talking to it are measured too.
#include "Velmora/editor/BlockEditor.h"
#include "Velmora/editor/BlockEditorCoordinator.h"
#include "Velmora/editor/BlockTextView.h"
#include "Velmora/shell/FocusedThought.h"
#include "Velmora/shell/MainWindow.h"
#include "Velmora/shell/RootView.h"
#include "Velmora/shell/ShellApplication.h"
#include "Velmora/store/AppStore.h"
#include "Velmora/store/DelayedCalls.h"
#include "bench/support/BenchLibrary.h"
#include "core/storage/Archive.h"
#include "core/storage/LibraryDisk.h"

#include <benchmark/benchmark.h>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <vector>

using namespace velmora;

namespace {

using Steady = std::chrono::steady_clock;

double millisecondsBetween(Steady::time_point from, Steady::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

bool smokeRun() {
  return std::getenv("VELMORA_BENCH_SMOKE") != nullptr;
}

// The generated library with a first thought of `blocks` blocks, written
// into a folder of its own; one at a time (at a million blocks the file
// takes 600 MB).
QString libraryFolder(int blocks) {
  static std::map<int, std::unique_ptr<QTemporaryDir>> folders;
  if (!folders.contains(blocks)) folders.clear();
  std::unique_ptr<QTemporaryDir>& folder = folders[blocks];
  if (!folder) {
    folder = std::make_unique<QTemporaryDir>();
    LibraryShape shape = benchLibraryShape();
    shape.firstThoughtBlocks = blocks;
    Archive archive;
    archive.collection = generateLibrary(shape);
    archive.session.focused = ContentRef::thought(generatedThoughtID(0));
    LibraryDisk disk;
    if (!disk.write(archive, QDir(folder->path()).filePath(QStringLiteral("collection.sqlite")))) std::abort();
  }
  return folder->path();
}

// The thought's length for a run: the argument, or what a smoke run's small
// library can hold.
int thoughtBlocks(const benchmark::State& state) {
  const int wanted = static_cast<int>(state.range(0));
  return smokeRun() ? std::min(wanted, 400) : wanted;
}

// The program, opened on a library folder as at start-up, with every screen
// the shell mounts.
class Program {
public:
  explicit Program(const QString& folder) {
    shell_ = std::make_unique<ShellApplication>(ShellEnvironment{clock_, delays_}, folder);
    QEventLoop loop;
    QObject::connect(shell_.get(), &ShellApplication::opened, &loop, &QEventLoop::quit);
    QTimer::singleShot(600000, &loop, &QEventLoop::quit);
    shell_->start();
    loop.exec();
    if (!editor()) std::abort();
    QObject::connect(shell_->store(), &AppStore::libraryChanged, shell_->store(), [this] { ++publications_; });
    // What start-up leaves for later (the reminders' first pass, the
    // search index, …) runs before the first key.
    pause(1500);
    shell_->store()->updateInterface([](InterfaceState& ui) { ui.editorFocusIntent = EditorFocusIntent::editing; });
    shell_->window()->activateWindow();
    view()->setFocus();
    pause(200);
  }

  ~Program() {
    shell_.reset();
    QCoreApplication::processEvents();
  }

  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  BlockEditor* editor() const {
    RootView* root = shell_->rootView();
    return root && root->focusedThought() ? root->focusedThought()->editor() : nullptr;
  }
  BlockTextView* view() const { return editor()->textView(); }
  int publications() const { return publications_; }

  // The caret into the middle of a paragraph near the middle of the thought,
  // scrolled into view.
  void caretIntoTheMiddle() {
    BlockEditorCoordinator& coordinator = editor()->coordinator();
    const std::vector<Block>& blocks = coordinator.lastBlocks();
    for (std::size_t i = blocks.size() / 2; i < blocks.size(); ++i) {
      if (blocks[i].kind != BlockKind::paragraph || blocks[i].text.size() < 8) continue;
      const std::optional<TextRange> range = coordinator.range(blocks[i].id);
      if (!range) continue;
      coordinator.setSelectedRange({range->location + blocks[i].text.size() / 2, 0});
      view()->ensureCursorVisible();
      pause(100);
      return;
    }
    std::abort();
  }

  // Runs the event loop for `ms` milliseconds.
  static void pause(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
  }

  // Runs the event loop until `at` (later when the GUI thread is busy then).
  static void runUntil(Steady::time_point at) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(at - Steady::now()).count();
    if (left <= 0) {
      QCoreApplication::processEvents();
      return;
    }
    pause(static_cast<int>(left));
  }

  // One key through the platform's key path to the window.
  void key(Qt::Key code, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(shell_->window()->windowHandle(), code, modifiers);
  }

  struct Timing {
    double painted = 0;
    double idle = 0;
    // Painted, published and idle within the minute allowed.
    bool complete = false;
  };

  // Times a key from `due` (the key is sent now) to the end of the turn
  // that painted the viewport after it, and to the idle GUI thread.
  Timing timeKey(Qt::Key code, Qt::KeyboardModifiers modifiers, Steady::time_point due) {
    Watch watch(*this);
    key(code, modifiers);
    return watch.wait(due);
  }

private:
  // Follows the event loop after a key: paints of the viewport, every event
  // delivered, and the moments the loop goes to wait.
  class Watch final : public QObject {
  public:
    explicit Watch(Program& program) : program_(program), publications_(program.publications()) {
      qApp->installEventFilter(this);
      blockConnection_ = QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
                                          this, [this] { turnEnded(); });
    }
    ~Watch() override {
      QObject::disconnect(blockConnection_);
      qApp->removeEventFilter(this);
    }

    Timing wait(Steady::time_point due) {
      QTimer::singleShot(60000, &loop_, &QEventLoop::quit);
      loop_.exec();
      Timing timing;
      if (paintedAt_) timing.painted = millisecondsBetween(due, *paintedAt_);
      if (idleAt_) timing.idle = millisecondsBetween(due, *idleAt_);
      timing.complete = paintedAt_ && idleAt_;
      return timing;
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
      if (event->type() == QEvent::Timer && static_cast<QTimerEvent*>(event)->timerId() == quietTimer_.timerId())
        return false;
      busy_ = true;
      if (event->type() == QEvent::Paint && watched == program_.view()->viewport()) paintedInTurn_ = true;
      return false;
    }

    void timerEvent(QTimerEvent* event) override {
      if (event->timerId() != quietTimer_.timerId()) return;
      quietTimer_.stop();
      // Nothing happened for the quiet while: the GUI thread has been idle
      // since the turn that ended last.
      if (!busy_ && paintedAt_ && program_.publications() > publications_) {
        idleAt_ = lastTurnEnd_;
        loop_.quit();
      }
    }

  private:
    void turnEnded() {
      const Steady::time_point now = Steady::now();
      if (paintedInTurn_ && !paintedAt_) paintedAt_ = now;
      paintedInTurn_ = false;
      if (busy_) lastTurnEnd_ = now;
      busy_ = false;
      quietTimer_.start(20, this);
    }

    Program& program_;
    int publications_;
    QEventLoop loop_;
    QMetaObject::Connection blockConnection_;
    QBasicTimer quietTimer_;
    bool busy_ = true;
    bool paintedInTurn_ = false;
    Steady::time_point lastTurnEnd_ = Steady::now();
    std::optional<Steady::time_point> paintedAt_;
    std::optional<Steady::time_point> idleAt_;
  };

  SystemClock clock_;
  QtDelayedCalls delays_;
  std::unique_ptr<ShellApplication> shell_;
  int publications_ = 0;
};

// The program of the last thought length asked for, kept across
// benchmarks; one at a time.
struct KeptProgram {
  int blocks = 0;
  std::unique_ptr<Program> program;
};
KeptProgram& keptProgram() {
  static KeptProgram kept;
  return kept;
}

Program& programFor(int blocks) {
  KeptProgram& kept = keptProgram();
  if (!kept.program || kept.blocks != blocks) {
    kept.program.reset();
    kept.program = std::make_unique<Program>(libraryFolder(blocks));
    kept.blocks = blocks;
  }
  return *kept.program;
}

void releasePrograms() {
  keptProgram().program.reset();
}

struct Figures {
  std::vector<double> painted;
  std::vector<double> idle;

  // Keeps the figures of a key; false (the run marked failed) when the key
  // did not settle.
  bool add(benchmark::State& state, const Program::Timing& timing) {
    if (!timing.complete) {
      state.SkipWithError("a key was not painted, published and settled within a minute");
      return false;
    }
    painted.push_back(timing.painted);
    idle.push_back(timing.idle);
    state.SetIterationTime(timing.painted / 1000);
    return true;
  }

  static double at(std::vector<double> values, double fraction) {
    if (values.empty()) return 0;
    std::ranges::sort(values);
    return values[std::min(values.size() - 1, static_cast<std::size_t>(fraction * static_cast<double>(values.size())))];
  }

  void report(benchmark::State& state) const {
    state.counters["medianMs"] = at(painted, 0.5);
    state.counters["p90Ms"] = at(painted, 0.9);
    state.counters["worstMs"] = at(painted, 1.0);
    state.counters["idleMedianMs"] = at(idle, 0.5);
  }
};

// A character, then a Backspace taking it back: both are keys typed.
Qt::Key typedKey(std::int64_t index) {
  return index % 2 == 0 ? Qt::Key_X : Qt::Key_Backspace;
}

void BM_KeyToPaintedFrame(benchmark::State& state) {
  Program& program = programFor(thoughtBlocks(state));
  program.caretIntoTheMiddle();
  Figures figures;
  std::int64_t index = 0;
  for (auto _ : state) {
    const Program::Timing timing = program.timeKey(typedKey(index++), Qt::NoModifier, Steady::now());
    if (!figures.add(state, timing)) break;
  }
  if (index % 2 == 1) program.key(Qt::Key_Backspace);
  figures.report(state);
}

void BM_TypingAtEightKeysASecond(benchmark::State& state) {
  Program& program = programFor(thoughtBlocks(state));
  program.caretIntoTheMiddle();
  Figures figures;
  std::int64_t index = 0;
  Steady::time_point due = Steady::now();
  for (auto _ : state) {
    due += std::chrono::milliseconds(125);
    Program::runUntil(due);
    const Program::Timing timing = program.timeKey(typedKey(index++), Qt::NoModifier, due);
    if (!figures.add(state, timing)) break;
  }
  if (index % 2 == 1) program.key(Qt::Key_Backspace);
  figures.report(state);
}

void BM_KeyHalfASecondAfterTheLast(benchmark::State& state) {
  Program& program = programFor(thoughtBlocks(state));
  program.caretIntoTheMiddle();
  Figures figures;
  std::int64_t index = 0;
  for (auto _ : state) {
    const Steady::time_point due = Steady::now() + std::chrono::milliseconds(500);
    Program::runUntil(due);
    const Program::Timing timing = program.timeKey(typedKey(index++), Qt::NoModifier, due);
    if (!figures.add(state, timing)) break;
  }
  if (index % 2 == 1) program.key(Qt::Key_Backspace);
  figures.report(state);
}

void BM_ReturnToPaintedFrame(benchmark::State& state) {
  Program& program = programFor(thoughtBlocks(state));
  Figures figures;
  for (auto _ : state) {
    state.PauseTiming();
    program.caretIntoTheMiddle();
    state.ResumeTiming();
    const Program::Timing timing = program.timeKey(Qt::Key_Return, Qt::NoModifier, Steady::now());
    if (!figures.add(state, timing)) break;
    state.PauseTiming();
    // Joined again, so the thought keeps its length.
    program.timeKey(Qt::Key_Backspace, Qt::NoModifier, Steady::now());
    state.ResumeTiming();
  }
  figures.report(state);
}

void BM_FirstUndoAfterStart(benchmark::State& state) {
  releasePrograms();
  const QString folder = libraryFolder(thoughtBlocks(state));
  Figures figures;
  for (auto _ : state) {
    state.PauseTiming();
    auto program = std::make_unique<Program>(folder);
    program->caretIntoTheMiddle();
    program->timeKey(Qt::Key_X, Qt::NoModifier, Steady::now());
    state.ResumeTiming();
    const Program::Timing timing = program->timeKey(Qt::Key_Z, Qt::ControlModifier, Steady::now());
    if (!figures.add(state, timing)) break;
    state.PauseTiming();
    program.reset();
    state.ResumeTiming();
  }
  figures.report(state);
}

void registerAll() {
  const int keys = smokeRun() ? 2 : 40;
  const int starts = smokeRun() ? 1 : 30;
  const auto lengths = [](benchmark::internal::Benchmark* b) { b->Arg(200)->Arg(2000)->Arg(5000); };
  benchmark::RegisterBenchmark("BM_KeyToPaintedFrame", BM_KeyToPaintedFrame)
      ->Apply(lengths)
      ->Iterations(keys)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_TypingAtEightKeysASecond", BM_TypingAtEightKeysASecond)
      ->Arg(2000)
      ->Iterations(keys)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_KeyHalfASecondAfterTheLast", BM_KeyHalfASecondAfterTheLast)
      ->Arg(200)
      ->Iterations(keys)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_ReturnToPaintedFrame", BM_ReturnToPaintedFrame)
      ->Arg(200)
      ->Iterations(keys)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_FirstUndoAfterStart", BM_FirstUndoAfterStart)
      ->Arg(200)
      ->Iterations(starts)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char** argv) {
  // Keep the user's settings and data out of it.
  QTemporaryDir home;
  qputenv("HOME", home.path().toUtf8());
  qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toUtf8());
  qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toUtf8());
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // The program's scripts (highlighting, equations) sit beside the program.
  const QDir program(QCoreApplication::applicationDirPath() + QStringLiteral("/../Velmora"));
  qputenv("VELMORA_SYNTAX_RESOURCE", program.filePath(QStringLiteral("highlight.min.js")).toUtf8());
  qputenv("VELMORA_EQUATION_RESOURCE", program.filePath(QStringLiteral("mathjax-tex-svg.js")).toUtf8());
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  registerAll();
  benchmark::RunSpecifiedBenchmarks();
  releasePrograms();
  benchmark::Shutdown();
  return 0;
}
