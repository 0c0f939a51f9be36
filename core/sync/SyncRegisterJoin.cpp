#include "core/sync/SyncRegisterJoin.h"

#include "core/sync/SyncKeys.h"

#include <QStringView>

#include <algorithm>
#include <map>
#include <vector>

namespace velmora {

bool isValidSyncVersion(const SyncVersion& version) {
  if (version.id.isEmpty() || version.clock.empty() || version.clock.size() > kMaxSyncClockEntries) return false;
  return std::all_of(version.clock.begin(), version.clock.end(),
                     [](const auto& entry) { return entry.second >= 1 && entry.second <= kMaxSyncCounter; });
}

bool dominates(const SyncVersion& a, const SyncVersion& b) {
  // Both clocks are sorted by peer: walk them together.
  bool greater = false;
  auto ia = a.clock.begin();
  auto ib = b.clock.begin();
  while (ia != a.clock.end() || ib != b.clock.end()) {
    if (ib == b.clock.end() || (ia != a.clock.end() && ia->first < ib->first)) {
      if (ia->second > 0) greater = true;
      ++ia;
    } else if (ia == a.clock.end() || ib->first < ia->first) {
      if (ib->second > 0) return false;
      ++ib;
    } else {
      if (ib->second > ia->second) return false;
      if (ia->second > ib->second) greater = true;
      ++ia;
      ++ib;
    }
  }
  return greater;
}

namespace {

// A version's clock with its peers replaced by their rank among all the
// peers of a join, in the same order: comparing two is a walk over two
// small arrays instead of two trees of strings.
struct RankedClock {
  const SyncVersion* version = nullptr;
  std::vector<std::pair<std::uint32_t, std::int64_t>> entries;
  // The sum of the counters: every counter is at least 1, so a clock that
  // dominates another has the larger sum, and equal sums never dominate.
  std::int64_t total = 0;
};

bool rankedDominates(const RankedClock& a, const RankedClock& b) {
  if (a.total <= b.total || a.entries.size() < b.entries.size()) return false;
  auto at = a.entries.begin();
  for (const auto& [peer, counter] : b.entries) {
    while (at != a.entries.end() && at->first < peer) ++at;
    if (at == a.entries.end() || at->first != peer || at->second < counter) return false;
    ++at;
  }
  // At least b's counters everywhere, and a larger sum: greater somewhere.
  return true;
}

std::vector<RankedClock> rankedClocks(const std::vector<const SyncVersion*>& versions) {
  std::vector<QStringView> peers;
  for (const SyncVersion* version : versions)
    for (const auto& entry : version->clock) peers.push_back(entry.first);
  const auto textLess = [](QStringView a, QStringView b) { return a.compare(b) < 0; };
  std::sort(peers.begin(), peers.end(), textLess);
  peers.erase(std::unique(peers.begin(), peers.end()), peers.end());

  std::vector<RankedClock> ranked(versions.size());
  for (std::size_t i = 0; i < versions.size(); ++i) {
    RankedClock& clock = ranked[i];
    clock.version = versions[i];
    clock.entries.reserve(versions[i]->clock.size());
    // A clock's map is in the same text order, so its ranks come out sorted.
    for (const auto& [peer, counter] : versions[i]->clock) {
      const auto rank = std::lower_bound(peers.begin(), peers.end(), QStringView(peer), textLess) - peers.begin();
      clock.entries.emplace_back(static_cast<std::uint32_t>(rank), counter);
      clock.total += counter;
    }
  }
  return ranked;
}

} // namespace

std::expected<SyncRegister, SyncDataError> joined(const SyncRegister& left, const SyncRegister& right) {
  std::vector<const SyncVersion*> distinct;
  distinct.reserve(left.versions.size() + right.versions.size());
  std::map<QStringView, std::size_t> byID;
  for (const SyncRegister* side : {&left, &right}) {
    for (const SyncVersion& version : side->versions) {
      if (!isValidSyncVersion(version)) return std::unexpected(SyncDataError::invalidVersion());
      const auto [at, added] = byID.try_emplace(QStringView(version.id), distinct.size());
      if (added)
        distinct.push_back(&version);
      else if (*distinct[at->second] != version)
        return std::unexpected(SyncDataError::inconsistentVersion());
    }
  }

  // Sorted by sum and then by clock, two distinct versions with one clock
  // are neighbours.
  std::vector<RankedClock> ranked = rankedClocks(distinct);
  std::sort(ranked.begin(), ranked.end(), [](const RankedClock& a, const RankedClock& b) {
    return a.total != b.total ? a.total < b.total : a.entries < b.entries;
  });
  for (std::size_t i = 1; i < ranked.size(); ++i)
    if (ranked[i - 1].entries == ranked[i].entries) return std::unexpected(SyncDataError::inconsistentVersion());

  // From the largest sum down, a version is superseded exactly when one
  // already kept dominates it (whatever dominates it is itself kept or
  // dominated by one kept), so each is compared with the kept ones only.
  std::vector<const RankedClock*> kept;
  for (auto candidate = ranked.rbegin(); candidate != ranked.rend(); ++candidate) {
    const bool superseded = std::any_of(kept.begin(), kept.end(),
                                        [&](const RankedClock* other) { return rankedDominates(*other, *candidate); });
    if (!superseded) kept.push_back(&*candidate);
  }
  std::sort(kept.begin(), kept.end(), [](const RankedClock* a, const RankedClock* b) {
    return SyncProjection::idLess(a->version->id, b->version->id);
  });

  SyncRegister result;
  result.versions.reserve(kept.size());
  for (const RankedClock* clock : kept) result.versions.push_back(*clock->version);
  return result;
}

bool hasConflict(const SyncRegister& syncRegister) {
  const auto& versions = syncRegister.versions;
  return std::any_of(versions.begin(), versions.end(),
                     [&](const SyncVersion& version) { return version.value != versions.front().value; });
}

SyncClock combinedClock(const SyncRegister& syncRegister) {
  SyncClock combined;
  for (const SyncVersion& version : syncRegister.versions)
    for (const auto& [peer, counter] : version.clock) {
      auto [at, added] = combined.try_emplace(peer, counter);
      if (!added) at->second = std::max(at->second, counter);
    }
  return combined;
}

std::int64_t combinedCounter(const SyncRegister& syncRegister, const QString& peer) {
  std::int64_t counter = 0;
  for (const SyncVersion& version : syncRegister.versions)
    if (const auto at = version.clock.find(peer); at != version.clock.end()) counter = std::max(counter, at->second);
  return counter;
}

const SyncVersion* preferredVersion(const SyncRegister& syncRegister, const QString* id) {
  const auto& versions = syncRegister.versions;
  if (id) {
    const auto named =
        std::find_if(versions.begin(), versions.end(), [&](const SyncVersion& v) { return v.id == *id; });
    if (named != versions.end()) return &*named;
  }
  const auto withValue =
      std::find_if(versions.rbegin(), versions.rend(), [](const SyncVersion& v) { return v.value.has_value(); });
  if (withValue != versions.rend()) return &*withValue;
  if (!versions.empty()) return &versions.back();
  return nullptr;
}

std::optional<SyncVersion> preferred(const SyncRegister& syncRegister, const std::optional<QString>& id) {
  const SyncVersion* version = preferredVersion(syncRegister, id ? &*id : nullptr);
  if (!version) return std::nullopt;
  return *version;
}

} // namespace velmora
