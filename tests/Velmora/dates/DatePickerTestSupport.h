/*
 * Builds the fixture for picker tests and the input helpers that drive it. PickerEditor writes one
 * thought to a library, opens the store on it and puts a BlockEditor into a window, while
 * PickerNeighbours passes the editor's picker requests to the DatePickerSlot of its view. A test
 * sends keys and clicks, calls settle() so that queued work has run, and then reads the result
 * through stored() and steps().
 */
#pragma once
// A real editor over a temporary library, offscreen, whose date chips open
// the date-and-reminder picker as in the program; key presses and clicks
// sent the way the platform sends them.

#include "tests/Velmora/store/StoreTestSupport.h"
#include "tests/support/QuietNeighbours.h"

#include "Velmora/dates/DatePickerSlot.h"
#include "Velmora/editor/BlockEditor.h"
#include "Velmora/editor/BlockTextView.h"
#include "Velmora/editor/EditorNeighbours.h"
#include "Velmora/store/AppStore.h"
#include "Velmora/store/StoreSeams.h"
#include "core/model/Availability.h"
#include "core/model/ContentReplacement.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

#include <memory>

namespace velmora::testing {

// sendEvent delivers at once to the given widget, whether or not it has the focus, so the events
// can live on the stack.
inline void pressKey(QWidget* widget, int key, const QString& text = {},
                     Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
  QApplication::sendEvent(widget, &press);
  QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
  QApplication::sendEvent(widget, &release);
}

inline void typeInto(QWidget* widget, const QString& text) {
  for (const QChar c : text) {
    // Qt's codes for printable ASCII keys equal the upper-case character, so "q" is sent as 0x51.
    // Other characters go as an unknown key and are carried by the text alone.
    const int key = c.toUpper().unicode();
    pressKey(widget, key >= 0x20 && key < 0x7f ? key : Qt::Key_unknown, QString(c));
  }
}

inline void clickAt(QWidget* widget, QPoint at) {
  QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(widget, &press);
  // The button state describes the time after the event, so a release names the left button but
  // holds none.
  QMouseEvent release(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(widget, &release);
}

inline Block paragraphBlock(const char* id, const char* text) {
  return Block::make(QString::fromLatin1(id), BlockKind::paragraph, QString::fromUtf8(text));
}

// Chips open the picker in the editor's slot.
class PickerNeighbours final : public EditorNeighbours {
public:
  // Null until PickerEditor has built the editor, which takes these neighbours in its constructor;
  // requests made before then are ignored.
  BlockTextView* view = nullptr;
  void showDatePicker(TextRange range) override {
    if (view) DatePickerSlot::of(*view).open(range);
  }
  void closeDatePicker() override {
    if (view) DatePickerSlot::of(*view).close();
  }
  void dismissAllCommands() override {
    if (view) DatePickerSlot::of(*view).dismiss();
  }
};

// Asked for permission after a reminder is set.
class CountingReminders final : public QuietReminders {
public:
  int permissionRequests = 0;
  void requestNotificationPermission() override { ++permissionRequests; }
};

class PickerEditor {
public:
  explicit PickerEditor(std::vector<Block> blocks) {
    // Set before any widget exists, so dates read as the tests expect, such as "Jun 10, 2026".
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    Archive stored;
    thought = addThought(stored.collection, QStringLiteral("Notes"), std::move(blocks), library.clock.now());
    stored.session = AppSession{thought, std::nullopt, false};
    library.writeLibrary(stored);
    store = &library.open();
    store->setReminders(&reminders);
    store->updateInterface([](InterfaceState& ui) { ui.editorFocusIntent = EditorFocusIntent::editing; });
    window = std::make_unique<QWidget>();
    window->resize(900, 700);
    editor = std::make_unique<BlockEditor>(*store, thought, BlockEditorOptions{}, window.get(), neighbours);
    neighbours.view = editor->textView();
    editor->textView()->setGeometry(0, 0, 900, 700);
    editor->textView()->show();
    window->show();
    // Without an active window no field would get the focus that tests check with hasFocus().
    QApplication::setActiveWindow(window.get());
    drainEvents();
  }
  ~PickerEditor() {
    // The reminders member is declared after the library and so is destroyed before it; the store
    // must let go of it first.
    store->setReminders(nullptr);
    // The editor was given the window as parent, so it goes first; otherwise the window could
    // delete it and the unique_ptr would do so again.
    editor.reset();
    window.reset();
    drainEvents();
    QLocale::setDefault(QLocale::c());
  }

  BlockTextView* view() const { return editor->textView(); }
  std::vector<Block> stored() const { return content(store->archive().collection, thought); }
  std::size_t steps() const {
    // A thought without edits may have no history, which counts as zero steps.
    const History* history = store->archive().history.find(thought.id());
    return history ? history->undo.size() : 0;
  }
  // Needs at least one step, so check steps() first.
  const HistoryEntry& newestStep() const { return store->archive().history.find(thought.id())->undo.back(); }
  void settle() {
    drainEvents();
    editor->update();
    drainEvents();
  }

  TemporaryLibrary library;
  AppStore* store = nullptr;
  CountingReminders reminders;
  PickerNeighbours neighbours;
  ContentRef thought;
  std::unique_ptr<QWidget> window;
  std::unique_ptr<BlockEditor> editor;
};

} // namespace velmora::testing
