#pragma once
// Prepares the task list's rows off the GUI thread: the catalogue of an O(1)
// copy of the library, built on a worker thread of its own with the texts
// the filter compares and the page the list shows then, and handed to the
// session on the GUI thread. Each request carries the library revision and
// the day it was made for; a request the session already has, or one under
// way, is not made again; a newer request cancels an older build; an answer
// that is no longer current is dropped (and asked again).

#ifndef Q_MOC_RUN
#include "core/tasks/TaskDay.h"
#endif

#include <QObject>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

namespace velmora {

class AppStore;
class TaskListSession;
class TaskQueue;

class TaskRowPreparation final : public QObject {
  Q_OBJECT
public:
  TaskRowPreparation(AppStore& store, TaskListSession& session, QObject* parent = nullptr);
  // A build under way finishes on the worker; its answer is dropped.
  ~TaskRowPreparation() override;

  // Asks for rows unless the session's are those of the library and day now.
  void request();
  // Builds that ran to the end; read by tests.
  int builds() const { return builds_.load(); }

private:
  AppStore& store_;
  TaskListSession& session_;
  std::optional<std::pair<std::int64_t, TaskDay>> pending_;
  std::shared_ptr<std::atomic<bool>> cancel_;
  std::atomic<int> builds_ = 0;
  std::unique_ptr<TaskQueue> worker_;
};

} // namespace velmora
