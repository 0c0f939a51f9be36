#pragma once
// The spell checker every editor of the window shares: one dictionary for
// the session, read on a thread of its own the first time an editor asks,
// so no key and no paint waits while it comes from disk (a dictionary takes
// a good part of a second to load). Until it is loaded, and for good where
// the system has no dictionary, there is no checker and editors underline
// nothing; `ready` says when to look again.
//
// GUI thread only, but for the loader, which runs on the dictionary's
// thread; the checker it returns is then asked on the GUI thread alone.

#include "core/foundation/SpellChecker.h"

#include <QObject>

#include <functional>
#include <memory>

namespace velmora {

class TaskQueue;

class SharedSpelling final : public QObject {
  Q_OBJECT
public:
  using Loader = std::function<std::unique_ptr<SpellChecker>()>;
  explicit SharedSpelling(Loader loader);
  // Waits for a load under way: the dictionary is freed by its owner.
  ~SharedSpelling() override;

  // The dictionary once loaded; none before, and none when there is none.
  const SpellChecker* checker() const { return checker_.get(); }
  bool loaded() const { return state_ == State::loaded; }
  // Starts the load the first time; later calls do nothing.
  void load();

Q_SIGNALS:
  // The load finished (with a dictionary or without).
  void ready();

private:
  enum class State { idle, loading, loaded };
  Loader loader_;
  State state_ = State::idle;
  std::shared_ptr<SpellChecker> checker_;
  // Made at the first load. Last, so it stops before the members above go.
  std::unique_ptr<TaskQueue> thread_;
};

} // namespace velmora
