// Large pastes against a window that must keep repainting: each paste
// command, on a thought holding one paragraph, offscreen with a real store,
// from the command until the paste has landed and the editor's layout has
// caught up. Counters: `stall_ms`, the longest the GUI thread was away from
// its event loop (the command itself, or one turn of the loop: the landing,
// a step of Qt's layout, a paint); `landed_ms`, the command to the landing.
// Cases: 1.9 MB of Markdown in sections (about a thousand blocks, pasted)
// and in list items (too many blocks, refused); a 1.9 MB line without a
// space; 100,000 levels of nested HTML; 50,000 tables never closed; 11,550
// letters into a paragraph of 6,574; a megabyte of HTML that leaves its
// formatting open (a mark every word or two, hundreds a paragraph). `BM_ManyBlocksPaste`: 4,000 and 8,000
// short blocks of HTML paragraphs, Markdown paragraphs and list items, and
// 1,500 tab-separated rows; `command_ms` is the paste command's own turn
// (where an offer of up to 100 KB is read).
#include "bench/support/BenchEditorPage.h"
#include "bench/support/BenchMain.h"

#include "tests/support/ReopeningHtml.h"

#include "Velmora/editor/clipboard/EditorClipboard.h"
#include "Velmora/store/AppStore.h"

#include "core/model/Availability.h"
#include "core/model/ContentReplacement.h"

#include <benchmark/benchmark.h>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QMimeData>

#include <algorithm>
#include <functional>

using namespace velmora;

namespace {

struct PasteCase {
  QString type;
  std::function<QByteArray()> content;
  QString paragraph;
};

QByteArray markdownSections() {
  QByteArray markdown;
  const QByteArray words = QByteArray("the tide turns at dawn ").repeated(160);
  for (int section = 0; markdown.size() < 1'900'000; ++section)
    markdown += "## Section " + QByteArray::number(section) + "\n\n" + words + "\n\n";
  return markdown;
}

QByteArray markdownList() {
  QByteArray markdown;
  for (int item = 0; markdown.size() < 1'900'000; ++item) markdown += "- item " + QByteArray::number(item) + "\n";
  return markdown;
}

const PasteCase& pasteCase(int index) {
  static const PasteCase cases[] = {
      {QStringLiteral("text/markdown"), markdownSections, {}},
      {QStringLiteral("text/markdown"), markdownList, {}},
      {QStringLiteral("text/plain"), [] { return QByteArray(1'900'000, 'n'); }, {}},
      {QStringLiteral("text/html"),
       [] {
         return QByteArray("<div><ul><li>").repeated(33'334) + "deep" + QByteArray("</li></ul></div>").repeated(33'334);
       },
       {}},
      {QStringLiteral("text/html"), [] { return QByteArray("<table>").repeated(50'000) + "<td>cell"; }, {}},
      {QStringLiteral("text/plain"), [] { return QByteArray(11'550, 'y'); }, QString(6574, u'x')},
      {QStringLiteral("text/html"), [] { return velmora::testing::reopeningHtml(1'000'000); }, {}},
  };
  return cases[index];
}

// Turns of the event loop until the paste has landed and a hundred turns
// in a row found nothing to do; the longest turn.
qint64 runUntilQuiet(BenchEditorPage& page, QElapsedTimer& sinceCommand, qint64& landed) {
  qint64 longest = 0;
  int quiet = 0;
  QElapsedTimer turn;
  while (quiet < 100) {
    turn.start();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    const qint64 took = turn.nsecsElapsed();
    longest = std::max(longest, took);
    const bool reading = page.view()->clipboard().readingPaste() || page.view()->clipboard().landingPaste();
    if (!reading && landed < 0) landed = sinceCommand.nsecsElapsed();
    quiet = reading || took > 200'000 ? 0 : quiet + 1;
  }
  return longest;
}

// What one paste cost: the longest turn of the event loop, the paste
// command's own turn and the time until it landed, the worst over the
// benchmark's iterations.
struct PasteTurns {
  double stall = 0;
  double command = 0;
  double landed = 0;
  std::size_t blocks = 0;
  std::size_t characters = 0;
  std::size_t marks = 0;
};

// Pastes offered (of type) after the existing text of a new thought's one
// paragraph, once per iteration.
PasteTurns measurePaste(benchmark::State& state, const QString& existing, const QString& type,
                        const QByteArray& offered) {
  PasteTurns worst;
  for (auto _ : state) {
    state.PauseTiming();
    BenchEditorPage page;
    Collection library;
    const ContentRef thought = addThought(
        library, QString(), {Block::make(QStringLiteral("P"), BlockKind::paragraph, existing)}, Timestamp{1});
    page.open(std::move(library), thought);
    page.coordinator().setSelectedRange({existing.size(), 0});
    auto* data = new QMimeData;
    data->setData(type, offered);
    QGuiApplication::clipboard()->setMimeData(data);
    BenchEditorPage::settle();
    state.ResumeTiming();
    QElapsedTimer command;
    command.start();
    page.view()->perform(EditorCommand::paste);
    qint64 longest = command.nsecsElapsed();
    worst.command = std::max(worst.command, double(longest) / 1e6);
    qint64 landed = page.view()->clipboard().readingPaste() || page.view()->clipboard().landingPaste() ? -1 : longest;
    longest = std::max(longest, runUntilQuiet(page, command, landed));
    state.PauseTiming();
    worst.stall = std::max(worst.stall, double(longest) / 1e6);
    worst.landed = std::max(worst.landed, double(landed) / 1e6);
    const std::vector<Block> landedBlocks = content(page.store->archive().collection, thought);
    worst.blocks = landedBlocks.size();
    worst.characters = 0;
    worst.marks = 0;
    for (const Block& block : landedBlocks) {
      worst.characters += std::size_t(block.text.size());
      worst.marks += block.marks.size();
    }
    state.ResumeTiming();
  }
  return worst;
}

void BM_LargePaste(benchmark::State& state) {
  const PasteCase& c = pasteCase(static_cast<int>(state.range(0)));
  const PasteTurns turns = measurePaste(state, c.paragraph, c.type, c.content());
  state.counters["stall_ms"] = turns.stall;
  state.counters["landed_ms"] = turns.landed;
  state.counters["blocks"] = static_cast<double>(turns.blocks);
  state.counters["characters"] = static_cast<double>(turns.characters);
  state.counters["marks"] = static_cast<double>(turns.marks);
}
BENCHMARK(BM_LargePaste)
    ->ArgName("case")
    ->DenseRange(0, 6)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

// Thousands of ordinary short blocks: HTML paragraphs, Markdown paragraphs
// and list items, each as many blocks as the second argument; and tab-
// separated rows (one table of three columns, rows a third of the count).
QByteArray manyBlocks(int kind, int count) {
  QByteArray out;
  for (int i = 0; i < (kind == 3 ? count / 3 : count); ++i) {
    const QByteArray n = QByteArray::number(i);
    switch (kind) {
    case 0: out += "<p>line " + n + " of the day</p>"; break;
    case 1: out += "line " + n + " of the day\n\n"; break;
    case 2: out += "- item " + n + " of the day\n"; break;
    default: out += "cell " + n + "\tmore\tlast\n"; break;
    }
  }
  return out;
}

void BM_ManyBlocksPaste(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0));
  const QString type = kind == 0   ? QStringLiteral("text/html")
                       : kind == 3 ? QStringLiteral("text/plain")
                                   : QStringLiteral("text/markdown");
  const PasteTurns turns = measurePaste(state, QString(), type, manyBlocks(kind, static_cast<int>(state.range(1))));
  state.counters["stall_ms"] = turns.stall;
  state.counters["command_ms"] = turns.command;
  state.counters["landed_ms"] = turns.landed;
  state.counters["blocks"] = static_cast<double>(turns.blocks);
}
BENCHMARK(BM_ManyBlocksPaste)
    ->ArgNames({"kind", "blocks"})
    ->ArgsProduct({{0, 1, 2}, {4000, 8000}})
    ->Args({3, 4500})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv) {
  return runBenchmarksIn<QApplication>(argc, argv);
}
