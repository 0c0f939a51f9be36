#include "sync-service/service/InboxShares.h"

#include <algorithm>

namespace velmora::service {

namespace {

// How long until fewer than `limit` of `times` fall within the last `spanMs`.
std::int64_t waitForRoom(const std::vector<std::int64_t>& times, std::int64_t limit, std::int64_t spanMs,
                         std::int64_t nowMs) {
  if (limit <= 0) return 0;
  const auto first = std::upper_bound(times.begin(), times.end(), nowMs - spanMs);
  const std::int64_t counted = times.end() - first;
  if (counted < limit) return 0;
  // The one whose leaving brings the count below the limit.
  return std::max<std::int64_t>(*(times.end() - limit) + spanMs - nowMs, 1);
}

// How long until the guesses typed within `spanMs` and the tries the live
// codes have left, together with one more code's tries, fit `bound`.
std::int64_t waitForGuesses(const ShareLedger& ledger, std::int64_t bound, int tries, std::int64_t spanMs,
                            std::int64_t nowMs) {
  if (bound <= 0) return 0;
  // Each moment the total drops: a guess leaving the span, a code expiring.
  std::vector<std::pair<std::int64_t, std::int64_t>> drops;
  std::int64_t held = 0;
  for (std::int64_t at : ledger.wrong)
    if (at > nowMs - spanMs) {
      ++held;
      drops.push_back({at + spanMs, 1});
    }
  for (const ShareLedger::Live& code : ledger.live)
    if (const int left = tries - code.triesTyped; code.expiresMs > nowMs && left > 0) {
      held += left;
      drops.push_back({code.expiresMs, left});
    }
  std::ranges::sort(drops);
  std::int64_t at = nowMs;
  for (const auto& [when, amount] : drops) {
    if (held + tries <= bound) break;
    held -= amount;
    at = when;
  }
  return held + tries <= bound ? at - nowMs : spanMs;
}

} // namespace

std::int64_t waitForCode(const ShareLedger& ledger, const ShareLimits& limits, std::int64_t nowMs) {
  const std::int64_t waits[] = {
      waitForRoom(ledger.mailed, limits.codesPerWindow, limits.windowMs, nowMs),
      waitForRoom(ledger.mailedToNetwork, limits.codesPerNetwork, limits.windowMs, nowMs),
      waitForRoom(ledger.mailedToNetwork, limits.codesPerNetworkPerDay, limits.dayMs, nowMs),
      waitForGuesses(ledger, limits.guessesPerWindow, limits.codeTries, limits.windowMs, nowMs),
      waitForGuesses(ledger, limits.guessesPerDay, limits.codeTries, limits.dayMs, nowMs),
  };
  // Each passes by itself and no new code comes meanwhile: all have passed at the latest.
  return *std::ranges::max_element(waits);
}

} // namespace velmora::service
