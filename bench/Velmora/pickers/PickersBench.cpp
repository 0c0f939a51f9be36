// The pickers on the generated 100k-block library (a small one in a smoke
// run):
// - the slash picker's filter for one keystroke (matching every kind's
//   names);
// - the palette's filter for one keystroke over every command and entry of
//   a paragraph, and over the destinations page of every live thought
//   (names folded once per opening, as the palette does);
// - the thought catalogue's build (on its worker thread in the program, in
//   up to four parts) and one mention query over it;
// - the GUI thread's time from a typed "/" in an empty paragraph of the
//   long thought to the shown picker (the typed slash's edit included).
#include "bench/support/BenchEditorPage.h"
#include "bench/support/BenchLibrary.h"
#include "bench/support/BenchMain.h"
#include "bench/support/LibraryGenerator.h"
#include "bench/support/SharedFixture.h"

#include "Velmora/editor/controls/EditorControls.h"
#include "Velmora/pickers/EditorCommandCatalog.h"
#include "Velmora/pickers/PaletteRanking.h"
#include "Velmora/pickers/SlashCommandMatcher.h"
#include "Velmora/pickers/SlashCommandSelection.h"
#include "Velmora/pickers/ThoughtMentionIndex.h"
#include "Velmora/pickers/views/EditorPickers.h"
#include "Velmora/pickers/views/SlashCommandController.h"
#include "Velmora/store/ThreadedParts.h"

#include "core/model/ReadableText.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>

using namespace velmora;

namespace {

// Times the pickers' work at two levels: plain calls into the selection, ranking and mention
// index, and a real key press sent to an editor on screen. The two palette cases prepare their
// items untimed and share rankPerKeystroke, which cycles through a few queries as if someone were
// typing. The cases without an editor read the shared benchLibrary(), while SlashFixture edits its
// own copy. Its benchmark must put the paragraph back after each slash, and main hands over the
// callback that drops the fixture.
const QString kQueries[] = {QStringLiteral("hea"), QStringLiteral("head"), QStringLiteral("tabel"),
                            QStringLiteral("to do")};

void BM_SlashFilterKeystroke(benchmark::State& state) {
  std::size_t turn = 0;
  // Lives across iterations, so each update starts from the state the previous query left, as it
  // does between keystrokes.
  SlashCommandSelection selection;
  for (auto _ : state) {
    // The modulus must match the length of kQueries: turn 5 gives index 1, "head".
    selection.update(kQueries[turn++ % 4]);
    benchmark::DoNotOptimize(selection.results.data());
  }
}
BENCHMARK(BM_SlashFilterKeystroke)->Unit(benchmark::kMicrosecond);

// Ranks `items` once per iteration. The ranking is built before the loop, so its preparation is
// not timed, while the matcher and the copied results are. `queries` must hold `count` entries,
// and `count` must not be zero because it is the modulus.
void rankPerKeystroke(benchmark::State& state, const std::vector<PaletteItem>& items, const QString* queries,
                      std::size_t count) {
  const PaletteRanking ranking(items);
  std::size_t turn = 0;
  std::size_t kept = 0;
  for (auto _ : state) {
    const SlashCommandMatcher matcher(queries[turn++ % count]);
    std::vector<PaletteItem> results;
    // rank() yields indexes into `items`, so the list must keep the order the ranking was built
    // from.
    for (const std::size_t i : ranking.rank(matcher)) results.push_back(items[i]);
    // Holds the last iteration's count, so the counter depends on which query came last: after 10
    // iterations of 4 queries that is index 9 % 4 = 1.
    kept = results.size();
    benchmark::DoNotOptimize(results.data());
  }
  state.counters["entries"] = static_cast<double>(items.size());
  state.counters["kept"] = static_cast<double>(kept);
}

void BM_PaletteFilterAllCommands(benchmark::State& state) {
  // Block "b" follows "a", which agrees with canMoveDown below.
  const std::vector<Block> blocks = {Block::make("a", BlockKind::paragraph, "Some words"),
                                     Block::make("b", BlockKind::paragraph, "More")};
  PaletteContext context;
  context.blockID = "a";
  context.selectionIDs = context.scopeIDs = {"a"};
  context.blocks = blocks;
  context.hasOtherThought = true;
  context.hasLinkTarget = true;
  context.canMoveDown = true;
  rankPerKeystroke(state, EditorCommandCatalog::catalogItems(context), kQueries, 4);
}
BENCHMARK(BM_PaletteFilterAllCommands)->Unit(benchmark::kMicrosecond);

void BM_PaletteFilterDestinations(benchmark::State& state) {
  const Collection& library = benchLibrary();
  std::vector<PaletteItem> items;
  library.thoughts.forEach([&](const QString& id, const Thought& thought) {
    // Trashed thoughts are left out, so the `entries` counter can be lower than the library's
    // number of thoughts.
    if (!thought.trashed)
      items.push_back({PaletteCommand::ofDestination(id), displayName(library, ContentRef::thought(id)), "doc.text"});
  });
  const QString queries[] = {QStringLiteral("har"), QStringLiteral("harb"), QStringLiteral("note"),
                             QStringLiteral("notes")};
  rankPerKeystroke(state, items, queries, 4);
}
BENCHMARK(BM_PaletteFilterDestinations)->Unit(benchmark::kMillisecond);

void BM_MentionCatalogueBuild(benchmark::State& state) {
  const Collection& library = benchLibrary();
  std::size_t documents = 0;
  for (auto _ : state) {
    // The index is local to the iteration, so freeing it is timed along with building it.
    const std::optional<ThoughtMentionIndex> index =
        ThoughtMentionIndex::build(library, std::nullopt, nullptr, ThreadedParts());
    documents = index->documents().size();
  }
  state.counters["thoughts"] = static_cast<double>(documents);
}
BENCHMARK(BM_MentionCatalogueBuild)->Unit(benchmark::kMillisecond);

void BM_MentionCatalogueQuery(benchmark::State& state) {
  // Static because the library may call this function several times while it settles on an
  // iteration count; the build happens once, outside the timed loop.
  static const std::optional<ThoughtMentionIndex> index = ThoughtMentionIndex::build(benchLibrary(), std::nullopt);
  const QString queries[] = {QStringLiteral("har"), QStringLiteral("harbor notes")};
  std::size_t turn = 0;
  for (auto _ : state) {
    const std::optional<std::vector<SearchMatch>> found = index->search(queries[turn++ % 2], benchLibrary(), 8, 4);
    benchmark::DoNotOptimize(found->data());
  }
  state.counters["thoughts"] = static_cast<double>(index->documents().size());
}
BENCHMARK(BM_MentionCatalogueQuery)->Unit(benchmark::kMillisecond);

// An editor page whose long thought ends in an empty paragraph, with pickers attached. The pickers
// are built on `controls`, so they are declared after it and destroyed before it.
struct SlashFixture : BenchEditorPage {
  EditorControls controls;
  std::unique_ptr<EditorPickers> pickers;

  SlashFixture() {
    // A copy, so the added paragraph does not reach the library the other benchmarks read.
    Collection library = benchLibrary();
    Thought thought = *library.thoughts.find(benchLongThought().id);
    const QString empty = QStringLiteral("bench-empty-paragraph");
    library.blocks.set(empty, Block::make(empty, BlockKind::paragraph, QString()));
    // Appended last, so the end of the editor's text lies in the empty paragraph, where the
    // benchmark puts the caret.
    thought.blocks.push_back(empty);
    library.thoughts.set(thought.id, thought);
    const ContentRef writing = ContentRef::thought(thought.id);
    open(std::move(library), writing);
    // The page's controls and pickers, as the focused page makes them.
    shown.reset();
    pickers = std::make_unique<EditorPickers>(controls);
    shown = std::make_unique<BlockEditor>(*store, writing, BlockEditorOptions{}, window.get(), controls);
    controls.attach(shown->textView());
    shown->textView()->setGeometry(0, 0, 852, 736);
    shown->textView()->show();
    settle();
  }
  // The editor belongs to the base and would outlive `controls`, which it was given, so it is
  // released here first, then the pickers.
  ~SlashFixture() {
    shown.reset();
    pickers.reset();
  }
  // sendEvent delivers the press before it returns, so its direct handling falls inside the timed
  // stretch; work it leaves queued waits for settle().
  void key(int key, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(view(), &press);
  }
};

void BM_SlashPickerOpening(benchmark::State& state) {
  SlashFixture& f = benchFixture<SlashFixture>();
  for (auto _ : state) {
    state.PauseTiming();
    // An empty selection at the end of the text, set again each time because the previous round
    // moved the caret.
    f.coordinator().setSelectedRange({f.view()->editorText().length(), 0});
    SlashFixture::settle();
    state.ResumeTiming();
    f.key(Qt::Key_Slash, QStringLiteral("/"));
    state.PauseTiming();
    if (!f.pickers->slashCommands()) state.SkipWithError("the picker did not open");
    // Escape is meant for the picker and Backspace for the typed slash, so the next round starts
    // from an empty paragraph again.
    f.key(Qt::Key_Escape, QString());
    f.key(Qt::Key_Backspace, QString());
    SlashFixture::settle();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_SlashPickerOpening)->Unit(benchmark::kMillisecond);

} // namespace

// Widgets need a living QApplication, so the fixture is dropped through this callback.
int main(int argc, char** argv) {
  return runBenchmarksIn<QApplication>(argc, argv, [] { sharedBenchFixture<SlashFixture>().reset(); });
}
