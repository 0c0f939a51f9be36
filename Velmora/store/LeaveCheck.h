#pragma once
// The check run before every departure from the current view: leaving an
// exploring workspace the user has shaped (unsaved and curated) asks whether
// to keep it. "Save workspace" saves it under the typed name, "Don’t save"
// removes it with its own undo history, "Cancel" stays. A read-only library,
// or no such workspace open, leaves without asking.
//
// The question opens over the window and the check returns at once; the
// departure goes on once it is answered, from the answer, or at once when
// nothing needs asking. GUI thread only.

#include <QString>

#include <functional>

namespace velmora {

class AppStore;

// Asks whether the place shown may be left, then runs `leave` when it may:
// at once when nothing needs asking, once answered otherwise; never when
// the user stays. Whatever `leave` changes it checks again, as the library
// may have changed while the question was open.
using LeaveCheck = std::function<void(std::function<void()> leave)>;

struct KeepWorkspaceAnswer {
  enum class Choice { save, discard, cancel };
  Choice choice = Choice::cancel;
  // The name field's text when the answer was given.
  QString title;
};

// Asks to keep the workspace titled `title` and gives the answer when the
// question closes; tests answer it.
class KeepWorkspacePresenter {
public:
  virtual ~KeepWorkspacePresenter() = default;
  virtual void ask(const QString& title, std::function<void(KeepWorkspaceAnswer)> answered) = 0;
};

// Tells `answered` whether the caller may leave the current view: at once
// when nothing needs asking, otherwise once the question is answered, and
// then only while the store is still there.
void ensureCanLeave(AppStore& store, KeepWorkspacePresenter& presenter, std::function<void(bool leave)> answered);

} // namespace velmora
