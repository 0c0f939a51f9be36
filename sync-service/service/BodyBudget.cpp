#include "sync-service/service/BodyBudget.h"

#include <utility>

namespace velmora::service {

BodyBudget::Hold::Hold(Hold&& other) noexcept
    : budget_(std::exchange(other.budget_, nullptr)), holder_(std::move(other.holder_)), bytes_(other.bytes_) {}

BodyBudget::Hold& BodyBudget::Hold::operator=(Hold&& other) noexcept {
  if (this != &other) {
    release();
    budget_ = std::exchange(other.budget_, nullptr);
    holder_ = std::move(other.holder_);
    bytes_ = other.bytes_;
  }
  return *this;
}

void BodyBudget::Hold::release() {
  if (auto* budget = std::exchange(budget_, nullptr)) budget->give(holder_, bytes_);
}

std::optional<BodyBudget::Hold> BodyBudget::take(const QString& holder, std::int64_t bytes) {
  std::int64_t& mine = byHolder_[holder];
  if (mine + bytes > limits_.perHolder || overall_ + bytes > limits_.overall) {
    if (mine == 0) byHolder_.erase(holder);
    return std::nullopt;
  }
  mine += bytes;
  overall_ += bytes;
  return Hold(this, holder, bytes);
}

std::int64_t BodyBudget::heldBy(const QString& holder) const {
  const auto found = byHolder_.find(holder);
  return found == byHolder_.end() ? 0 : found->second;
}

void BodyBudget::give(const QString& holder, std::int64_t bytes) {
  overall_ -= bytes;
  const auto found = byHolder_.find(holder);
  if (found == byHolder_.end()) return;
  found->second -= bytes;
  if (found->second <= 0) byHolder_.erase(found);
}

} // namespace velmora::service
