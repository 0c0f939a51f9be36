/*
 * Answers catalogue requests on a single worker thread, from one cached list per kind or, for a
 * first page, from a fresh build. matches() rebuilds its kind's list when the revision differs and
 * then narrows it by query and connection. Tasks run one at a time, so catalogs_ needs no lock;
 * the flags and the build counter that cross threads are atomic.
 */
#include "Velmora/store/ContentCatalogIndex.h"

#include "Velmora/store/QueueFutures.h"

#include "core/storage/TaskQueue.h"

#include <map>

namespace velmora {

struct ContentCatalogIndex::Catalogs {
  struct Entry {
    std::int64_t revision = 0;
    std::vector<ContentCandidate> items;
  };
  // false: thoughts, true: blocks.
  std::map<bool, Entry> byKind;
};

ContentCatalogIndex::ContentCatalogIndex()
    : catalogs_(std::make_unique<Catalogs>()), worker_(std::make_unique<TaskQueue>(1)) {}

ContentCatalogIndex::~ContentCatalogIndex() {
  closing_ = true;
  // Torn down here rather than with the members, and after closing_ is set, because its tasks use
  // this object and read that flag.
  worker_.reset();
}

Pending<CatalogAnswer> ContentCatalogIndex::matches(CatalogRequest request) {
  return runOnQueue(*worker_, [this, request = std::move(request)]() -> CatalogAnswer {
    const std::atomic<bool>& cancel = *request.cancel;
    if (cancel || closing_) return std::nullopt;
    auto entry = catalogs_->byKind.find(request.blocks);
    if (entry == catalogs_->byKind.end() || entry->second.revision != request.revision) {
      // Built with neither a limit nor a connecting writing, so one list serves later requests
      // with other queries and connections.
      std::vector<ContentCandidate> built =
          ContentCatalog::index(request.library, request.blocks, std::nullopt, ContentCatalog::kUnlimited, &cancel);
      // A partial list never enters the cache: the older entry stays.
      if (cancel || closing_) return std::nullopt;
      ++builds_;
      entry =
          catalogs_->byKind.insert_or_assign(request.blocks, Catalogs::Entry{request.revision, std::move(built)}).first;
    }
    std::vector<ContentCandidate> found = ContentCatalog::filter(entry->second.items, request.query, &cancel);
    if (request.connecting)
      found = ContentCatalog::withoutConnected(std::move(found), request.library, *request.connecting);
    // A filter stopped midway may be short, so nothing is answered; the complete cached list
    // remains for the next request.
    if (cancel || closing_) return std::nullopt;
    return found;
  });
}

Pending<CatalogAnswer> ContentCatalogIndex::firstPage(CatalogRequest request, std::int64_t limit) {
  return runOnQueue(*worker_, [this, request = std::move(request), limit]() -> CatalogAnswer {
    const std::atomic<bool>& cancel = *request.cancel;
    if (cancel || closing_) return std::nullopt;
    std::vector<ContentCandidate> page =
        ContentCatalog::index(request.library, request.blocks, request.connecting, limit, &cancel);
    if (cancel || closing_) return std::nullopt;
    return page;
  });
}

} // namespace velmora
