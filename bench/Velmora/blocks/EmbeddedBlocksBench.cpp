// Code blocks and tables in the editor, on thoughts made of blocks of the
// generated 100k-block library plus fixtures, at the size of the focused
// page of a 1120 by 800 window, offscreen:
// - the highlighting's GUI-thread share of a keystroke in a 2,000-line code
//   block (the change noted, and after the pause the request made; the
//   highlighting itself runs on the engine's thread), and the colours of
//   that block applied when its answer arrives;
// - the engine's time for 200- and 2,000-line blocks (highlight.js in
//   SpiderMonkey, a new source each time so the cache never answers);
// - a typed character in a cell of a 20 × 200 table, key event to persisted
//   step, the width update included;
// - the table layout pass with nothing changed over a 5,000-block thought
//   holding 20 tables.
#include "bench/support/BenchEditorPage.h"
#include "bench/support/BenchLibrary.h"
#include "bench/support/BenchMain.h"
#include "bench/support/LibraryGenerator.h"
#include "bench/support/SharedFixture.h"

#include "Velmora/blocks/CodeSyntaxEngine.h"
#include "Velmora/blocks/CodeSyntaxPresentation.h"
#include "Velmora/blocks/EmbeddedBlocks.h"
#include "Velmora/blocks/ScriptThread.h"
#include "Velmora/blocks/TableWidths.h"
#include "Velmora/editor/TableCommands.h"
#include "Velmora/editor/input/EditorInput.h"

#include "core/foundation/Identifiers.h"
#include "core/model/ContentReplacement.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QTextBlock>
#include <QTextCursor>

#include <cstdlib>
#include <future>

using namespace velmora;

namespace {

bool smoke() {
  return std::getenv("VELMORA_BENCH_SMOKE") != nullptr;
}

// `count` blocks of the generated library's long thought, under new ids.
std::vector<Block> generatedBlocks(const Collection& library, std::size_t count) {
  std::vector<Block> blocks;
  const Thought& thought = *library.thoughts.find(generatedThoughtID(0));
  for (const QString& id : thought.blocks) {
    if (blocks.size() == count) break;
    Block copy = *library.blocks.find(id);
    copy.id = newIdentifier();
    blocks.push_back(std::move(copy));
  }
  return blocks;
}

// About two tokens a line, so 2,000 lines stay within the highlighter's
// 10,000 tokens.
QString codeLines(int lines, int salt = 0) {
  QStringList source;
  for (int i = 0; i < lines; ++i)
    source << QStringLiteral("    total = total + compute(item%1, step%2); // pass %3").arg(i).arg(salt).arg(i % 7);
  return source.join(u'\n');
}

Block codeBlockOf(int lines) {
  Block code = Block::make(newIdentifier(), BlockKind::code, codeLines(lines));
  code.setCodeLanguage(QStringLiteral("javascript"));
  return code;
}

Block tableOf(int columns, int rows) {
  std::vector<std::vector<QString>> cells;
  for (int r = 0; r < rows; ++r) {
    std::vector<QString> row;
    for (int c = 0; c < columns; ++c) row.push_back(QStringLiteral("r%1 c%2").arg(r).arg(c));
    cells.push_back(std::move(row));
  }
  return Block::make(newIdentifier(), BlockKind::table, QString(), {}, false, 0, std::move(cells));
}

// The engine over the script the build copies beside the program.
struct Engine {
  Engine()
      : thread(std::make_unique<ScriptThread>()),
        engine(std::make_unique<CodeSyntaxEngine>(
            *thread, CodeSyntaxEngine::ScriptSource{QString(), [](const char*) {
                                                      return QDir(QCoreApplication::applicationDirPath())
                                                          .absoluteFilePath(
                                                              QStringLiteral("../Velmora/highlight.min.js"));
                                                    }})) {}
  ~Engine() {
    engine.reset();
    thread.reset();
  }
  CodeTokens highlight(const QString& source) {
    std::promise<CodeTokens> answered;
    std::future<CodeTokens> tokens = answered.get_future();
    engine->highlight({{source, QStringLiteral("javascript")}, {}, QString(), 0},
                      [&answered](CodeTokens result) { answered.set_value(std::move(result)); });
    return tokens.get();
  }
  std::unique_ptr<ScriptThread> thread;
  std::unique_ptr<CodeSyntaxEngine> engine;
};

// Keeps every request; the benchmark answers them itself.
class KeptRequests final : public CodeSyntaxHighlighter {
public:
  void highlight(CodeSyntaxRequest request, Completion completion) override {
    last = std::move(request);
    completions.push_back(std::move(completion));
  }
  void release(const void*) override {}
  CodeSyntaxRequest last;
  std::vector<Completion> completions;
};

// A thought of 200 generated blocks with a 2,000-line code block in the
// middle, its document coloured through requests the benchmark answers.
struct CodeFixture : BenchEditorPage {
  CodeFixture() {
    Collection library = benchLibrary();
    std::vector<Block> blocks = generatedBlocks(library, 200);
    const Block code = codeBlockOf(smoke() ? 200 : 2000);
    codeID = code.id;
    blocks.insert(blocks.begin() + 100, code);
    const ContentRef thought = addThought(library, QStringLiteral("Code"), std::move(blocks), clock.now());
    open(std::move(library), thought);
    presentation =
        std::make_unique<CodeSyntaxPresentation>(*view()->document(), highlighter, manual, view()->appearance());
    drawCodeInk(*view(), *presentation);
    manual.advance(CodeSyntaxPresentation::kDelay);
    tokens = Engine().highlight(code.text);
  }
  ~CodeFixture() { view()->setTextInk({}); }
  QTextBlock codeParagraph() const {
    const qsizetype at = coordinator().range(codeID)->location;
    return view()->document()->findBlock(static_cast<int>(at));
  }
  // One character typed at the end of the code's first line, straight into
  // the document (the editor's own pipeline is the editor benchmarks').
  void type() {
    QTextCursor cursor(codeParagraph());
    cursor.movePosition(QTextCursor::EndOfLine);
    cursor.insertText(QStringLiteral("x"));
  }

  QString codeID;
  KeptRequests highlighter;
  ManualDelayedCalls manual;
  std::unique_ptr<CodeSyntaxPresentation> presentation;
  CodeTokens tokens;
};

void BM_CodeKeystrokeHighlightingGuiWork(benchmark::State& state) {
  CodeFixture& f = benchFixture<CodeFixture>();
  for (auto _ : state) {
    state.PauseTiming();
    f.type();
    state.ResumeTiming();
    // What the keystroke leaves to the highlighting on the GUI thread: the
    // change noted (during the edit, measured with it below) and, after the
    // pause, the request made.
    f.manual.advance(CodeSyntaxPresentation::kDelay);
  }
  f.highlighter.completions.clear();
}
BENCHMARK(BM_CodeKeystrokeHighlightingGuiWork)->Unit(benchmark::kMicrosecond);

void BM_CodeKeystrokeEditWithHighlighting(benchmark::State& state) {
  CodeFixture& f = benchFixture<CodeFixture>();
  for (auto _ : state) {
    f.type();
    f.manual.advance(CodeSyntaxPresentation::kDelay);
  }
  f.highlighter.completions.clear();
}
BENCHMARK(BM_CodeKeystrokeEditWithHighlighting)->Unit(benchmark::kMicrosecond);

void BM_CodeColoursApplied(benchmark::State& state) {
  CodeFixture& f = benchFixture<CodeFixture>();
  for (auto _ : state) {
    state.PauseTiming();
    f.type();
    // The keystroke's own repaint comes long before the answer (the pause
    // and the engine's time lie between them).
    QCoreApplication::sendPostedEvents();
    f.highlighter.completions.clear();
    f.manual.advance(CodeSyntaxPresentation::kDelay);
    CodeSyntaxHighlighter::Completion answer = std::move(f.highlighter.completions.back());
    state.ResumeTiming();
    answer(f.tokens);
    QCoreApplication::sendPostedEvents();
  }
  state.counters["tokens"] = static_cast<double>(f.tokens.size());
}
BENCHMARK(BM_CodeColoursApplied)->Unit(benchmark::kMillisecond);

void BM_EngineHighlight(benchmark::State& state) {
  static Engine engine;
  const int lines = static_cast<int>(state.range(0));
  int salt = 0;
  std::size_t tokens = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const QString source = codeLines(lines, ++salt);
    state.ResumeTiming();
    tokens = engine.highlight(source).size();
  }
  state.counters["tokens"] = static_cast<double>(tokens);
}
BENCHMARK(BM_EngineHighlight)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);

// A thought of 200 generated blocks with a 20 × 200 table, its widths from
// the editor's table layout (as the focused page has them).
struct TableFixture : BenchEditorPage {
  TableFixture() {
    Collection library = benchLibrary();
    std::vector<Block> blocks = generatedBlocks(library, 200);
    const Block table = tableOf(20, smoke() ? 40 : 200);
    tableID = table.id;
    blocks.insert(blocks.begin() + 100, table);
    const ContentRef thought = addThought(library, QStringLiteral("Table"), std::move(blocks), clock.now());
    open(std::move(library), thought);
    embedded = std::make_unique<EmbeddedBlocks>(*shown);
    settle();
    view()->setFocus();
    TableCommands::selectTableCell(coordinator(), tableID, 7, 3);
    coordinator().setSelectedRange({coordinator().selectedRange().location, 0});
    settle();
  }
  ~TableFixture() {
    shown.reset();
    embedded.reset();
  }
  QString tableID;
  std::unique_ptr<EmbeddedBlocks> embedded;
};

void BM_TableCellKeystroke(benchmark::State& state) {
  TableFixture& f = benchFixture<TableFixture>();
  const int before = f.embedded->tableWidths().computed();
  for (auto _ : state) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    QApplication::sendEvent(f.view(), &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    QApplication::sendEvent(f.view(), &release);
    // The page's layout pass that follows the change (widths measured).
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
  }
  state.counters["width_updates"] =
      static_cast<double>(f.embedded->tableWidths().computed() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_TableCellKeystroke)->Unit(benchmark::kMillisecond);

// 5,000 blocks (1,000 in a smoke run) with 20 tables of 4 × 12 among them.
struct TablesFixture : BenchEditorPage {
  TablesFixture() {
    Collection library = benchLibrary();
    const std::size_t count = smoke() ? 1000 : 5000;
    std::vector<Block> blocks = generatedBlocks(library, count - 20);
    while (blocks.size() < count - 20) blocks.push_back(Block::make(newIdentifier(), BlockKind::paragraph, "filler"));
    for (int i = 0; i < 20; ++i)
      blocks.insert(blocks.begin() + static_cast<std::ptrdiff_t>((i + 1) * blocks.size() / 21), tableOf(4, 12));
    const ContentRef thought = addThought(library, QStringLiteral("Tables"), std::move(blocks), clock.now());
    open(std::move(library), thought);
    embedded = std::make_unique<EmbeddedBlocks>(*shown);
    settle();
  }
  ~TablesFixture() {
    shown.reset();
    embedded.reset();
  }
  std::unique_ptr<EmbeddedBlocks> embedded;
};

void BM_TableLayoutPassUnchanged(benchmark::State& state) {
  TablesFixture& f = benchFixture<TablesFixture>();
  const double writing = f.view()->writingWidth();
  double needed = 0;
  for (auto _ : state) needed = f.view()->updateTableLayout(writing);
  benchmark::DoNotOptimize(needed);
  state.counters["tables"] = 20;
}
BENCHMARK(BM_TableLayoutPassUnchanged)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
  return runBenchmarksIn<QApplication>(argc, argv, [] {
    sharedBenchFixture<CodeFixture>().reset();
    sharedBenchFixture<TableFixture>().reset();
    sharedBenchFixture<TablesFixture>().reset();
  });
}
