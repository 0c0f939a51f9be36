#include "Velmora/tasks/TaskRowPreparation.h"

#include "Velmora/store/AppStore.h"
#include "Velmora/store/QueueFutures.h"
#include "Velmora/tasks/TaskListSession.h"

#include "core/storage/TaskQueue.h"
#include "core/tasks/TaskCalendar.h"
#include "core/tasks/TaskCatalog.h"

namespace velmora {

TaskRowPreparation::TaskRowPreparation(AppStore& store, TaskListSession& session, QObject* parent)
    : QObject(parent), store_(store), session_(session), worker_(std::make_unique<TaskQueue>(1)) {}

TaskRowPreparation::~TaskRowPreparation() {
  if (cancel_) *cancel_ = true;
  worker_.reset();
}

void TaskRowPreparation::request() {
  const std::int64_t revision = store_.revisions().collection;
  const TaskDay day = today(session_.dates());
  if (!session_.needsRows(revision)) return;
  const std::pair<std::int64_t, TaskDay> wanted{revision, day};
  if (pending_ == wanted) return;
  if (cancel_) *cancel_ = true;
  auto cancel = std::make_shared<std::atomic<bool>>(false);
  cancel_ = cancel;
  pending_ = wanted;
  using Rows = std::optional<std::vector<TaskRecord>>;
  runOnQueue(*worker_, [library = store_.archive().collection, editing = session_.editingID(), cancel, this]() -> Rows {
    if (*cancel) return std::nullopt;
    std::vector<TaskRecord> rows = TaskCatalog::records(library, editing, cancel.get());
    if (*cancel) return std::nullopt;
    ++builds_;
    return rows;
  }).then(this, [this, wanted, cancel](Rows rows) {
    if (*cancel || pending_ != wanted) return;
    pending_.reset();
    if (!rows) return;
    // The library or the day moved on while the rows were built.
    if (store_.revisions().collection != wanted.first || today(session_.dates()) != wanted.second) {
      request();
      return;
    }
    session_.accept(std::move(*rows), wanted.first);
  });
}

} // namespace velmora
