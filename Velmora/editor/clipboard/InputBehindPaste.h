#pragma once
// What a person typed, or chose from the window's menus, in a writing while
// a paste into it was still being read or landing: keys and commands, kept
// in the order they came, to act once the paste is in the writing. A
// command may take the keyboard elsewhere (Back, a new thought) or end the
// editor that kept it: what came after it then goes wherever the keyboard
// is (deliverWhereTheKeyboardIs()). GUI thread only.

#include <QKeyEvent>

#include <deque>
#include <functional>
#include <memory>
#include <variant>

namespace velmora {

using WaitingCommand = std::function<void()>;
using WaitingInput = std::variant<std::unique_ptr<QKeyEvent>, WaitingCommand>;

class InputBehindPaste {
public:
  void keep(const QKeyEvent& key) { waiting_.emplace_back(std::unique_ptr<QKeyEvent>(key.clone())); }
  void keep(WaitingCommand command) { waiting_.emplace_back(std::move(command)); }
  bool empty() const { return waiting_.empty(); }
  std::size_t size() const { return waiting_.size(); }
  WaitingInput takeFirst();
  std::deque<WaitingInput> takeAll() { return std::exchange(waiting_, {}); }
  // Puts back what was taken, ahead of anything kept since.
  void putBack(std::deque<WaitingInput> first);
  // The keys go (they were typed into writing no longer shown); the
  // commands stay.
  void dropKeys();

private:
  std::deque<WaitingInput> waiting_;
};

// Keys to the widget that has the keyboard when each comes up, commands
// run; after a command the rest wait for the next turn, since the keyboard
// may move only then.
void deliverWhereTheKeyboardIs(std::deque<WaitingInput> items);

} // namespace velmora
