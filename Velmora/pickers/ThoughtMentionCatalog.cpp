/*
 * Numbers each mention request on the calling thread and queues it to a single worker, whose tasks
 * reuse or rebuild one cached index before scoring, so the cache needs no lock.
 */
#include "Velmora/pickers/ThoughtMentionCatalog.h"

#include "Velmora/pickers/ThoughtMentionIndex.h"
#include "Velmora/store/QueueFutures.h"
#include "Velmora/store/ThreadedParts.h"

#include "core/storage/TaskQueue.h"

namespace velmora {

struct ThoughtMentionCatalog::Cache {
  std::optional<std::int64_t> revision;
  std::optional<QString> excluded;
  std::optional<ThoughtMentionIndex> index;
};

ThoughtMentionCatalog::ThoughtMentionCatalog()
    : cache_(std::make_unique<Cache>()), worker_(std::make_unique<TaskQueue>(1)) {}

ThoughtMentionCatalog::~ThoughtMentionCatalog() {
  // Set before the worker goes, so that tasks still queued see it in stop() and return without
  // touching the cache.
  closing_ = true;
  worker_.reset();
}

Pending<MentionAnswer> ThoughtMentionCatalog::search(MentionRequest request) {
  // A plain counter, so calls must not overlap; the task captures this value because later calls
  // move the counter on.
  const std::uint64_t operation = ++operation_;
  return runOnQueue(*worker_, [this, operation, request = std::move(request)]() -> MentionAnswer {
    MentionAnswer answer{operation, std::nullopt};
    const std::atomic<bool>& cancel = *request.cancel;
    const auto stop = [&] { return cancel.load() || closing_.load(); };
    if (stop()) return answer;
    Cache& cache = *cache_;
    if (!cache.index || cache.revision != request.revision || cache.excluded != request.excluded) {
      // Emptied before building, so after a cancelled build even the previous revision is built
      // again.
      cache.index.reset();
      cache.revision.reset();
      std::optional<ThoughtMentionIndex> built =
          ThoughtMentionIndex::build(request.library, request.excluded, &cancel, ThreadedParts());
      if (!built || stop()) return answer;
      cache.index = std::move(built);
      cache.revision = request.revision;
      cache.excluded = request.excluded;
      ++builds_;
    }
    answer.matches = cache.index->search(request.query, request.library, request.limit, request.recentLimit, &cancel);
    // A flag raised during the search drops matches already found.
    if (stop()) answer.matches.reset();
    return answer;
  });
}

} // namespace velmora
