/*
 * Counts the bytes of each body, of each holder and of the whole pool, and keeps the three in
 * step: `overall_` and `byHolder_` are sums over `bodies_`. open() enters a body under a new id
 * and returns its Hold, whose growth passes through grow() and whose end passes through give().
 * When the pool is full, grow() has shedHeavierThan() make room first. A Hold points back at its
 * budget, so the budget must outlive it.
 */
#include "sync-service/service/BodyBudget.h"

#include <utility>

namespace velmora::service {

BodyBudget::Hold::Hold(Hold&& other) noexcept
    : budget_(std::exchange(other.budget_, nullptr)), id_(std::exchange(other.id_, 0)) {}

BodyBudget::Hold& BodyBudget::Hold::operator=(Hold&& other) noexcept {
  if (this != &other) {
    // The body held until now is given back first, or its bytes would stay counted with no hold
    // left to release them.
    release();
    budget_ = std::exchange(other.budget_, nullptr);
    id_ = std::exchange(other.id_, 0);
  }
  return *this;
}

bool BodyBudget::Hold::grow(std::int64_t bytes) {
  return budget_ && budget_->grow(id_, bytes);
}

// The bytes stay counted; without a callback, shedHeavierThan() passes the body over.
void BodyBudget::Hold::settle() {
  if (!budget_) return;
  if (const auto found = budget_->bodies_.find(id_); found != budget_->bodies_.end()) found->second.shed = nullptr;
}

void BodyBudget::Hold::release() {
  if (auto* budget = std::exchange(budget_, nullptr)) budget->give(std::exchange(id_, 0));
}

BodyBudget::Hold BodyBudget::open(const QString& holder, std::function<void()> shed) {
  const std::uint64_t id = nextID_++;
  bodies_[id] = Body{holder, 0, std::move(shed)};
  return Hold(this, id);
}

std::int64_t BodyBudget::heldBy(const QString& holder) const {
  const auto found = byHolder_.find(holder);
  return found == byHolder_.end() ? 0 : found->second;
}

bool BodyBudget::grow(std::uint64_t id, std::int64_t bytes) {
  const auto found = bodies_.find(id);
  if (found == bodies_.end() || bytes < 0) return false;
  // A copy, since shedding can erase entries of `bodies_` before the name is used again.
  const QString holder = found->second.holder;
  const std::int64_t mine = heldBy(holder) + bytes;
  if (mine > limits_.perHolder) return false;
  if (overall_ + bytes > limits_.overall && !shedHeavierThan(holder, mine)) return false;
  // Shedding calls back into other connections, never into this body's.
  const auto still = bodies_.find(id);
  if (still == bodies_.end()) return false;
  still->second.bytes += bytes;
  byHolder_[holder] += bytes;
  overall_ += bytes;
  return true;
}

bool BodyBudget::shedHeavierThan(const QString& holder, std::int64_t wouldHold) {
  // With 250 MiB held, a limit of 256 and 10 more asked for, 4 must be freed.
  const std::int64_t needed = overall_ + (wouldHold - heldBy(holder)) - limits_.overall;
  std::int64_t freed = 0;
  while (freed < needed) {
    // The heaviest holder with a body still arriving, if it holds more than
    // this holder would.
    const Body* heaviest = nullptr;
    std::uint64_t heaviestID = 0;
    for (const auto& [id, body] : bodies_) {
      // Passes over settled bodies, the asking holder's own, and empty ones, which would free
      // nothing.
      if (!body.shed || body.holder == holder || body.bytes == 0) continue;
      const std::int64_t total = heldBy(body.holder);
      if (total <= wouldHold) continue;
      if (!heaviest || total > heldBy(heaviest->holder) ||
          (body.holder == heaviest->holder && body.bytes > heaviest->bytes)) {
        heaviest = &body;
        heaviestID = id;
      }
    }
    if (!heaviest) return false;
    // Read before shed(), which may erase the body and leave `heaviest` dangling.
    const std::int64_t bytes = heaviest->bytes;
    // Moved out first, so it runs once at most and outlives the erasure of its own body.
    std::function<void()> shed = std::exchange(bodies_.at(heaviestID).shed, nullptr);
    shed();
    // A shed callback that didn't let go is let go of here.
    if (bodies_.contains(heaviestID)) give(heaviestID);
    freed += bytes;
  }
  return true;
}

void BodyBudget::give(std::uint64_t id) {
  const auto found = bodies_.find(id);
  if (found == bodies_.end()) return;
  const Body body = std::move(found->second);
  bodies_.erase(found);
  overall_ -= body.bytes;
  const auto holder = byHolder_.find(body.holder);
  if (holder == byHolder_.end()) return;
  holder->second -= body.bytes;
  // Holders with nothing left are dropped, so the map doesn't grow with every holder ever seen.
  if (holder->second <= 0) byHolder_.erase(holder);
}

} // namespace velmora::service
