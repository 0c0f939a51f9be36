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

  // Distinct ids never share a clock: sorted by clock, such a pair is adjacent.
  std::vector<const SyncVersion*> byClock = distinct;
  std::sort(byClock.begin(), byClock.end(), [](const SyncVersion* a, const SyncVersion* b) { return a->clock < b->clock; });
  for (std::size_t i = 1; i < byClock.size(); ++i)
    if (byClock[i - 1]->clock == byClock[i]->clock) return std::unexpected(SyncDataError::inconsistentVersion());

  std::vector<const SyncVersion*> kept;
  kept.reserve(distinct.size());
  for (const SyncVersion* candidate : distinct) {
    const bool superseded = std::any_of(distinct.begin(), distinct.end(), [&](const SyncVersion* other) {
      return other != candidate && dominates(*other, *candidate);
    });
    if (!superseded) kept.push_back(candidate);
  }
  std::sort(kept.begin(), kept.end(), [](const SyncVersion* a, const SyncVersion* b) { return SyncProjection::idLess(a->id, b->id); });

  SyncRegister result;
  result.versions.reserve(kept.size());
  for (const SyncVersion* version : kept) result.versions.push_back(*version);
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
    const auto named = std::find_if(versions.begin(), versions.end(), [&](const SyncVersion& v) { return v.id == *id; });
    if (named != versions.end()) return &*named;
  }
  const auto withValue = std::find_if(versions.rbegin(), versions.rend(), [](const SyncVersion& v) { return v.value.has_value(); });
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
