#pragma once
// The leave question as a person answers it, for the tests of whatever
// opens something. The check is the program's own (ensureCanLeave): it asks
// only while an unsaved, gathered workspace is open and lets every other
// departure through at once. What it asks stays open until the test
// answers, and the answer arrives on a later turn of the event loop, after
// the call that asked has returned, as a click on the question's button
// does. A test that never answers leaves the departure waiting.

#include "tests/support/EventLoop.h"

#include "Velmora/store/LeaveCheck.h"

#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace velmora::testing {

class HeldLeaveQuestion final : public KeepWorkspacePresenter {
public:
  // The check for an opening context, over the store `store` gives when a
  // departure is asked for.
  LeaveCheck check(std::function<AppStore*()> store) {
    return [this, store = std::move(store)](std::function<void()> leave) {
      ++checks;
      AppStore* current = store();
      if (!current) return;
      ensureCanLeave(*current, *this, [leave = std::move(leave)](bool may) {
        if (may) leave();
      });
    };
  }

  void ask(const QString& title, std::function<void(KeepWorkspaceAnswer)> answered) override {
    asked.push_back(title);
    held_ = std::move(answered);
  }

  // Whether a question waits for its answer.
  bool open() const { return static_cast<bool>(held_); }

  // Answers the open question on the event loop's next turn and runs that
  // turn; false when no question was open.
  bool answer(KeepWorkspaceAnswer::Choice choice, const QString& title = {}) {
    if (!held_) return false;
    auto given = std::make_shared<bool>(false);
    QTimer::singleShot(0, &context_, [answered = std::exchange(held_, {}), choice, title, given] {
      *given = true;
      answered(KeepWorkspaceAnswer{choice, title});
    });
    return spinUntil([&] { return *given; });
  }

  // Every departure asked for, whether or not it asked.
  int checks = 0;
  // The titles asked about, in order.
  std::vector<QString> asked;

private:
  std::function<void(KeepWorkspaceAnswer)> held_;
  QObject context_;
};

} // namespace velmora::testing
