#pragma once
// The keys typed while the library is read. The window shows only its
// placeholder then and the menu's items wait for the library, so a Ctrl+N
// and the words typed after it went nowhere: on a busy machine a person who
// starts writing soon after the window appears lost the first letters, or
// all of them; and once it is open, the page takes the keyboard a turn or
// more later, and keys typed in between went nowhere too. This zero-size
// widget of the window holds the keyboard until the page takes it and
// keeps copies of the key presses and input-method commits, in order (a
// modifier alone is left to the window, Alt to its menus). Then they are
// carried out part by part, a New Thought shortcut starting a part:
// - each New Thought shortcut makes a new thought (in a read-only library
//   none is made, and the keys after it are dropped);
// - the keys of a part go to the writing the window then shows, through
//   the key hand-off, which waits for its editor and replays them into its
//   key handling: writing opened for editing takes them as typed there,
//   writing opened for reading does with them what reading does (letters
//   go nowhere, Up, Down, Space and the page keys scroll, Return starts
//   editing), and all of them go to that writing's editor;
// - when the window shows no writing (the tasks page, the library, the
//   history, the trash, the settings, a canvas), each key is sent to
//   whatever holds the window's keyboard as it is sent (the window itself
//   when nothing does): the page's own key handling takes it as typed
//   there, so Down on the tasks page moves its selection;
// - each part once the one before it has landed.
// Keys carried out are key presses sent to their target, not typed again:
// a shortcut of the window's menus other than New Thought acts only where
// the target's own key handling takes that key (the editor its formatting
// keys, the tasks page Ctrl+Return). GUI thread only.

#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QKeyEvent;

namespace velmora {

class OpeningTypeAhead final : public QWidget {
  Q_OBJECT
public:
  using Keys = std::vector<std::unique_ptr<QEvent>>;

  // What carrying the keys out needs of the shell, the library being open.
  struct Steps {
    // Whether a key press is the New Thought shortcut.
    std::function<bool(const QKeyEvent&)> isNewThought;
    // Makes a new thought as the shortcut does; false when none was made.
    std::function<bool()> newThought;
    // Hands the keys to the writing the window shows, taking them: the
    // hand-off, which is destroyed once it has replayed or dropped them.
    // Null when no writing shows, the keys left where they are (they go to
    // the page).
    std::function<QObject*(Keys&)> handOff;
  };

  // Takes the keyboard of `window` until carryOut().
  explicit OpeningTypeAhead(QWidget* window);

  // Once the library is open: keeps taking keys until the page takes the
  // keyboard (its editor does so a turn or more later), then carries out
  // what was typed, part by part; the widget deletes itself once done.
  void carryOutOnceTheKeyboardMoves(Steps steps);
  // Carries out now, wherever the keyboard is (once the page has painted).
  void carryOut();

  std::size_t kept() const { return typed_.size(); }

protected:
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  bool focusNextPrevChild(bool) override { return false; }

private:
  struct Part {
    bool afterNewThought = false;
    Keys keys;
  };
  void next();
  // Sends the keys to what holds the window's keyboard, or the window.
  void typeIntoPage(Keys keys);

  Keys typed_;
  std::optional<Steps> steps_;
  std::deque<Part> parts_;
  bool carrying_ = false;
  // Sees the keyboard move while the window is inactive (no focus events).
  QTimer* watch_ = nullptr;
};

} // namespace velmora
