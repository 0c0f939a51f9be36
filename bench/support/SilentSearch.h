#pragma once
// For benchmarks of the search palette's GUI-thread part: a local search that
// never answers, and neighbours that give the store a real search session.

#include "tests/support/QuietNeighbours.h"

#include "Velmora/library/LocalSearchIndex.h"
#include "Velmora/library/SearchSession.h"

#include "core/foundation/Pending.h"

#include <memory>
#include <vector>

namespace velmora::bench {

class SilentSearch final : public LocalSearch {
public:
  Pending<LocalSearchResult> search(LocalSearchRequest) override { return promise_.pending(); }
  Pending<LocalSearchResult> present(std::vector<SearchMatch>, LocalSearchRequest) override {
    return promise_.pending();
  }

private:
  Promise<LocalSearchResult> promise_;
};

class SearchBenchNeighbours final : public velmora::testing::QuietNeighbours {
public:
  std::unique_ptr<SearchSessionSeam> makeSearchSession() override { return std::make_unique<SearchSession>(); }
};

} // namespace velmora::bench
