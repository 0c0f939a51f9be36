#pragma once
// The task list's keys, watched for the whole application while the tasks
// screen is in a window: Up and Down move the selection (Shift extends it),
// Return opens the one selected task, Escape clears the selection, all
// while the screen's key view has the keyboard focus; Ctrl+Return completes
// or reopens the selection whatever control has the focus, unless it is a
// text field, and takes the key from any menu shortcut. Nothing is taken
// while the composer, a task's editor or a planner is open, while the
// search or the settings show, or for another window. Keypad Enter is left
// alone.
//
// It also gives the key view the focus, one event-loop turn later, each
// time the list renews its focus token.
//
// Until the list shows its first rows (a large library's are made off this
// thread, and the page may take the keyboard before they come), the keys it
// would take wait, in order, and act once the rows are there: a Down typed
// as the page opens selects its first task.

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QKeyEvent;

namespace velmora {

class AppStore;
class TaskListSession;

class TaskListKeyboard final : public QObject {
  Q_OBJECT
public:
  // `keyView` is the screen's focusable, zero-sized key view.
  TaskListKeyboard(AppStore& store, TaskListSession& list, QWidget* keyView);
  ~TaskListKeyboard() override;

  // Return on one selected task.
  std::function<void(const QString&)> open;
  // Something of the screen's own holds the keys (an editor it hosts).
  std::function<bool()> busy;

  // Asks for the focus on the next turn (kept only while the list may have it).
  void restoreFocus();

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  bool listening(QObject* watched) const;
  bool handleKey(QKeyEvent& key, bool performing);
  void followFocusToken();
  // The keys that waited for the first rows, once these are there.
  void typeWaitingKeys();

  AppStore& store_;
  QPointer<TaskListSession> list_;
  QPointer<QWidget> keyView_;
  std::optional<std::uint64_t> focusToken_;
  std::vector<std::unique_ptr<QKeyEvent>> waiting_;
};

} // namespace velmora
