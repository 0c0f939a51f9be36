#pragma once
// The one way the application ends: every quit request (the command, Ctrl+Q,
// SIGTERM/SIGINT, session logout) comes here. With no writable library the
// answer is "now". Otherwise one termination sequence runs: open editors
// commit, background whole-library work stops, sync is suspended, the
// pending save finishes, pending sync rows get 0.4 s, the save finishes
// again, then — until nothing is left to save — the reminder
// synchronisation is awaited, every open editor records its reading
// position and a save runs; last, the preferences are written. A refused
// commit or a failed save cancels the quit (polling resumes, background work
// resumes, focus comes back) and the process stays up. Further requests
// while the sequence runs only answer "later".
//
// Everything runs on the GUI thread; the steps' futures and the leave
// question's answer are awaited with continuations on this object.

#include "core/foundation/Pending.h"

#include <QObject>

#include <chrono>
#include <functional>
#include <memory>

namespace velmora {

// What the sequence asks of the application and its services. Defaults are
// those of an application without sync or reminders.
class QuitSteps {
public:
  virtual ~QuitSteps() = default;
  // Ends input-method composition and editing and asks to keep a gathered,
  // unsaved workspace; tells `answered` whether leaving goes on (false, for
  // Cancel, refuses it), at once or once the question is answered.
  virtual void commitForLeaving(std::function<void(bool leave)> answered) = 0;
  // Once leaving is committed: the whole-library work that follows opening
  // or an edit (reminder passes, the references settling, the search
  // catalogue) is told to stop at once, so the steps below and the
  // teardown never wait for it; resumed when the quit is cancelled.
  virtual void stopBackgroundWork() {}
  virtual void resumeBackgroundWork() {}
  virtual Pending<void> suspendSync();
  virtual Pending<void> sendBeforeTermination(std::chrono::milliseconds budget);
  virtual void resumePolling() {}
  // True when the library is saved.
  virtual Pending<bool> finishPendingSave() = 0;
  virtual Pending<void> awaitReminderSynchronization();
  virtual void captureReadingPositions() = 0;
  virtual bool needsSave() const = 0;
  // Once the library is saved for the last time: the preferences' last
  // changes are written; the sequence ends when they are on disk.
  virtual Pending<void> finishPreferences();
  // After a cancelled quit: the keyboard focus and selection come back.
  virtual void restoreAfterCancel() {}
};

class QuitSequence final : public QObject {
  Q_OBJECT
public:
  static constexpr std::chrono::milliseconds kSyncDeliveryBudget{400};

  enum class Answer { now, later };

  // `steps` must outlive this object. `reply` receives the sequence's
  // result: true terminates, false cancels the quit.
  QuitSequence(QuitSteps& steps, std::function<void(bool)> reply, QObject* parent = nullptr);
  ~QuitSequence() override;

  // `writableStore`: a store exists and is not read-only. "now" means the
  // caller ends the process at once; "later" means `reply` will be called
  // (once per started sequence).
  Answer request(bool writableStore);
  bool running() const { return running_; }

  // The sequence itself; true lets the application terminate.
  Pending<bool> prepareForTermination();

private:
  using Promise = std::shared_ptr<velmora::Promise<bool>>;
  void afterCommit(const Promise& promise, bool leave);
  void afterSuspend(const Promise& promise);
  void afterFirstSave(const Promise& promise, bool saved);
  void settle(const Promise& promise, bool saved);
  void whenSaved(std::function<void(bool)> next);
  void finish(const Promise& promise, bool result, bool leavingCommitted = true);

  QuitSteps& steps_;
  std::function<void(bool)> reply_;
  bool running_ = false;
};

} // namespace velmora
