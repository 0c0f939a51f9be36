#pragma once
// The highlighter's results by key, bounded in number and in memory.
//
// An entry costs 48 per token plus 2 per UTF-16 unit of its key's source.
// Storing an entry of cost C first evicts the oldest entries while there are
// 48 or more, or while the total plus C would pass 2,000,000; an entry that
// alone costs more than 2,000,000 is then not stored (what was evicted stays
// evicted). Nothing else removes an entry. Not thread-safe: the engine uses
// it on its own thread only.

#include "Velmora/blocks/CodeToken.h"

#include <QHash>

#include <cstdint>
#include <deque>
#include <optional>

namespace velmora {

class CodeSyntaxCache {
public:
  static constexpr std::size_t kMaximumEntries = 48;
  static constexpr std::int64_t kMaximumCost = 2'000'000;

  static std::int64_t cost(const CodeSyntaxKey& key, const CodeTokens& tokens);

  const CodeTokens* find(const CodeSyntaxKey& key) const;
  void store(const CodeSyntaxKey& key, CodeTokens tokens);

  std::size_t size() const { return static_cast<std::size_t>(entries_.size()); }
  std::int64_t totalCost() const { return cost_; }
  // Oldest first.
  const std::deque<CodeSyntaxKey>& order() const { return order_; }

private:
  QHash<CodeSyntaxKey, CodeTokens> entries_;
  std::deque<CodeSyntaxKey> order_;
  std::int64_t cost_ = 0;
};

} // namespace velmora
