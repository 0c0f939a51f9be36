#pragma once
// How the codes mailed to one inbox are shared out, as pure rules over what
// the service counted. Whoever asks for a code to an inbox draws on one of
// two shares of it: the share of the networks and devices the inbox
// signed in from (its owner's: nobody else can spend it), or the share of
// everyone else, the strangers, together. Each share bounds the codes
// mailed in a window and the guesses they allow: a code is charged its
// tries when it is mailed, so the guesses typed at the inbox in any window
// plus the tries its live codes still have never pass the share's bound,
// and a code, once mailed, keeps its tries whatever others type (its owner
// can sign in after a typo). Among strangers, one network (/24, /64) gets
// only part of their share, in the window and in a day, so a few addresses
// can't take it all.

#include <cstdint>
#include <vector>

namespace velmora::service {

// The share a code is drawn from (kept in the database as these numbers).
enum class InboxShare : std::int64_t { strangers = 0, known = 1 };

struct ShareLimits {
  std::int64_t windowMs = 15 * 60 * 1000;
  std::int64_t dayMs = 24 * 3600 * 1000;
  int codeTries = 3;
  std::int64_t codesPerWindow = 0;
  std::int64_t guessesPerWindow = 0;
  // 0: no bound.
  std::int64_t guessesPerDay = 0;
  std::int64_t codesPerNetwork = 0;
  std::int64_t codesPerNetworkPerDay = 0;
};

// What one share of one inbox has had within the last day, oldest first.
struct ShareLedger {
  // When codes were mailed from this share, and those to the asking network.
  std::vector<std::int64_t> mailed;
  std::vector<std::int64_t> mailedToNetwork;
  // When wrong codes were typed at codes of this share.
  std::vector<std::int64_t> wrong;
  // Each code of this share still waiting: when it expires, and the wrong
  // tries typed at it so far.
  struct Live {
    std::int64_t expiresMs = 0;
    int triesTyped = 0;
  };
  std::vector<Live> live;
};

// How long until one more code may be mailed from the share: 0 when it may now.
std::int64_t waitForCode(const ShareLedger& ledger, const ShareLimits& limits, std::int64_t nowMs);

} // namespace velmora::service
