#pragma once
// The thought catalogue as an actor: one worker thread owns the folded
// thoughts of the library revision it last built, so a mention search only
// scores ready text. Each request carries its library snapshot (copied on
// the GUI thread; persistent maps are safe to read from another thread),
// its revision, the thought to leave out and a cancellation flag. A request
// with the cached revision and exclusion never rebuilds; a build (read in
// up to four parts side by side) cancelled midway keeps nothing, so the
// next request builds again.
//
// Answers come as futures; attach the continuation with a context object on
// the GUI thread and compare the answer's operation id with the latest one
// asked, dropping stale answers. A cancelled request answers no matches.

#include "Velmora/store/SearchMatch.h"

#include "core/foundation/Pending.h"
#include "core/model/Collection.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace velmora {

class TaskQueue;

struct MentionRequest {
  Collection library;
  std::int64_t revision = 0;
  std::optional<QString> excluded;
  QString query;
  qsizetype limit = 8;
  qsizetype recentLimit = 4;
  std::shared_ptr<std::atomic<bool>> cancel = std::make_shared<std::atomic<bool>>(false);
};

struct MentionAnswer {
  std::uint64_t operation = 0;
  // None when the request was cancelled.
  std::optional<std::vector<SearchMatch>> matches;
};

class ThoughtMentionCatalog {
public:
  ThoughtMentionCatalog();
  // Queued requests then end at once; a build under way is finished first.
  ~ThoughtMentionCatalog();
  ThoughtMentionCatalog(const ThoughtMentionCatalog&) = delete;
  ThoughtMentionCatalog& operator=(const ThoughtMentionCatalog&) = delete;

  // Numbers the request (the answer carries the number) and queues it.
  Pending<MentionAnswer> search(MentionRequest request);
  // The number the latest request got.
  std::uint64_t latestOperation() const { return operation_; }

  // How many builds completed; read by tests and benchmarks.
  int builds() const { return builds_.load(); }

private:
  struct Cache;
  std::unique_ptr<Cache> cache_; // touched only on the worker thread
  std::atomic<bool> closing_ = false;
  std::atomic<int> builds_ = 0;
  std::uint64_t operation_ = 0;
  std::unique_ptr<TaskQueue> worker_;
};

} // namespace velmora
