#include "Velmora/intelligence/CanvasReadingTask.h"

#include "Velmora/intelligence/CanvasReadings.h"
#include "Velmora/store/DelayedCalls.h"

namespace velmora {

CanvasReadingTask::CanvasReadingTask(CanvasReadings& readings, DelayedCalls& delays, std::chrono::milliseconds pause)
    : readings_(readings), delays_(delays), pause_(pause) {}

CanvasReadingTask::~CanvasReadingTask() {
  cancel();
}

void CanvasReadingTask::follow(const CanvasReadingRequest& request) {
  if (request_ == request) return;
  cancel();
  request_ = request;
  token_ = CancelToken();
  // The preparation may finish after this task is gone: it reaches the task
  // through a weak handle.
  std::weak_ptr<CanvasReadingTask*> self = self_;
  readings_.prepare(request.workspaceID, token_, [self, token = token_, workspaceID = request.workspaceID] {
    const auto task = self.lock();
    if (!task || token.isCancelled()) return;
    CanvasReadingTask& owner = **task;
    if (owner.prepared) owner.prepared();
    // The owner may have cancelled the work while it was told.
    if (token.isCancelled()) return;
    owner.pending_ = owner.delays_.after(owner.pause_, [self, token, workspaceID] {
      const auto alive = self.lock();
      if (!alive || token.isCancelled()) return;
      (*alive)->readings_.refresh(workspaceID, token);
    });
  });
}

void CanvasReadingTask::cancel() {
  token_.cancel();
  pending_.reset();
  request_.reset();
}

} // namespace velmora
