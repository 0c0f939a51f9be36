#pragma once
// Runs the parts of a whole-library pass side by side: part 0 on the calling
// thread, each other part on a thread started for the call, all joined before
// run() returns. Undo and redo use it for their reference rebuild, which
// mostly waits on memory. Maps below a few thousand entries are read in one
// part, as starting threads would cost more than it saves. A stop token
// given to it is what stopRequested() answers.

#include "core/foundation/ReadingParts.h"

#include <stop_token>

namespace velmora {

class ThreadedParts final : public PartRunner {
public:
  static constexpr qsizetype kSplitFrom = 4096;
  // Beyond a few threads the memory system, not waiting, sets the pace.
  static constexpr std::size_t kMostParts = 4;

  ThreadedParts() = default;
  explicit ThreadedParts(std::stop_token stop) : stop_(std::move(stop)) {}

  std::size_t partsFor(qsizetype entries) const override;
  void run(std::size_t parts, const std::function<void(std::size_t)>& work) const override;
  bool stopRequested() const override { return stop_.stop_requested(); }

private:
  std::stop_token stop_;
};

} // namespace velmora
