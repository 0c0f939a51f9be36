#pragma once
// Shared by the live editor's tests: key presses and input-method events
// sent to a widget the way QTest sends them (a press and a release through
// the application), and a fixture that shows a real editor, offscreen, on a
// store over a temporary library holding one thought of the test's blocks.

#include "EditorTestSupport.h"
#include "tests/Velmora/store/StoreTestSupport.h"

#include "Velmora/editor/BlockEditor.h"
#include "Velmora/store/AppStore.h"

#include "core/model/Availability.h"
#include "core/model/ContentReplacement.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

#include <memory>

namespace velmora::testing {

inline void keyClick(QWidget* widget, int key, const QString& text = {},
                     Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
  QApplication::sendEvent(widget, &press);
  QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
  QApplication::sendEvent(widget, &release);
}

// Each character as its own key press, as typing does.
inline void keyClicks(QWidget* widget, const QString& text) {
  for (const QChar c : text) {
    // Qt's keys of printable ASCII are their upper-case code points.
    const int key = c.toUpper().unicode();
    keyClick(widget, key >= 0x20 && key < 0x7f ? key : Qt::Key_unknown, QString(c));
  }
}

// A mouse event of the left button at `point` of `widget` (the view's
// viewport), as the application delivers it.
inline void sendMouseButton(QWidget* widget, QEvent::Type type, QPoint point, Qt::MouseButtons buttons,
                            Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QMouseEvent event(type, point, widget->mapToGlobal(QPointF(point)), Qt::LeftButton, buttons, modifiers);
  QApplication::sendEvent(widget, &event);
}

inline void sendPreedit(QWidget* widget, const QString& preedit) {
  QInputMethodEvent event(preedit, {});
  QApplication::sendEvent(widget, &event);
}

inline void sendCommit(QWidget* widget, const QString& commit) {
  QInputMethodEvent event;
  event.setCommitString(commit);
  QApplication::sendEvent(widget, &event);
}

// A library with one thought of `blocks`, focused; a store over it; a shown
// window with the editor of that thought (or of `shown` when given).
class LiveEditor {
public:
  explicit LiveEditor(std::vector<Block> blocks, bool editing = true) {
    guiApplication();
    Archive stored;
    thought = addThought(stored.collection, QStringLiteral("Notes"), std::move(blocks), library.clock.now());
    stored.session = AppSession{thought, std::nullopt, false};
    library.writeLibrary(stored);
    store = &library.open();
    if (editing) store->updateInterface([](InterfaceState& ui) { ui.editorFocusIntent = EditorFocusIntent::editing; });
    window = std::make_unique<QWidget>();
    window->resize(900, 700);
  }
  ~LiveEditor() {
    editor.reset();
    window.reset();
    drainEvents();
  }

  // Shows `shown` (the thought by default) in a fresh editor.
  BlockEditor& open(std::optional<ContentRef> shown = std::nullopt,
                    EditorNeighbours& neighbours = EditorNeighbours::none(), BlockEditorOptions options = {}) {
    editor = std::make_unique<BlockEditor>(*store, shown.value_or(thought), options, window.get(), neighbours);
    editor->textView()->setGeometry(0, 0, 900, 700);
    // A view made in a window already shown shows only when told.
    editor->textView()->show();
    window->show();
    drainEvents();
    return *editor;
  }

  BlockTextView* view() const { return editor->textView(); }
  BlockEditorCoordinator& coordinator() const { return editor->coordinator(); }
  // What the library holds for the shown writing.
  std::vector<Block> stored() const { return content(store->archive().collection, editor->ref()); }
  const History* history() const { return store->archive().history.find(thought.id()); }
  std::size_t steps() const { return history() ? history()->undo.size() : 0; }
  const HistoryEntry& newestStep() const { return history()->undo.back(); }
  // Publications delivered: the editor hears of the store's change the way
  // its page does.
  void settle() {
    drainEvents();
    editor->update();
    drainEvents();
  }
  void caretAt(qsizetype at) { coordinator().setSelectedRange({at, 0}); }
  QString shownText() const { return view()->editorText().string(); }

  TemporaryLibrary library;
  AppStore* store = nullptr;
  ContentRef thought;
  std::unique_ptr<QWidget> window;
  std::unique_ptr<BlockEditor> editor;
};

inline Block paragraph(const QString& id, const QString& text) {
  return Block::make(id, BlockKind::paragraph, text);
}

} // namespace velmora::testing
