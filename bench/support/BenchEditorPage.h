#pragma once
// For the editor's benchmarks: a store on the system clock over a library
// written to a temporary folder, with the live editor of one piece of
// writing shown at the size of the writing page of a 1120 by 800 window.
// A fixture derives from it and calls open().
#include "bench/support/BenchStore.h"
#include "tests/support/QuietNeighbours.h"

#include "Velmora/editor/BlockEditor.h"
#include "Velmora/editor/BlockEditorCoordinator.h"
#include "Velmora/editor/BlockTextView.h"
#include "Velmora/store/Preferences.h"
#include "Velmora/store/StoreNeighbours.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QWidget>

#include <memory>

namespace velmora {

struct BenchEditorPage {
  QTemporaryDir dir;
  Preferences preferences{dir.filePath(QStringLiteral("preferences.ini"))};
  SystemClock clock;
  QtDelayedCalls delays;
  velmora::testing::QuietNeighbours neighbours;
  std::unique_ptr<LibraryDisk> disk;
  std::unique_ptr<AppStore> store;
  std::unique_ptr<QWidget> window;
  std::unique_ptr<BlockEditor> shown;

  BenchEditorPage() = default;
  BenchEditorPage(const BenchEditorPage&) = delete;
  BenchEditorPage& operator=(const BenchEditorPage&) = delete;

  // Opens the store over `library` with `writing` focused for editing, then
  // shows its editor (with `editorNeighbours`, which must outlive it) and
  // lets it settle.
  void open(Collection library, const ContentRef& writing,
            EditorNeighbours& editorNeighbours = EditorNeighbours::none()) {
    Archive archive;
    archive.collection = std::move(library);
    archive.session.focused = writing;
    archive.activity = ActivityLedger{ActivityPolicy::fresh(clock.now(), true), std::nullopt, {}};
    disk = std::make_unique<LibraryDisk>();
    store = openBenchStore(dir.path(), archive, StoreEnvironment{*disk, preferences, clock, delays, neighbours});
    store->updateInterface([](InterfaceState& ui) { ui.editorFocusIntent = EditorFocusIntent::editing; });
    window = std::make_unique<QWidget>();
    window->resize(852, 736);
    shown = std::make_unique<BlockEditor>(*store, writing, BlockEditorOptions{}, window.get(), editorNeighbours);
    shown->textView()->setGeometry(0, 0, 852, 736);
    window->show();
    settle();
  }

  ~BenchEditorPage() {
    shown.reset();
    window.reset();
    store.reset();
    QCoreApplication::processEvents();
  }

  BlockEditorCoordinator& coordinator() const { return shown->coordinator(); }
  BlockTextView* view() const { return shown->textView(); }
  static void settle() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  }
  // Back to what the library held before the measured step.
  void undo() {
    store->transactions().undo();
    settle();
    shown->update();
    settle();
  }
};

} // namespace velmora
