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
  struct Prepared {
    TaskRowSet rows;
    PreparedTaskPage page;
  };
  // Shared, so that taking the answer copies none of its rows.
  using Answer = std::shared_ptr<Prepared>;
  // The shown page is made on the worker too, for the list's query now; the
  // session keeps it if the query is still that when the rows arrive.
  // The moment is read here: the clock is the GUI thread's.
  const Timestamp now = session_.dates().now();
  PreparedTaskPage page{session_.pageQuery(), taskPageMinute(now), {}};
  runOnQueue(*worker_,
             [library = store_.archive().collection, editing = session_.editingID(), cancel, page = std::move(page),
              dates = session_.dates(), now, this]() mutable -> Answer {
               if (*cancel) return nullptr;
               std::vector<TaskRecord> records = TaskCatalog::records(library, editing, cancel.get());
               if (*cancel) return nullptr;
               auto prepared = std::make_shared<Prepared>(TaskRowSet::make(std::move(records)), std::move(page));
               if (*cancel) return nullptr;
               prepared->page.rows = taskPage(prepared->rows, prepared->page.query, now, dates);
               prepared->page.positions = taskPositions(prepared->page.rows);
               ++builds_;
               return prepared;
             })
      .then(this, [this, wanted, cancel](const Answer& answer) {
        if (*cancel || pending_ != wanted) return;
        pending_.reset();
        if (!answer) return;
        // The library or the day moved on while the rows were built.
        if (store_.revisions().collection != wanted.first || today(session_.dates()) != wanted.second) {
          request();
          return;
        }
        session_.accept(std::move(answer->rows), wanted.first, std::move(answer->page));
      });
}

} // namespace velmora
