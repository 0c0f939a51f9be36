// The live editor as the program shows it (the root view's focused-thought
// page, offscreen) on the 2,000-block thought of the generated 100k-block
// library, with a real store over a library file:
// - one typed character, key event to persisted step: the text view's key
//   handling, the pipeline's one-paragraph decode, the store's quick path,
//   the step, and the publication with the editor's update (no paint);
//   beside it the same key in a bare text view (Qt's own handling and
//   relayout) and the store's quick path alone, so the editor's own share
//   can be told;
// - Return in the middle of the thought, key event to persisted step;
// - a keystroke to the painted viewport (layout and paint included), median;
// - opening the thought to its first paint.
// Counters: store publications per keystroke.
#include "Velmora/editor/BlockEditor.h"
#include "Velmora/shell/FocusedThought.h"
#include "Velmora/shell/RootView.h"
#include "Velmora/store/AppStore.h"
#include "Velmora/store/DelayedCalls.h"
#include "Velmora/store/StoreNeighbours.h"
#include "Velmora/store/WritingEdits.h"
#include "bench/support/BenchMain.h"
#include "bench/support/BenchStore.h"
#include "bench/support/SharedFixture.h"
#include "tests/support/QuietNeighbours.h"

#include "Velmora/store/Preferences.h"
#include "bench/support/BenchLibrary.h"
#include "core/history/WritingEdit.h"
#include "core/model/Availability.h"
#include "core/storage/LibraryDisk.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>

using namespace velmora;

namespace {

using Steady = std::chrono::steady_clock;

void key(QWidget* widget, int code, const QString& text) {
  QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier, text);
  QApplication::sendEvent(widget, &press);
  QKeyEvent release(QEvent::KeyRelease, code, Qt::NoModifier, text);
  QApplication::sendEvent(widget, &release);
}

const ContentRef kThought = ContentRef::thought(generatedThoughtID(0));

// The middle paragraph of the thought with some text, and where its middle is.
qsizetype middleOfAParagraph(BlockEditorCoordinator& coordinator) {
  const std::vector<Block>& blocks = coordinator.lastBlocks();
  for (std::size_t i = blocks.size() / 2; i < blocks.size(); ++i) {
    if (blocks[i].kind != BlockKind::paragraph || blocks[i].text.size() < 8) continue;
    if (const auto range = coordinator.range(blocks[i].id)) return range->location + blocks[i].text.size() / 2;
  }
  std::abort();
}

struct Fixture {
  QTemporaryDir dir;
  Preferences preferences{dir.filePath(QStringLiteral("preferences.ini"))};
  SystemClock clock;
  QtDelayedCalls delays;
  velmora::testing::QuietNeighbours neighbours;
  std::unique_ptr<LibraryDisk> disk;
  std::unique_ptr<AppStore> store;
  std::unique_ptr<RootView> root;
  int publications = 0;

  Fixture() {
    Archive archive;
    archive.collection = benchEditorLibrary();
    archive.session.focused = kThought;
    archive.activity = ActivityLedger{ActivityPolicy::fresh(clock.now(), true), std::nullopt, {}};
    disk = std::make_unique<LibraryDisk>();
    store = openBenchStore(dir.path(), archive, StoreEnvironment{*disk, preferences, clock, delays, neighbours});
    store->updateInterface([](InterfaceState& ui) { ui.editorFocusIntent = EditorFocusIntent::editing; });
    QObject::connect(store.get(), &AppStore::libraryChanged, store.get(), [this] { ++publications; });
    root = std::make_unique<RootView>(*store, AppearanceSettings{});
    root->resize(1120, 800);
    root->show();
    settle();
    if (!editor()) std::abort();
  }

  ~Fixture() {
    root.reset();
    store.reset();
    QCoreApplication::processEvents();
  }

  BlockEditor* editor() const { return root->focusedThought() ? root->focusedThought()->editor() : nullptr; }
  BlockTextView* view() const { return editor()->textView(); }
  // Layout, paint and timers: everything the event loop has.
  static void settle() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  }
  // Only the store's publication, as the next turn of the event loop
  // delivers it: no paint.
  void publish() { QCoreApplication::sendPostedEvents(store.get(), QEvent::MetaCall); }
};

Fixture& fixture() {
  return benchFixture<Fixture>();
}

void BM_KeyToPersisted(benchmark::State& state) {
  Fixture& f = fixture();
  f.editor()->coordinator().setSelectedRange({middleOfAParagraph(f.editor()->coordinator()), 0});
  Fixture::settle();
  const int before = f.publications;
  std::int64_t keystrokes = 0;
  double publication = 0;
  bool typing = true;
  for (auto _ : state) {
    if (typing)
      key(f.view(), Qt::Key_X, QStringLiteral("x"));
    else
      key(f.view(), Qt::Key_Backspace, QString());
    const auto published = Steady::now();
    f.publish();
    publication += std::chrono::duration<double, std::micro>(Steady::now() - published).count();
    typing = !typing;
    ++keystrokes;
    state.PauseTiming();
    Fixture::settle();
    state.ResumeTiming();
  }
  const double count = static_cast<double>(std::max<std::int64_t>(1, keystrokes));
  state.counters["publicationsPerKeystroke"] = static_cast<double>(f.publications - before) / count;
  // The publication with the pages' and the editor's update.
  state.counters["publicationUs"] = publication / count;
}
BENCHMARK(BM_KeyToPersisted)->Unit(benchmark::kMicrosecond);

// Qt's and the editor's share without the library's: the same keys while
// the library is held (nothing is persisted; the text view is kept
// editable for the measurement).
void BM_KeyWithTheLibraryHeld(benchmark::State& state) {
  Fixture& f = fixture();
  f.store->saving().hold();
  Fixture::settle();
  f.view()->setReadOnly(false);
  f.editor()->coordinator().setSelectedRange({middleOfAParagraph(f.editor()->coordinator()), 0});
  bool typing = true;
  for (auto _ : state) {
    if (typing)
      key(f.view(), Qt::Key_X, QStringLiteral("x"));
    else
      key(f.view(), Qt::Key_Backspace, QString());
    typing = !typing;
    state.PauseTiming();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    state.ResumeTiming();
  }
  // The text goes back to what the library holds.
  f.store->saving().release();
  Fixture::settle();
  f.editor()->coordinator().render(content(f.store->archive().collection, kThought), true);
  Fixture::settle();
}
BENCHMARK(BM_KeyWithTheLibraryHeld)->Unit(benchmark::kMicrosecond);

// Qt's share: the same keys in a text view showing the same text, with no
// editor behind it (key handling, the document's change and its relayout).
void BM_KeyInABareTextView(benchmark::State& state) {
  Fixture& f = fixture();
  BlockTextView bare(EditorAppearance{});
  bare.resize(f.view()->size());
  bare.editorText().setContent(
      BlockTypography::render(f.editor()->coordinator().lastBlocks(), f.editor()->coordinator().typographyContext()));
  bare.show();
  Fixture::settle();
  QTextCursor cursor = bare.textCursor();
  cursor.setPosition(f.view()->textCursor().position());
  bare.setTextCursor(cursor);
  bool typing = true;
  for (auto _ : state) {
    if (typing)
      key(&bare, Qt::Key_X, QStringLiteral("x"));
    else
      key(&bare, Qt::Key_Backspace, QString());
    typing = !typing;
    state.PauseTiming();
    Fixture::settle();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_KeyInABareTextView)->Unit(benchmark::kMicrosecond);

// The core's share: the library's quick path for one changed block.
void BM_CoreQuickPath(benchmark::State& state) {
  Fixture& f = fixture();
  std::vector<Block> blocks = content(f.store->archive().collection, kThought);
  Block& edited = blocks[blocks.size() / 2];
  edited.text += QStringLiteral("x");
  for (auto _ : state) {
    Collection library = f.store->archive().collection;
    benchmark::DoNotOptimize(
        updateExistingWriting(library, kThought, blocks, QStringLiteral("Edit text"), std::nullopt, f.clock.now()));
  }
}
BENCHMARK(BM_CoreQuickPath)->Unit(benchmark::kMicrosecond);

// The store's and the core's share as the editor meets it: the editor's
// list, one block changed, written through editExistingWriting (the quick
// path, the step, the transaction), the publication not delivered.
void BM_StoreEditOfTheShownList(benchmark::State& state) {
  Fixture& f = fixture();
  std::vector<Block> blocks = f.editor()->coordinator().lastBlocks();
  Block& edited = blocks[blocks.size() / 2];
  const QString original = edited.text;
  const QString key = QStringLiteral("edit:") + kThought.id();
  bool typed = false;
  for (auto _ : state) {
    typed = !typed;
    edited.text = typed ? original + QStringLiteral("x") : original;
    if (!editExistingWriting(*f.store, kThought, blocks, QStringLiteral("Edit text"), key))
      state.SkipWithError("the store refused");
    state.PauseTiming();
    Fixture::settle();
    state.ResumeTiming();
  }
  // The editor shows what the store holds again.
  edited.text = original;
  editExistingWriting(*f.store, kThought, blocks, QStringLiteral("Edit text"), key);
  Fixture::settle();
}
BENCHMARK(BM_StoreEditOfTheShownList)->Unit(benchmark::kMicrosecond);

void BM_ReturnToPersisted(benchmark::State& state) {
  Fixture& f = fixture();
  const int before = f.publications;
  std::int64_t keystrokes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    f.editor()->coordinator().setSelectedRange({middleOfAParagraph(f.editor()->coordinator()), 0});
    Fixture::settle();
    const int published = f.publications;
    state.ResumeTiming();
    key(f.view(), Qt::Key_Return, QStringLiteral("\r"));
    f.publish();
    state.PauseTiming();
    keystrokes += 1;
    if (f.publications != published + 1) state.SkipWithError("not one publication");
    // Joined again (untimed), so the thought keeps its size.
    key(f.view(), Qt::Key_Backspace, QString());
    Fixture::settle();
    state.ResumeTiming();
  }
  state.counters["blocks"] = static_cast<double>(f.editor()->coordinator().lastBlocks().size());
  (void)before;
}
BENCHMARK(BM_ReturnToPersisted)->Unit(benchmark::kMillisecond);

// A keystroke until the viewport is painted: the key, the publication, the
// document's layout and the paint of the visible part.
void BM_KeystrokeToPaintedViewport(benchmark::State& state) {
  Fixture& f = fixture();
  f.editor()->coordinator().setSelectedRange({middleOfAParagraph(f.editor()->coordinator()), 0});
  f.view()->ensureCursorVisible();
  Fixture::settle();
  std::vector<double> times;
  bool typing = true;
  for (auto _ : state) {
    const auto start = Steady::now();
    if (typing)
      key(f.view(), Qt::Key_X, QStringLiteral("x"));
    else
      key(f.view(), Qt::Key_Backspace, QString());
    f.publish();
    f.view()->viewport()->repaint();
    const auto elapsed = std::chrono::duration<double>(Steady::now() - start).count();
    times.push_back(elapsed * 1000);
    state.SetIterationTime(elapsed);
    typing = !typing;
    Fixture::settle();
  }
  std::ranges::sort(times);
  if (!times.empty()) state.counters["medianMs"] = times[times.size() / 2];
}
BENCHMARK(BM_KeystrokeToPaintedViewport)->UseManualTime()->Unit(benchmark::kMillisecond);

// Opening the thought: the page and its editor made, the thought rendered,
// laid out as far as shown, and the viewport painted once.
void BM_OpenToFirstPaint(benchmark::State& state) {
  Fixture& f = fixture();
  QWidget window;
  window.resize(1120, 800);
  window.show();
  Fixture::settle();
  for (auto _ : state) {
    const auto start = Steady::now();
    auto* page = new FocusedThought(*f.store, kThought, AppearanceSettings{}, nullptr, &window);
    page->setGeometry(0, 0, 1120, 800);
    page->show();
    page->editor()->textView()->viewport()->repaint();
    state.SetIterationTime(std::chrono::duration<double>(Steady::now() - start).count());
    delete page;
    Fixture::settle();
  }
}
BENCHMARK(BM_OpenToFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
  return runBenchmarksIn<QApplication>(argc, argv, [] { sharedBenchFixture<Fixture>().reset(); });
}
