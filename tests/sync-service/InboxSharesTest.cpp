// The rules that share out an inbox's codes: a code waits until the share
// has room for it in codes mailed, in its network's part, and in guesses
// (those typed within the window or day, and the tries its live codes still
// have); and the wait is until the first moment all of them have room.
#include "sync-service/service/InboxShares.h"

#include <gtest/gtest.h>

namespace velmora::service {
namespace {

constexpr std::int64_t kMinute = 60'000;

TEST(InboxShares, ACodeWaitsUntilTheShareHasRoomInCodesNetworkAndGuesses) {
  ShareLimits limits;
  limits.windowMs = 15 * kMinute;
  limits.dayMs = 24 * 60 * kMinute;
  limits.codeTries = 3;
  limits.codesPerWindow = 6;
  limits.guessesPerWindow = 20;
  limits.guessesPerDay = 100;
  limits.codesPerNetwork = 2;
  limits.codesPerNetworkPerDay = 11;
  const std::int64_t now = 1000 * 24 * 60 * kMinute;
  const auto ago = [&](std::int64_t minutes) { return now - minutes * kMinute; };
  const auto times = [&](std::initializer_list<std::int64_t> minutesAgo, int each = 1) {
    std::vector<std::int64_t> out;
    for (std::int64_t minutes : minutesAgo)
      for (int i = 0; i < each; ++i) out.push_back(ago(minutes));
    std::ranges::sort(out);
    return out;
  };
  struct Case {
    const char* what;
    ShareLedger ledger;
    std::int64_t waitMs;
  };
  const Case cases[] = {
      {"nothing spent", {}, 0},
      {"five codes mailed, none live: one more fits", {times({14, 13, 12, 11, 10}), {}, {}, {}}, 0},
      {"six codes mailed: until the oldest leaves the window", {times({14, 13, 12, 11, 10, 9}), {}, {}, {}}, kMinute},
      {"the asking network's two: until its older one leaves", {times({10, 3}), times({10, 3}), {}, {}}, 5 * kMinute},
      {"the network's eleven of the day: until its oldest leaves the day",
       {times({600, 500, 400, 300, 200, 100, 90, 80, 70, 60, 50}),
        times({600, 500, 400, 300, 200, 100, 90, 80, 70, 60, 50}),
        {},
        {}},
       (24 * 60 - 600) * kMinute},
      // 18 typed within the window: two more fit, not three, until one leaves it.
      {"eighteen guesses typed", {{}, {}, times({14}, 18), {}}, kMinute},
      {"seventeen typed: a code's three fit", {{}, {}, times({14}, 17), {}}, 0},
      // A live code holds its tries left: 16 typed and a code with two left
      // hold 18 until the code expires in four minutes.
      {"tries a live code has left", {{}, {}, times({10}, 16), {{now + 4 * kMinute, 1}}}, 4 * kMinute},
      {"a live code's spent tries are typed ones", {{}, {}, times({10}, 17), {{now + 4 * kMinute, 3}}}, 0},
      // The day: 98 typed over the last hours, none within the window.
      {"the day's guesses", {{}, {}, times({1000, 900, 800, 700, 600, 500, 400}, 14), {}}, 440 * kMinute},
      // Several at once: the latest of their waits.
      {"the latest of several", {times({14, 13, 12, 11, 10, 2}), times({2}), times({3}, 18), {}}, 12 * kMinute},
  };
  for (const Case& c : cases) EXPECT_EQ(waitForCode(c.ledger, limits, now), c.waitMs) << c.what;

  ShareLimits known = limits;
  known.guessesPerDay = 0;
  known.codesPerNetwork = 0;
  known.codesPerNetworkPerDay = 0;
  EXPECT_EQ(waitForCode({{}, times({1}, 12), times({1000, 900, 800, 700, 600, 500, 400}, 14), {}}, known, now), 0)
      << "a share without a day's bound or a network's part";
}

} // namespace
} // namespace velmora::service
