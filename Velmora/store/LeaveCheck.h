#pragma once
// The check run before every departure from the current view: leaving an
// exploring workspace the user has shaped (unsaved and curated) asks whether
// to keep it. "Save workspace" saves it under the typed name, "Don’t save"
// removes it with its own undo history, "Cancel" stays. A read-only library,
// or no such workspace open, leaves without asking.
//
// The question is modal: ensureCanLeave() returns once it is answered, and
// the caller goes on or stops at once. GUI thread only.

#include <QString>

namespace velmora {

class AppStore;

struct KeepWorkspaceAnswer {
  enum class Choice { save, discard, cancel };
  Choice choice = Choice::cancel;
  // The name field's text when the answer was given.
  QString title;
};

// Asks to keep the workspace titled `title`; tests answer it.
class KeepWorkspacePresenter {
public:
  virtual ~KeepWorkspacePresenter() = default;
  virtual KeepWorkspaceAnswer ask(const QString& title) = 0;
};

// True when the caller may leave the current view.
bool ensureCanLeave(AppStore& store, KeepWorkspacePresenter& presenter);

} // namespace velmora
