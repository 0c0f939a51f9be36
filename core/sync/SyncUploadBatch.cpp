#include "core/sync/SyncUploadBatch.h"

#include "core/sync/SyncKeys.h"
#include "core/sync/SyncValueText.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace velmora::SyncUploadBatch {

int kindRank(const QString& key) {
  // Plain prefix tests: this runs once per pending key, and Qt's general
  // comparisons cost more than the keys are long.
  const auto has = [&](std::string_view prefix) {
    if (key.size() < static_cast<qsizetype>(prefix.size())) return false;
    const QChar* units = key.constData();
    for (std::size_t i = 0; i < prefix.size(); ++i)
      if (units[i].unicode() != static_cast<char16_t>(prefix[i])) return false;
    return true;
  };
  if (has("thought:") || has("workspace:")) return 0;
  if (has("placement:") || has("task:")) return 1;
  if (has("block:")) return 2;
  return 3;
}

std::expected<std::vector<SyncRow>, BatchError> make(const SyncReplica& replica, int limit, qsizetype byteLimit,
                                                     const std::atomic<bool>* cancelled) {
  std::vector<SyncRow> batch;
  if (limit <= 0 || replica.pending.empty()) return batch;

  // The keys by kind, pointing into the pending set (it outlives this
  // call), in order; only the first `limit` can be sent, so each kind is
  // selected (linear) and only what is taken is sorted. A key without a
  // register makes no row and must take no place: the rare pending set that
  // holds one is chosen again without such keys.
  auto choose = [&](bool onlyRegistered) {
    std::array<std::vector<const QString*>, 4> ranks;
    replica.pending.forEach([&](const QString& key) {
      if (onlyRegistered && !replica.records.contains(key)) return;
      ranks[static_cast<std::size_t>(kindRank(key))].push_back(&key);
    });
    auto less = [](const QString* a, const QString* b) { return SyncProjection::idLess(*a, *b); };
    std::vector<const QString*> chosen;
    chosen.reserve(static_cast<std::size_t>(limit));
    for (auto& keys : ranks) {
      const std::size_t room = static_cast<std::size_t>(limit) - chosen.size();
      if (room == 0) break;
      if (keys.size() > room) {
        std::nth_element(keys.begin(), keys.begin() + static_cast<std::ptrdiff_t>(room), keys.end(), less);
        keys.resize(room);
      }
      std::sort(keys.begin(), keys.end(), less);
      chosen.insert(chosen.end(), keys.begin(), keys.end());
    }
    return chosen;
  };
  std::vector<const QString*> chosen = choose(false);
  const bool allRegistered =
      std::all_of(chosen.begin(), chosen.end(), [&](const QString* key) { return replica.records.contains(*key); });
  if (!allRegistered) chosen = choose(true);

  qsizetype bytes = 0;
  for (const QString* chosenKey : chosen) {
    if (cancelled && cancelled->load(std::memory_order_relaxed))
      return std::unexpected(BatchError{BatchError::Kind::cancelled, QStringLiteral("cancelled")});
    const QString& key = *chosenKey;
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
