#include "core/sync/SyncUploadBatch.h"

#include "core/sync/SyncKeys.h"
#include "core/sync/SyncValueText.h"

#include <algorithm>

namespace velmora::SyncUploadBatch {

int kindRank(const QString& key) {
  const QStringView kind = SyncProjection::kindOf(key);
  if (kind == u"thought" || kind == u"workspace") return 0;
  if (kind == u"placement" || kind == u"task") return 1;
  if (kind == u"block") return 2;
  return 3;
}

namespace {

struct RankedKey {
  int rank;
  const QString* key;
};

bool rankedBefore(const RankedKey& a, const RankedKey& b) {
  if (a.rank != b.rank) return a.rank < b.rank;
  return SyncProjection::idLess(*a.key, *b.key);
}

} // namespace

std::expected<std::vector<SyncRow>, BatchError> make(const SyncReplica& replica, int limit, qsizetype byteLimit,
                                                     const std::atomic<bool>* cancelled) {
  std::vector<SyncRow> batch;
  if (limit <= 0 || replica.pending.empty()) return batch;

  // Keys without a register never make a row, so they take no place among
  // the first `limit`.
  std::vector<QString> keys;
  keys.reserve(static_cast<std::size_t>(replica.pending.size()));
  replica.pending.forEach([&](const QString& key) {
    if (replica.records.contains(key)) keys.push_back(key);
  });
  std::vector<RankedKey> ranked;
  ranked.reserve(keys.size());
  for (const QString& key : keys) ranked.push_back({kindRank(key), &key});
  const auto take = std::min<std::size_t>(ranked.size(), static_cast<std::size_t>(limit));
  std::partial_sort(ranked.begin(), ranked.begin() + static_cast<std::ptrdiff_t>(take), ranked.end(), rankedBefore);

  qsizetype bytes = 0;
  for (std::size_t i = 0; i < take; ++i) {
    if (cancelled && cancelled->load(std::memory_order_relaxed))
      return std::unexpected(BatchError{BatchError::Kind::cancelled, QStringLiteral("cancelled")});
    const QString& key = *ranked[i].key;
    const SyncRegister* syncRegister = replica.records.find(key);
    auto state = SyncProjection::encode(*syncRegister);
    if (!state) return std::unexpected(BatchError{BatchError::Kind::encoding, state.error().description()});
    const qsizetype size = state->toUtf8().size() + key.toUtf8().size() + 128;
    if (!batch.empty() && bytes + size > byteLimit) break;
    batch.push_back(SyncRow{key, std::move(*state)});
    bytes += size;
  }
  return batch;
}

} // namespace velmora::SyncUploadBatch
