#pragma once
// The content catalogue as an actor: one worker thread owns a complete
// catalogue per kind (thoughts, blocks) for the library revision it was
// built from, so typing in a picker only filters a ready list. It is reached
// only through the calls below, which queue work on that thread and answer
// with a future; attach the continuation with a context object on the GUI
// thread and drop the result when its request is no longer current.
//
// Each request carries its library snapshot (copied on the GUI thread; the
// persistent maps are safe to read from another thread), its revision and a
// cancellation flag. A request with the cached revision never rebuilds; a
// build cancelled midway stores nothing, so the older entry stays. A
// cancelled request answers none.

#include "Velmora/store/ContentCatalog.h"

#include "core/foundation/Pending.h"
#include "core/model/Collection.h"
#include "core/model/ContentRef.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace velmora {

class TaskQueue;

using CatalogCancellation = std::shared_ptr<std::atomic<bool>>;
using CatalogAnswer = std::optional<std::vector<ContentCandidate>>;

struct CatalogRequest {
  Collection library;
  std::int64_t revision = 0;
  bool blocks = false;
  QString query;
  std::optional<ContentRef> connecting;
  CatalogCancellation cancel = std::make_shared<std::atomic<bool>>(false);
};

class ContentCatalogIndex {
public:
  ContentCatalogIndex();
  // Queued requests then end at once; a build under way is finished first.
  ~ContentCatalogIndex();
  ContentCatalogIndex(const ContentCatalogIndex&) = delete;
  ContentCatalogIndex& operator=(const ContentCatalogIndex&) = delete;

  // The cached catalogue of the request's kind (built first when its revision
  // differs), filtered by the query, without `connecting` and what is
  // already connected to it.
  Pending<CatalogAnswer> matches(CatalogRequest request);
  // The first `limit` entries built straight from the snapshot, bypassing
  // the cache: an empty query's quick first page.
  Pending<CatalogAnswer> firstPage(CatalogRequest request, std::int64_t limit);

  // How many full builds ran; read by tests and benchmarks.
  int builds() const { return builds_.load(); }

private:
  struct Catalogs;
  std::unique_ptr<Catalogs> catalogs_; // touched only on the worker thread
  std::atomic<bool> closing_ = false;
  std::atomic<int> builds_ = 0;
  std::unique_ptr<TaskQueue> worker_;
};

} // namespace velmora
