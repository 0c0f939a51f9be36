#pragma once
// Reading one large map in parts: a pass over a whole library mostly waits
// for memory, and parts read side by side wait together. Core code starts no
// threads of its own: it asks a PartRunner how many parts to cut a pass
// into and has it run them. The sequential runner reads every part in turn
// on the calling thread; the application passes a runner over threads it
// owns where a pass is worth splitting. Pair it with
// PersistentMap::forEachHashedInPart(), which cuts a map's iteration order
// into consecutive runs:
//
//   const ReadingParts parts(runner, map.size());
//   std::vector<std::vector<Result>> found(parts.count());
//   parts.run([&](std::size_t part) {
//     map.forEachHashedInPart(part, parts.count(), [&](auto hash, const auto& key, const auto& value) {
//       ... found[part].push_back(...) ...
//     });
//   });
//   // found[0], found[1], ... joined in order are what one pass would give.
//
// work(part) may write only what belongs to its part and read what no part
// writes, whatever the runner.

#include <QtGlobal>

#include <algorithm>
#include <cstddef>
#include <functional>

namespace velmora {

class PartRunner {
public:
  virtual ~PartRunner() = default;
  // How many parts a pass over `entries` entries is cut into (at least 1).
  virtual std::size_t partsFor(qsizetype entries) const = 0;
  // Calls work(part) once for every part and returns once all have
  // finished, rethrowing the failure of the lowest failing part.
  virtual void run(std::size_t parts, const std::function<void(std::size_t)>& work) const = 0;
  // Whether the runner's owner no longer wants the pass (the program is
  // ending): a pass that checks it as it goes stops early and leaves what it
  // was to change as it was. Read from the parts' threads.
  virtual bool stopRequested() const { return false; }
};

// One part, on the calling thread.
class SequentialParts final : public PartRunner {
public:
  std::size_t partsFor(qsizetype) const override { return 1; }
  void run(std::size_t parts, const std::function<void(std::size_t)>& work) const override {
    for (std::size_t part = 0; part < parts; ++part) work(part);
  }
};

// One pass's parts, as its runner cuts them.
class ReadingParts {
public:
  ReadingParts(const PartRunner& runner, qsizetype entries)
      : runner_(runner), count_(std::max<std::size_t>(1, runner.partsFor(entries))) {}

  std::size_t count() const { return count_; }

  template <class Work>
  void run(Work&& work) const {
    runner_.run(count_, [&work](std::size_t part) { work(part); });
  }

private:
  const PartRunner& runner_;
  std::size_t count_;
};

} // namespace velmora
