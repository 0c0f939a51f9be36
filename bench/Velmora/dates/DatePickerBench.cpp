// The date-and-reminder panel over a real editor (offscreen) on a store:
// - opening the panel on a chip (controller, view, calendar, first
//   placement) and closing it again;
// - one keystroke in its date field: the typed day parsed and every control
//   of the panel brought up to date.
// Budgets: opening < 30 ms; a keystroke < 1 ms.
#include "bench/support/BenchStore.h"

#include "Velmora/dates/DateMentionController.h"
#include "Velmora/dates/DateMentionPickerView.h"
#include "Velmora/dates/DatePickerInput.h"
#include "Velmora/dates/DatePickerSlot.h"
#include "Velmora/editor/BlockEditor.h"
#include "Velmora/editor/BlockTextView.h"
#include "core/model/ContentReplacement.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

using namespace velmora;

namespace {

QApplication& application() {
  static int argc = 1;
  static char name[] = "bench";
  static char* argv[] = {name, nullptr};
  // Kept until the process ends: its windows outlive the benchmarks.
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

struct PickerFixture : MarkedBenchStore {
  std::unique_ptr<QWidget> window;
  std::unique_ptr<BlockEditor> editor;

  PickerFixture() {
    application();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    TextMark mark{.start = 5, .length = 1};
    mark.dateMention = DateMention{QStringLiteral("chip"), clock.now().adding(86'400), true, QStringLiteral("UTC")};
    Archive archive;
    const ContentRef thought =
        addThought(archive.collection, QStringLiteral("Dates"),
                   {Block::make(QStringLiteral("A"), BlockKind::paragraph,
                                QStringLiteral("Call ") + DateMention::character() + QStringLiteral(" soon"), {mark})},
                   clock.now());
    archive.session.focused = thought;
    open(std::move(archive));
    window = std::make_unique<QWidget>();
    window->resize(900, 700);
    editor = std::make_unique<BlockEditor>(*store, thought, BlockEditorOptions{}, window.get());
    editor->textView()->setGeometry(0, 0, 900, 700);
    editor->textView()->show();
    window->show();
    QApplication::processEvents();
  }
  ~PickerFixture() {
    editor.reset();
    window.reset();
    QApplication::processEvents();
  }
};

void BM_OpenDatePanel(benchmark::State& state) {
  PickerFixture fixture;
  DatePickerSlot& slot = DatePickerSlot::of(*fixture.editor->textView());
  for (auto _ : state) {
    benchmark::DoNotOptimize(slot.open({5, 1}));
    state.PauseTiming();
    slot.close();
    QApplication::processEvents();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_OpenDatePanel)->Unit(benchmark::kMillisecond);

void BM_KeystrokeInDateField(benchmark::State& state) {
  PickerFixture fixture;
  DateMentionController* picker = DatePickerSlot::of(*fixture.editor->textView()).open({5, 1});
  if (!picker) std::abort();
  QLineEdit* field = picker->view()->dateInput()->field();
  field->setText(QStringLiteral("15 Oct 202"));
  field->setFocus();
  bool typed = false;
  for (auto _ : state) {
    // Alternately the last digit typed and taken back: "15 Oct 2026" and
    // "15 Oct 202".
    QKeyEvent key(QEvent::KeyPress, typed ? Qt::Key_Backspace : Qt::Key_6, Qt::NoModifier,
                  typed ? QString() : QStringLiteral("6"));
    QApplication::sendEvent(field, &key);
    typed = !typed;
  }
}
BENCHMARK(BM_KeystrokeInDateField)->Unit(benchmark::kMicrosecond);

} // namespace
BENCHMARK_MAIN();
