/*
 * Picks a number of parts for a pass and runs them on several threads, holding back exceptions
 * until all have finished.
 */
#include "Velmora/store/ThreadedParts.h"

#include <algorithm>
#include <exception>
#include <thread>
#include <vector>

namespace velmora {

std::size_t ThreadedParts::partsFor(qsizetype entries) const {
  if (entries < kSplitFrom) return 1;
  // The thread count may be reported as 0, which becomes 1; 8 becomes 4.
  return std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, kMostParts);
}

void ThreadedParts::run(std::size_t parts, const std::function<void(std::size_t)>& work) const {
  std::vector<std::exception_ptr> failures(parts);
  auto attempt = [&](std::size_t part) {
    try {
      work(part);
    } catch (...) {
      // An exception leaving a thread would end the process. Each part writes its own slot, so no
      // lock is needed.
      failures[part] = std::current_exception();
    }
  };
  {
    std::vector<std::jthread> helpers;
    helpers.reserve(parts > 0 ? parts - 1 : 0);
    for (std::size_t part = 1; part < parts; ++part) helpers.emplace_back(attempt, part);
    if (parts > 0) attempt(0);
  } // the helpers join here
  // The lowest-numbered failure is rethrown; later ones are dropped.
  for (const std::exception_ptr& failure : failures)
    if (failure) std::rethrow_exception(failure);
}

} // namespace velmora
