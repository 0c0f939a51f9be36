// What a person waits for, measured on the screen: the real program under an
// X server of the benchmark's own (Xvfb), keys, clicks and the wheel sent
// from outside (XTEST), and each wait timed from the input until the first
// update of the screen that shows its result has reached the server
// (DAMAGE reports, stamped as they arrive: bench/support/ScreenProbe.h).
// The program's log only says which update that is where the screen alone
// cannot (the palette's rows); its times are never used.
//
// - BM_KeyToScreen/<blocks>: a character typed (then taken back) in a thought
//   of that many blocks, against a bare QTextEdit holding the same
//   paragraphs (velmora_bare_text_edit), the two windows side by side and
//   their keys alternated; `ratio` is the program's median over the bare
//   editor's. The caret is put by a click into the first screen of text in
//   each, so nearly every paragraph follows it.
// - BM_FirstReturnToScreen, BM_FirstUndoToScreen: the program started
//   afresh, a click into the text, then the session's first Return, or a
//   character typed and the first Ctrl+Z.
// - BM_PaletteToScreen: the palette opened after a start and a common word
//   typed, from its last key to its rows on the screen (`firstMs`), then
//   other words (`laterMs`, their median).
// - BM_StartToScreen: launch → the first picture of the root view, /0 on a
//   new library, /1 on the generated one (with its resident memory 5 s
//   later), each start beside a bare Qt window's (velmora_bare_window);
//   `ratio` is the program's median over the bare window's.
// - BM_CanvasZoomOutToScreen: a canvas of 500 cards, Ctrl and the wheel
//   turned one notch towards the person (zoomed in first, untimed).
// - BM_FirstSecondsAfterOpening: from the root view's first paint, actions
//   one after the other for five seconds (a click into the text, a key,
//   Return, Ctrl+Z, the palette and a word, a scroll), each timed;
//   `longestMs` is the longest wait; `<action>Ms` each action's worst and
//   `<action>MedianMs` its median over every round of every start. A click is timed until the screen
//   shows the caret where it was clicked: its own sliver drawn there, or
//   the pixels of that stretch of the line changed by a wider update. Qt's
//   text editing draws a caret moved by the pointer only when it next blinks
//   on (a bare QTextEdit too) unless the program starts the blinking again.
// - BM_ScreensAfterOpening: from the root view's first paint, each screen
//   of the sidebar opened in turn by a click on its row (the Library page,
//   the Trash, History, a workspace's canvas, Settings, Tasks), each timed
//   until the first update that paints a screen's worth of the window; the
//   rounds go on while the first five seconds last, and end with the Library
//   page once more. `<screen>Ms` is each screen's worst wait,
//   `<screen>FirstMs` the median of the first opening of each start,
//   `afterTasksMs` the worst of the screens opened right after Tasks, and
//   `longestMs` the median of the starts' longest. The rows' places come
//   from the sidebar's log, which says where each row is; `trashRowsMs`
//   times the Trash's rows onto the screen (the first update after the page
//   said where a row is).
//
// VELMORA_BENCH_BLOCKS sets the library's size (100k blocks by default;
// thoughts a tenth of it); VELMORA_BENCH_HOGS=<n> runs n busy processes
// beside it all; VELMORA_BENCH_PROGRAM names another build of the program;
// VELMORA_BENCH_KEYS sets the keys of BM_KeyToScreen; VELMORA_BENCH_EACH
// lists each of BM_FirstSecondsAfterOpening's and BM_ScreensAfterOpening's
// waits on stderr with the steady clock's reading at its start (to find a
// long one in a profile, whose samples are stamped on the same clock).
// Skipped where Xvfb is not installed.
#include "bench/support/BenchLibrary.h"
#include "bench/support/ProcessMemory.h"
#include "bench/support/ScreenProbe.h"
#include "bench/support/XvfbServer.h"
#include "core/model/Availability.h"
#include "core/model/ReadableText.h"
#include "core/storage/Archive.h"
#include "core/storage/LibraryDisk.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <vector>

using namespace velmora;

namespace {

using Clock = ScreenProbe::Clock;
using Window = ScreenProbe::Window;
using std::chrono::milliseconds;

bool smokeRun() {
  return std::getenv("VELMORA_BENCH_SMOKE") != nullptr;
}

double millisecondsBetween(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::ranges::sort(values);
  return values[values.size() / 2];
}

QString besideBenchmarks(const QString& path) {
  return QDir(QCoreApplication::applicationDirPath()).filePath(path);
}

// The program measured: the one built beside the benchmarks, or another
// build named by VELMORA_BENCH_PROGRAM (to set two builds side by side).
QString programPath() {
  const QString other = qEnvironmentVariable("VELMORA_BENCH_PROGRAM");
  return other.isEmpty() ? besideBenchmarks(QStringLiteral("../Velmora/velmora")) : other;
}

// The X server, the probe and the busy processes, for the whole run.
struct Screen {
  XvfbServer server;
  std::unique_ptr<ScreenProbe> probe;
  std::vector<std::unique_ptr<QProcess>> hogs;
  QString failure;

  Screen() {
    if (!XvfbServer::installed()) {
      failure = QStringLiteral("Xvfb is not installed");
      return;
    }
    if (!server.start()) {
      failure = QStringLiteral("Xvfb did not start");
      return;
    }
    probe = ScreenProbe::connect(server.name(), &failure);
    for (int n = qEnvironmentVariableIntValue("VELMORA_BENCH_HOGS"); n > 0; --n) {
      auto hog = std::make_unique<QProcess>();
      hog->start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("while :; do :; done")});
      hogs.push_back(std::move(hog));
    }
  }

  ~Screen() {
    for (auto& hog : hogs) {
      hog->kill();
      hog->waitForFinished(5000);
    }
  }
};

Screen& screen() {
  static Screen shared;
  return shared;
}

// A program on the screen, started with `home` as its home and its log read
// on standard error.
class OnScreen {
public:
  OnScreen(const QString& path, const QStringList& arguments, const QString& home, const QString& logging) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), screen().server.name());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("QT_LOGGING_RULES"), logging);
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/runtime"));
    environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    process_.setProcessEnvironment(environment);
    process_.setReadChannel(QProcess::StandardError);
    process_.start(path, arguments);
    process_.waitForStarted(10000);
  }

  ~OnScreen() {
    process_.terminate();
    if (!process_.waitForFinished(30000)) process_.kill();
    process_.waitForFinished(5000);
  }

  bool running() const { return process_.state() == QProcess::Running; }
  qint64 processId() const { return process_.processId(); }

  // Reads what the program said so far; whether `text` is among it.
  bool said(const QString& text) {
    process_.waitForReadyRead(0);
    said_ += QString::fromUtf8(process_.readAllStandardError());
    return said_.contains(text);
  }

  // Waits until it said `text`.
  bool waitForSaying(const QString& text, milliseconds within = milliseconds(600000)) {
    QElapsedTimer timer;
    timer.start();
    while (!said(text)) {
      if (!running() || timer.elapsed() > within.count()) return false;
      process_.waitForReadyRead(20);
    }
    return true;
  }

  // Its window on the screen, once it shows.
  std::optional<Window> window(milliseconds within = milliseconds(60000)) {
    QElapsedTimer timer;
    timer.start();
    while (running() && timer.elapsed() < within.count()) {
      if (const std::optional<Window> found = screen().probe->windowOf(process_.processId())) return found;
      process_.waitForReadyRead(50);
    }
    return std::nullopt;
  }

  // What it said so far (since the last forgetSaying).
  const QString& saying() {
    said(QString());
    return said_;
  }

  // Reads what it says for `span`, so that it never waits on a full pipe.
  void readFor(milliseconds span) {
    QElapsedTimer timer;
    timer.start();
    while (running() && timer.elapsed() < span.count()) {
      said(QString());
      process_.waitForReadyRead(50);
    }
  }

  // Forgets what it said (so a line said again is seen again).
  void forgetSaying() {
    said(QString());
    said_.clear();
  }

private:
  QProcess process_;
  QString said_;
};

const QString kLogging = QStringLiteral("velmora.startup.info=true;velmora.editor.info=true;velmora.window.info=true");

// The places the sidebar said its rows are at, by the row's name (its
// object name, or its accessible name where it has none), in the window.
std::map<QString, QPoint> sidebarPlaces(const QString& saying) {
  static const QRegularExpression line(QStringLiteral(R"(sidebar row (.+?) "[^"]*" at (-?\d+),(-?\d+) in the window)"));
  std::map<QString, QPoint> places;
  for (auto match = line.globalMatch(saying); match.hasNext();) {
    const QRegularExpressionMatch found = match.next();
    places[found.captured(1)] = QPoint(found.captured(2).toInt(), found.captured(3).toInt());
  }
  return places;
}

// A home whose library is the generated one of the run's size, with a first
// thought of `firstThoughtBlocks` blocks in focus, or with a canvas of 500
// cards on screen; made once per shape (one at a time: at a million blocks
// the file takes 600 MB).
struct Home {
  std::unique_ptr<QTemporaryDir> folder;
  std::vector<Block> firstThought;
};

Home& homeFor(int firstThoughtBlocks, bool canvas) {
  static std::map<std::pair<int, bool>, Home> homes;
  const std::pair key(firstThoughtBlocks, canvas);
  if (!homes.contains(key)) homes.clear();
  Home& home = homes[key];
  if (home.folder) return home;
  home.folder = std::make_unique<QTemporaryDir>();
  LibraryShape shape = benchLibraryShape();
  shape.firstThoughtBlocks = firstThoughtBlocks;
  Archive archive;
  archive.collection = generateLibrary(shape);
  const QString first = generatedThoughtID(0);
  archive.session.focused = ContentRef::thought(first);
  home.firstThought = content(archive.collection, ContentRef::thought(first));
  if (canvas) {
    std::vector<Card> cards;
    for (const auto& [id, thought] : archive.collection.thoughts) {
      if (cards.size() == 500) break;
      if (thought.trashed) continue;
      Card card;
      card.ref = ContentRef::thought(id);
      card.x = 360.0 * static_cast<double>(cards.size() % 25);
      card.y = 320.0 * static_cast<double>(cards.size() / 25);
      card.kept = true;
      card.manuallyPlaced = true;
      cards.push_back(card);
    }
    SystemClock clock;
    Workspace workspace =
        Workspace::make(QStringLiteral("BENCH-CANVAS"), QStringLiteral("Canvas"), std::nullopt, cards, clock);
    workspace.saved = true;
    archive.collection.workspaces.set(workspace.id, workspace);
    archive.session = AppSession{std::nullopt, workspace.id, true};
  }
  const QString library = home.folder->filePath(QStringLiteral("data/Orvane"));
  QDir().mkpath(library);
  LibraryDisk disk;
  if (!disk.write(archive, QDir(library).filePath(QStringLiteral("collection.sqlite")))) std::abort();
  return home;
}

// A fresh home holding a copy of the generated library, so a start meets the
// library as it was written (a program's edits and undo steps stay behind).
std::unique_ptr<QTemporaryDir> freshHome(const Home& home) {
  auto fresh = std::make_unique<QTemporaryDir>();
  QDir().mkpath(fresh->filePath(QStringLiteral("data/Orvane")));
  QFile::copy(home.folder->filePath(QStringLiteral("data/Orvane/collection.sqlite")),
              fresh->filePath(QStringLiteral("data/Orvane/collection.sqlite")));
  return fresh;
}

// An update wide enough to be writing painted again (the caret's blinking
// paints a sliver) within `area`.
std::function<bool(const ScreenProbe::Update&)> writingIn(const QRect& area) {
  return [area](const ScreenProbe::Update& update) {
    return update.area.width() >= 40 && update.area.height() >= 8 && area.intersects(update.area);
  };
}

// Where a click puts the caret into the first screen of writing: right of
// the sidebar, a third of the way down.
QPoint intoTheWriting(const QRect& window) {
  return window.topLeft() + QPoint(window.width() * 62 / 100, window.height() * 30 / 100);
}

// Another line of the first screen, for a click that moves the caret from
// where the one before put it.
QPoint lowerInTheWriting(const QRect& window) {
  return window.topLeft() + QPoint(window.width() * 62 / 100, window.height() * 45 / 100);
}

// The stretch of the screen where a click at `point` puts the caret: the
// line clicked, or the next one up or down where the point falls between
// paragraphs, from well left of the point (where the line ends before it,
// the caret stands at its end) to just right of it. The block handles that
// hovering shows stand further left, beside the text.
QRect caretStretchOf(const QPoint& point) {
  return QRect(point.x() - 240, point.y() - 12, 249, 25);
}

// An update that draws the caret on the line clicked at `point`: a sliver
// (narrower than a block's handles beside the text) a line high, or any
// update after which that stretch of the screen (caretStretchOf) differs
// from `before`, grabbed before the click: a caret drawn as the writing is
// painted again. The text stays as it was, so what changes there is the
// caret; the window's other updates (the spelling's underlines, the handles
// shown on hovering) are not the click's result.
std::function<bool(const ScreenProbe::Update&)> caretOnTheLineOf(const QPoint& point, const QImage& before) {
  const QRect stretch = caretStretchOf(point);
  return [point, stretch, before](const ScreenProbe::Update& update) {
    const bool sliver = update.area.width() <= 16 && update.area.height() <= 60 && update.area.top() - 8 <= point.y() &&
                        point.y() <= update.area.bottom() + 8 && update.area.left() <= point.x() + 8;
    return sliver || (update.area.intersects(stretch) && screen().probe->grab(stretch) != before);
  };
}

// VELMORA_BENCH_SCREENSHOT names a file for what the screen shows when a
// wait fails or a benchmark of keys ends.
void keepScreenshot() {
  if (const QString file = qEnvironmentVariable("VELMORA_BENCH_SCREENSHOT"); !file.isEmpty())
    screen().probe->grab(QRect(0, 0, 3440, 1000)).save(file);
}

// Records the waits of one benchmark (of `what`) and reports them.
struct Waits {
  std::string what = "the program";
  std::vector<double> ms;
  bool add(benchmark::State& state, Clock::time_point from, const std::optional<ScreenProbe::Update>& update) {
    if (!update) {
      keepScreenshot();
      failure = "nothing of " + what + " reached the screen within the time allowed (wait " +
                std::to_string(ms.size() + 1) + ")";
      state.SkipWithError(failure.c_str());
      return false;
    }
    ms.push_back(millisecondsBetween(from, update->at));
    return true;
  }
  // Kept while the benchmark runs: the library holds on to the text.
  std::string failure;
};

// The key typed at the caret: a character, then a Backspace taking it back.
std::uint32_t typedKey(std::size_t index) {
  return index % 2 == 0 ? std::uint32_t('x') : std::uint32_t(ScreenProbe::backspace);
}

const milliseconds kQuiet(120);
const milliseconds kPatience(60000);

// VELMORA_BENCH_PERF names a file for a profile of the program (perf,
// DWARF call graphs) over the keys timed (BM_KeyToScreen), the first
// Return (BM_FirstReturnToScreen, the last start's), the palette's words
// (BM_PaletteToScreen, the last start's) or the screens opened
// (BM_ScreensAfterOpening, the last start's, from its first paint); none
// when unset.
std::unique_ptr<QProcess> profileOf(OnScreen& program) {
  const QString file = qEnvironmentVariable("VELMORA_BENCH_PERF");
  if (file.isEmpty()) return nullptr;
  auto perf = std::make_unique<QProcess>();
  perf->start(QStringLiteral("perf"),
              {QStringLiteral("record"), QStringLiteral("-k"), QStringLiteral("CLOCK_MONOTONIC"), QStringLiteral("-F"),
               QStringLiteral("800"), QStringLiteral("--call-graph"), QStringLiteral("dwarf,32768"),
               QStringLiteral("-o"), file, QStringLiteral("-p"), QString::number(program.processId())});
  perf->waitForStarted(10000);
  return perf;
}

// Stops a profile as by Ctrl+C, so that it writes what it recorded.
void stopProfile(const std::unique_ptr<QProcess>& perf) {
  if (!perf) return;
  ::kill(pid_t(perf->processId()), SIGINT);
  perf->waitForFinished(120000);
}

// The keyboard given to `window` (there is no window manager to do it on a
// click) and a click into its writing, then the screen settled.
void clickIntoTheWriting(const Window& window) {
  ScreenProbe& probe = *screen().probe;
  probe.giveKeyboard(window);
  probe.click(intoTheWriting(window.area));
  probe.settle(kQuiet, kPatience);
}

// Starts `program`, waits for its `ready` line and its window, and clicks
// into its writing; its window.
std::optional<Window> showAndClick(OnScreen& program, const QString& ready, benchmark::State& state) {
  if (!program.waitForSaying(ready)) {
    state.SkipWithError("the program did not show its window");
    return std::nullopt;
  }
  const std::optional<Window> window = program.window();
  if (!window) {
    state.SkipWithError("no window of the program on the screen");
    return std::nullopt;
  }
  clickIntoTheWriting(*window);
  return window;
}

void BM_KeyToScreen(benchmark::State& state) {
  Screen& shared = screen();
  if (!shared.probe) return state.SkipWithError(shared.failure.toStdString().c_str());
  ScreenProbe& probe = *shared.probe;
  const int blocks = smokeRun() ? std::min<int>(int(state.range(0)), 400) : int(state.range(0));
  Home& home = homeFor(blocks, false);
  const auto runHome = freshHome(home);
  // The same paragraphs for the bare editor, one a line.
  const QString paragraphs = runHome->filePath(QStringLiteral("paragraphs.txt"));
  {
    QFile file(paragraphs);
    file.open(QIODevice::WriteOnly);
    for (const Block& block : home.firstThought) file.write(plainText(block).replace(u'\n', u' ').toUtf8() + '\n');
  }
  OnScreen program(programPath(), {}, runHome->path(), kLogging);
  const std::optional<Window> programWindow = showAndClick(program, QStringLiteral("root view painted"), state);
  if (!programWindow) return;
  // The bare editor beside it, left of the program (which shows centred).
  OnScreen bare(besideBenchmarks(QStringLiteral("support/velmora_bare_text_edit")),
                {paragraphs, QStringLiteral("-qwindowgeometry"), QStringLiteral("1120x800+0+0")}, runHome->path(),
                QString());
  const std::optional<Window> bareWindow = showAndClick(bare, QStringLiteral("text edit painted"), state);
  if (!bareWindow) return;

  Waits programWaits, bareWaits{"the bare editor"};
  const auto profile = profileOf(program);
  std::size_t index = 0;
  for (auto _ : state) {
    // A click gives each window the keyboard (and the caret its place)
    // before its key; the screen settles in between.
    const std::uint32_t key = typedKey(index++);
    clickIntoTheWriting(*programWindow);
    const Clock::time_point programKey = probe.press(key);
    if (!programWaits.add(state, programKey, probe.nextUpdate(writingIn(programWindow->area), kPatience))) break;
    clickIntoTheWriting(*bareWindow);
    const Clock::time_point bareKey = probe.press(key);
    if (!bareWaits.add(state, bareKey, probe.nextUpdate(writingIn(bareWindow->area), kPatience))) break;
    state.SetIterationTime(programWaits.ms.back() / 1000);
  }
  stopProfile(profile);
  keepScreenshot();
  state.counters["medianMs"] = median(programWaits.ms);
  state.counters["bareMedianMs"] = median(bareWaits.ms);
  state.counters["ratio"] = median(programWaits.ms) / std::max(1e-3, median(bareWaits.ms));
}

// Starts the program and clicks into its writing; its window.
std::optional<Window> startAndClick(OnScreen& program, benchmark::State& state) {
  return showAndClick(program, QStringLiteral("root view painted"), state);
}

void BM_FirstReturnToScreen(benchmark::State& state) {
  Screen& shared = screen();
  if (!shared.probe) return state.SkipWithError(shared.failure.toStdString().c_str());
  ScreenProbe& probe = *shared.probe;
  Home& home = homeFor(200, false);
  Waits waits;
  for (auto _ : state) {
    state.PauseTiming();
    const auto runHome = freshHome(home);
    OnScreen program(programPath(), {}, runHome->path(), kLogging);
    const std::optional<Window> window = startAndClick(program, state);
    if (!window) break;
    const auto profile = profileOf(program);
    if (profile) probe.settle(milliseconds(500), kPatience); // perf attached
    state.ResumeTiming();
    const Clock::time_point pressed = probe.press(ScreenProbe::enter);
    if (!waits.add(state, pressed, probe.nextUpdate(writingIn(window->area), kPatience))) break;
    stopProfile(profile);
    state.SetIterationTime(waits.ms.back() / 1000);
  }
  state.counters["medianMs"] = median(waits.ms);
  state.counters["worstMs"] = waits.ms.empty() ? 0 : *std::ranges::max_element(waits.ms);
}

void BM_FirstUndoToScreen(benchmark::State& state) {
  Screen& shared = screen();
  if (!shared.probe) return state.SkipWithError(shared.failure.toStdString().c_str());
  ScreenProbe& probe = *shared.probe;
  Home& home = homeFor(200, false);
  Waits waits;
  for (auto _ : state) {
    state.PauseTiming();
    const auto runHome = freshHome(home);
    OnScreen program(programPath(), {}, runHome->path(), kLogging);
    const std::optional<Window> window = startAndClick(program, state);
    if (!window) break;
    probe.press('x');
    if (!probe.nextUpdate(writingIn(window->area), kPatience)) break;
    probe.settle(kQuiet, kPatience);
    state.ResumeTiming();
    const Clock::time_point pressed = probe.press('z', true);
    if (!waits.add(state, pressed, probe.nextUpdate(writingIn(window->area), kPatience))) break;
    state.SetIterationTime(waits.ms.back() / 1000);
  }
  state.counters["medianMs"] = median(waits.ms);
  state.counters["worstMs"] = waits.ms.empty() ? 0 : *std::ranges::max_element(waits.ms);
}

// A line of the program's log looked for while updates are waited for:
// once seen, it was said after the last look that did not find it, the
// moment an update of what it names comes after.
class Saying {
public:
  Saying(OnScreen& program, QString line, Clock::time_point from = Clock::now())
      : program_(program), line_(std::move(line)), notYet_(from) {}
  void look() {
    if (saidAfter_) return;
    const Clock::time_point now = Clock::now();
    if (program_.said(line_)) {
      saidAfter_ = notYet_;
      seenAt_ = now;
    } else
      notYet_ = now;
  }
  // Whether the line had been said by `moment`, as far as the looks tell.
  bool saidBy(Clock::time_point moment) const { return saidAfter_ && moment >= *saidAfter_; }
  // When a look first found it.
  std::optional<Clock::time_point> seenAt() const { return seenAt_; }

private:
  OnScreen& program_;
  QString line_;
  Clock::time_point notYet_;
  std::optional<Clock::time_point> saidAfter_, seenAt_;
};

// Types `word` as one burst into the palette and waits for its rows on the
// screen: the first update of the palette's list after the program said it
// lists them (the field's echo and "Searching…" come before). The wait from
// the last key, or none.
std::optional<double> rowsOf(OnScreen& program, const QRect& window, const QString& word) {
  ScreenProbe& probe = *screen().probe;
  program.forgetSaying();
  Clock::time_point last;
  for (const QChar letter : word) last = probe.press(letter.unicode());
  Saying listed(program, QStringLiteral("rows for \"%1\"").arg(word));
  const auto look = [&] { listed.look(); };
  const std::optional<ScreenProbe::Update> rows = probe.nextUpdate(
      [&](const ScreenProbe::Update& update) {
        look();
        return listed.saidBy(update.at) && update.area.height() >= 30 && update.area.width() >= 200 &&
               window.intersects(update.area);
      },
      kPatience, look);
  if (!rows) return std::nullopt;
  return millisecondsBetween(last, rows->at);
}

const std::vector<QString> kCommonWords = {QStringLiteral("lantern"), QStringLiteral("harbor"),
                                           QStringLiteral("garden"),  QStringLiteral("river"),
                                           QStringLiteral("morning"), QStringLiteral("signal")};

void BM_PaletteToScreen(benchmark::State& state) {
  Screen& shared = screen();
  if (!shared.probe) return state.SkipWithError(shared.failure.toStdString().c_str());
  ScreenProbe& probe = *shared.probe;
  Home& home = homeFor(200, false);
  std::vector<double> first, later;
  for (auto _ : state) {
    const auto runHome = freshHome(home);
    OnScreen program(programPath(), {}, runHome->path(), kLogging);
    if (!program.waitForSaying(QStringLiteral("root view painted"))) return state.SkipWithError("no root view");
    const std::optional<Window> window = program.window();
    if (!window) return state.SkipWithError("no window");
    clickIntoTheWriting(*window);
    probe.press('k', true);
    if (!probe.nextUpdate(writingIn(window->area), kPatience)) return state.SkipWithError("no palette");
    probe.settle(kQuiet, kPatience);
    const auto profile = profileOf(program);
    if (profile) probe.settle(milliseconds(500), kPatience); // perf attached
    const std::optional<double> firstWait = rowsOf(program, window->area, kCommonWords.front());
    if (!firstWait) return state.SkipWithError("the first word's rows never showed");
    first.push_back(*firstWait);
    state.SetIterationTime(*firstWait / 1000);
    for (std::size_t word = 1; word < (smokeRun() ? 2 : kCommonWords.size()); ++word) {
      probe.settle(kQuiet, kPatience);
      probe.press('a', true);
      const std::optional<double> wait = rowsOf(program, window->area, kCommonWords[word]);
      if (!wait) return state.SkipWithError("a later word's rows never showed");
      later.push_back(*wait);
    }
    stopProfile(profile);
  }
  state.counters["firstMs"] = median(first);
  state.counters["laterMs"] = median(later);
}

void BM_CanvasZoomOutToScreen(benchmark::State& state) {
  Screen& shared = screen();
  if (!shared.probe) return state.SkipWithError(shared.failure.toStdString().c_str());
  ScreenProbe& probe = *shared.probe;
  Home& home = homeFor(200, true);
  const auto runHome = freshHome(home);
  OnScreen program(programPath(), {}, runHome->path(), kLogging);
  if (!program.waitForSaying(QStringLiteral("root view painted"))) return state.SkipWithError("no root view");
  const std::optional<Window> window = program.window();
  if (!window) return state.SkipWithError("no window");
  const QPoint middle = window->area.center();
  probe.movePointer(middle);
  probe.settle(milliseconds(500), kPatience);
  const auto large = [&](const ScreenProbe::Update& update) {
    return update.area.width() >= 300 && update.area.height() >= 300 && window->area.intersects(update.area);
  };
  // Room to zoom out: in by as many notches as are timed.
  const int steps = int(state.max_iterations);
  for (int step = 0; step < steps; ++step) {
    probe.wheel(middle, 1, true);
    probe.nextUpdate(large, kPatience);
    probe.settle(kQuiet, kPatience);
  }
  Waits waits;
  for (auto _ : state) {
    probe.settle(kQuiet, kPatience);
    const Clock::time_point turned = probe.wheel(middle, -1, true);
    if (!waits.add(state, turned, probe.nextUpdate(large, kPatience))) break;
    state.SetIterationTime(waits.ms.back() / 1000);
  }
  state.counters["medianMs"] = median(waits.ms);
  state.counters["worstMs"] = waits.ms.empty() ? 0 : *std::ranges::max_element(waits.ms);
}

void BM_FirstSecondsAfterOpening(benchmark::State& state) {
  Screen& shared = screen();
  if (!shared.probe) return state.SkipWithError(shared.failure.toStdString().c_str());
  ScreenProbe& probe = *shared.probe;
  Home& home = homeFor(200, false);
  std::vector<double> longest;
  std::map<std::string, std::vector<double>> each;
  const bool listEach = std::getenv("VELMORA_BENCH_EACH") != nullptr;
  const auto secondsSinceEpoch = [](Clock::time_point at) {
    return std::chrono::duration<double>(at.time_since_epoch()).count();
  };
  for (auto _ : state) {
    const auto runHome = freshHome(home);
    OnScreen program(programPath(), {}, runHome->path(), kLogging);
    if (!program.waitForSaying(QStringLiteral("root view painted"))) return state.SkipWithError("no root view");
    const Clock::time_point opened = Clock::now();
    const std::optional<Window> window = program.window();
    if (!window) return state.SkipWithError("no window");
    double worst = 0;
    const auto timed = [&](const char* name, Clock::time_point from,
                           const std::function<bool(const ScreenProbe::Update&)>& shows) {
      const std::optional<ScreenProbe::Update> update = probe.nextUpdate(shows, kPatience);
      const double ms = update ? millisecondsBetween(from, update->at) : double(kPatience.count());
      each[name].push_back(ms);
      if (listEach) std::fprintf(stderr, "%s %.1f at %.6f\n", name, ms, secondsSinceEpoch(from));
      worst = std::max(worst, ms);
      probe.settle(milliseconds(50), kPatience);
    };
    const auto span = smokeRun() ? std::chrono::seconds(1) : std::chrono::seconds(5);
    const auto within = [&] { return Clock::now() - opened < span; };
    const auto writing = writingIn(window->area);
    // The keyboard given as a window manager gives it to a window shown,
    // and the window's repaint on becoming active over before the first click.
    probe.giveKeyboard(*window);
    probe.settle(milliseconds(50), milliseconds(1000));
    for (int round = 0; within(); ++round) {
      // Each round's click is on another line than the last one's, so that
      // the caret moves and shows where it was clicked.
      const QPoint clicked = round % 2 == 0 ? intoTheWriting(window->area) : lowerInTheWriting(window->area);
      const QImage before = probe.grab(caretStretchOf(clicked));
      timed("click", probe.click(clicked), caretOnTheLineOf(clicked, before));
      if (!within()) break;
      timed("key", probe.press('x'), writing);
      if (!within()) break;
      timed("return", probe.press(ScreenProbe::enter), writing);
      if (!within()) break;
      timed("undo", probe.press('z', true), writing);
      if (!within()) break;
      timed("palette", probe.press('k', true), writing);
      if (!within()) break;
      const std::optional<double> rows = rowsOf(program, window->area, kCommonWords.front());
      each["rows"].push_back(rows.value_or(double(kPatience.count())));
      if (listEach) std::fprintf(stderr, "rows %.1f\n", each["rows"].back());
      worst = std::max(worst, rows.value_or(double(kPatience.count())));
      probe.settle(milliseconds(50), kPatience);
      timed("escape", probe.press(ScreenProbe::escape), writing);
      if (!within()) break;
      timed("scroll", probe.wheel(intoTheWriting(window->area), -3), writing);
    }
    longest.push_back(worst);
    state.SetIterationTime(worst / 1000);
  }
  state.counters["longestMs"] = median(longest);
  for (const auto& [name, waits] : each) {
    state.counters[name + "Ms"] = *std::ranges::max_element(waits);
    state.counters[name + "MedianMs"] = median(waits);
  }
}

// A start: from the moment the process was asked for until the update of its
// window that showed what `painted` (its log line, said once that picture was
// flushed) says; its resident memory `settle` after, when asked.
struct Start {
  double ms = 0;
  double residentMB = 0;
};

// An update that is a whole window's picture, or most of it.
bool wholeWindow(const ScreenProbe::Update& update) {
  return update.area.width() >= 560 && update.area.height() >= 400;
}

std::optional<Start> startOnce(const QString& path, const QString& home, const QString& painted,
                               std::optional<std::chrono::seconds> settle = std::nullopt) {
  ScreenProbe& probe = *screen().probe;
  probe.settle(milliseconds(50), kPatience);
  probe.forget();
  const Clock::time_point asked = Clock::now();
  OnScreen program(path, {}, home, kLogging);
  // The line is said once the picture was flushed, but the server may
  // report the update before the line is read or after it: the picture is
  // the first whole-window update received after the line was seen, or,
  // when none follows within a grace, the last one received before (a
  // window shown before the library was read paints earlier ones).
  Saying line(program, painted, asked);
  const auto look = [&] { line.look(); };
  std::optional<ScreenProbe::Update> shown, before;
  const milliseconds grace(2000);
  while (!shown && program.running() && Clock::now() - asked < kPatience) {
    shown = probe.nextUpdate(
        [&](const ScreenProbe::Update& update) {
          look();
          if (!wholeWindow(update)) return false;
          if (line.saidBy(update.at)) return true;
          before = update;
          return false;
        },
        milliseconds(20), look);
    if (!shown && before && line.seenAt() && Clock::now() - *line.seenAt() >= grace) shown = before;
  }
  if (!shown) return std::nullopt;
  Start start{millisecondsBetween(asked, shown->at)};
  if (settle) {
    program.readFor(*settle);
    start.residentMB = residentMegabytes(program.processId());
  }
  return start;
}

// Starts to the first picture, the program's and a bare Qt window's in turn:
// /0 on a new library, /1 on the generated library of the run's size (its
// root view painted; resident memory 5 s after). `ratio` is the program's
// median over the bare window's.
void BM_StartToScreen(benchmark::State& state) {
  Screen& shared = screen();
  if (!shared.probe) return state.SkipWithError(shared.failure.toStdString().c_str());
  const bool generated = state.range(0) == 1;
  const QString bareWindow = besideBenchmarks(QStringLiteral("support/velmora_bare_window"));
  Home* home = generated ? &homeFor(200, false) : nullptr;
  std::vector<double> program, bare, resident;
  for (auto _ : state) {
    const auto runHome = home ? freshHome(*home) : std::make_unique<QTemporaryDir>();
    const auto bareHome = std::make_unique<QTemporaryDir>();
    const std::optional<Start> floor = startOnce(bareWindow, bareHome->path(), QStringLiteral("window painted"));
    if (!floor) return state.SkipWithError("the bare window never showed");
    const std::optional<Start> start =
        startOnce(programPath(), runHome->path(), QStringLiteral("root view painted"),
                  generated && !smokeRun() ? std::optional(std::chrono::seconds(5)) : std::nullopt);
    if (!start) return state.SkipWithError("the program's root view never showed");
    bare.push_back(floor->ms);
    program.push_back(start->ms);
    if (generated) resident.push_back(start->residentMB);
    state.SetIterationTime(start->ms / 1000);
  }
  state.counters["medianMs"] = median(program);
  state.counters["worstMs"] = program.empty() ? 0 : *std::ranges::max_element(program);
  state.counters["bareMedianMs"] = median(bare);
  state.counters["ratio"] = median(program) / std::max(1e-3, median(bare));
  if (generated) state.counters["residentMB"] = median(resident);
}

// A screen of the sidebar: the benchmark's name for it and its row's name
// in the sidebar's log (a workspace's row is named by its id, found then).
struct Destination {
  std::string name;
  QString row;
};

// Tasks comes last: leaving it while its rows are still being made waits
// for them, a wait of its own ("afterTasks", the next screen's).
const std::vector<Destination> kDestinations = {
    {"library", QStringLiteral("sidebar-library")}, {"trash", QStringLiteral("Trash")},
    {"history", QStringLiteral("sidebar-history")}, {"workspace", QStringLiteral("workspace-")},
    {"settings", QStringLiteral("Settings")},       {"tasks", QStringLiteral("sidebar-tasks")}};

// The place of `row` in the sidebar's log (the first workspace's for
// "workspace-"), on the screen; none until the sidebar said it.
std::optional<QPoint> rowOnScreen(OnScreen& program, const Window& window, const QString& row) {
  const std::map<QString, QPoint> places = sidebarPlaces(program.saying());
  const auto found = row.endsWith(u'-')
                         ? std::ranges::find_if(places, [&](const auto& place) { return place.first.startsWith(row); })
                         : places.find(row);
  if (found == places.end()) return std::nullopt;
  return window.area.topLeft() + found->second;
}

void BM_ScreensAfterOpening(benchmark::State& state) {
  Screen& shared = screen();
  if (!shared.probe) return state.SkipWithError(shared.failure.toStdString().c_str());
  ScreenProbe& probe = *shared.probe;
  Home& home = homeFor(200, false);
  std::vector<double> longest;
  std::map<std::string, std::vector<double>> each, first;
  const bool listEach = std::getenv("VELMORA_BENCH_EACH") != nullptr;
  // Kept while the benchmark runs: the library holds on to the text.
  std::string failure;
  for (auto _ : state) {
    const auto runHome = freshHome(home);
    OnScreen program(programPath(), {}, runHome->path(), kLogging);
    if (!program.waitForSaying(QStringLiteral("root view painted"))) return state.SkipWithError("no root view");
    const Clock::time_point opened = Clock::now();
    const std::optional<Window> window = program.window();
    if (!window) return state.SkipWithError("no window");
    const auto profile = profileOf(program);
    // The sidebar says where its rows are once they took their places.
    for (const Destination& destination : kDestinations)
      if (!program.waitForSaying(QStringLiteral("sidebar row ") + destination.row, milliseconds(20000)))
        return state.SkipWithError("the sidebar never said where a row is");
    probe.giveKeyboard(*window);
    // A screen shows when a screen's worth of the window right of the
    // sidebar is painted (a repaint reaches the server as a few rectangles,
    // counted together); a row's hover or selection is in the sidebar, a
    // caret's blinking a sliver. The sidebar's top rows stand in its middle.
    const int sidebarRight = window->area.left() + 2 * sidebarPlaces(program.saying())[kDestinations.front().row].x();
    const auto paintedRightOfTheSidebar = [&](const ScreenProbe::Update& update) {
      return update.area.left() >= sidebarRight && window->area.intersects(update.area)
                 ? qint64(update.area.width()) * update.area.height()
                 : 0;
    };
    const auto span = smokeRun() ? std::chrono::seconds(1) : std::chrono::seconds(5);
    double worst = 0;
    // Opens a screen by its row and times it under `name`; false when it
    // never showed.
    const auto open = [&](const Destination& destination, int round, const std::string& name) {
      const std::optional<QPoint> row = rowOnScreen(program, *window, destination.row);
      if (!row) {
        state.SkipWithError("a sidebar row is not on the screen");
        return false;
      }
      probe.movePointer(*row);
      probe.settle(kQuiet, kPatience);
      // The Trash's rows the first time, told by the page saying where a
      // row's Restore is (said when it is first painted there).
      const bool trashRows = round == 0 && destination.name == "trash";
      const qsizetype saidBefore = program.saying().size();
      Clock::time_point notYet = Clock::now();
      std::optional<Clock::time_point> saidAfter;
      const auto look = [&] {
        if (!trashRows || saidAfter) return;
        const Clock::time_point now = Clock::now();
        if (program.saying().indexOf(QStringLiteral("trash row "), saidBefore) >= 0)
          saidAfter = notYet;
        else
          notYet = now;
      };
      std::optional<Clock::time_point> shown;
      qint64 painted = 0;
      const Clock::time_point clicked = probe.click(*row);
      const std::optional<ScreenProbe::Update> last = probe.nextUpdate(
          [&](const ScreenProbe::Update& update) {
            look();
            painted += paintedRightOfTheSidebar(update);
            if (!shown && painted >= 300 * 300) shown = update.at;
            if (!trashRows) return shown.has_value();
            return shown && saidAfter && update.at >= *saidAfter && update.area.width() >= 200 &&
                   update.area.height() >= 30 && window->area.intersects(update.area);
          },
          kPatience, look);
      if (!shown) {
        keepScreenshot();
        failure = "the screen " + name + " never showed";
        state.SkipWithError(failure.c_str());
        return false;
      }
      const double ms = millisecondsBetween(clicked, *shown);
      each[name].push_back(ms);
      if (round == 0) first[name].push_back(ms);
      worst = std::max(worst, ms);
      if (listEach)
        std::fprintf(stderr, "%s %.1f at %.6f (round %d)\n", name.c_str(), ms,
                     std::chrono::duration<double>(clicked.time_since_epoch()).count(), round);
      if (trashRows) {
        const double rowsMs = last ? millisecondsBetween(clicked, last->at) : double(kPatience.count());
        each["trashRows"].push_back(rowsMs);
        if (listEach) std::fprintf(stderr, "trash rows %.1f\n", rowsMs);
      }
      probe.settle(kQuiet, kPatience);
      return true;
    };
    int round = 0;
    for (; round == 0 || Clock::now() - opened < span; ++round)
      for (const Destination& destination : kDestinations)
        if (!open(destination, round,
                  round > 0 && &destination == &kDestinations.front() ? "afterTasks" : destination.name))
          return;
    // The first screen once more, after the last round's Tasks.
    if (!open(kDestinations.front(), round, "afterTasks")) return;
    stopProfile(profile);
    longest.push_back(worst);
    state.SetIterationTime(worst / 1000);
  }
  state.counters["longestMs"] = median(longest);
  for (const auto& [name, waits] : each) state.counters[name + "Ms"] = *std::ranges::max_element(waits);
  for (const auto& [name, waits] : first) state.counters[name + "FirstMs"] = median(waits);
}

void registerAll() {
  const bool smoke = smokeRun();
  auto* keys = benchmark::RegisterBenchmark("BM_KeyToScreen", BM_KeyToScreen)->Arg(200);
  if (!smoke) keys->Arg(2000)->Arg(5000);
  // VELMORA_BENCH_KEYS: how many keys each side, for a longer profile.
  const int keyCount = qEnvironmentVariableIntValue("VELMORA_BENCH_KEYS");
  keys->Iterations(smoke ? 2 : keyCount > 0 ? keyCount : 40)->UseManualTime()->Unit(benchmark::kMillisecond);
  for (auto* benchmark : {benchmark::RegisterBenchmark("BM_FirstReturnToScreen", BM_FirstReturnToScreen),
                          benchmark::RegisterBenchmark("BM_FirstUndoToScreen", BM_FirstUndoToScreen),
                          benchmark::RegisterBenchmark("BM_PaletteToScreen", BM_PaletteToScreen),
                          benchmark::RegisterBenchmark("BM_FirstSecondsAfterOpening", BM_FirstSecondsAfterOpening),
                          benchmark::RegisterBenchmark("BM_ScreensAfterOpening", BM_ScreensAfterOpening)})
    benchmark->Iterations(smoke ? 1 : 5)->UseManualTime()->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_StartToScreen", BM_StartToScreen)
      ->Arg(0)
      ->Arg(1)
      ->Iterations(smoke ? 1 : 5)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_CanvasZoomOutToScreen", BM_CanvasZoomOutToScreen)
      ->Iterations(smoke ? 2 : 10)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  registerAll();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
