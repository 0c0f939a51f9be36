/*
 * Keeps token lists in a hash, with a queue of the same keys in storing order and a running total
 * of their costs. The three must change together, as store() does.
 */
#include "Velmora/blocks/CodeSyntaxCache.h"

namespace velmora {

// 100 tokens for a source of 1,000 units cost 4,800 + 2,000 = 6,800.
std::int64_t CodeSyntaxCache::cost(const CodeSyntaxKey& key, const CodeTokens& tokens) {
  return 48 * static_cast<std::int64_t>(tokens.size()) + 2 * static_cast<std::int64_t>(key.source.size());
}

// A hit does not renew an entry's age. The pointer is good only until the next store().
const CodeTokens* CodeSyntaxCache::find(const CodeSyntaxKey& key) const {
  const auto found = entries_.constFind(key);
  return found == entries_.constEnd() ? nullptr : &*found;
}

void CodeSyntaxCache::store(const CodeSyntaxKey& key, CodeTokens tokens) {
  const std::int64_t added = cost(key, tokens);
  // The check for an empty queue ends the loop when the new entry alone is over the limit.
  while (!order_.empty() && (order_.size() >= kMaximumEntries || cost_ + added > kMaximumCost)) {
    const CodeSyntaxKey oldest = std::move(order_.front());
    order_.pop_front();
    const auto found = entries_.constFind(oldest);
    cost_ -= cost(oldest, found == entries_.constEnd() ? CodeTokens() : *found);
    entries_.remove(oldest);
  }
  if (added > kMaximumCost) return;
  // A key stored again replaces its entry and moves to the newest place.
  if (const auto found = entries_.constFind(key); found != entries_.constEnd()) {
    cost_ -= cost(key, *found);
    std::erase(order_, key);
  }
  entries_.insert(key, std::move(tokens));
  order_.push_back(key);
  cost_ += added;
}

} // namespace velmora
