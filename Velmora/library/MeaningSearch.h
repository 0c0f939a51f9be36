#pragma once
// Search by meaning as the palette sees it: whether the model features are
// set up, and one query's hits (or the failure's message). The model-service
// component supplies the real one; until it does, this default is never
// configured and is never asked.

#include "Velmora/store/SearchMatch.h"
#include "core/foundation/Pending.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace velmora {

struct MeaningAnswer {
  std::vector<SearchMatch> matches;
  // The failure, in words fit to show.
  std::optional<QString> error;
};

// One search under way: its answer, and how to abandon it (its request is
// dropped and nothing more is ranked for it; the answer then says so).
struct MeaningRun {
  Pending<MeaningAnswer> answer;
  std::function<void()> cancel = [] {};
};

class MeaningSearch {
public:
  virtual ~MeaningSearch() = default;
  virtual bool configured() const { return false; }
  virtual MeaningRun search(const QString& /*query*/) { return {fulfilled(MeaningAnswer{})}; }
};

} // namespace velmora
