#include "Velmora/keyring/SessionBusAddress.h"

#include <gtest/gtest.h>

namespace velmora::testing {
namespace {

// Only where nothing could find or launch a bus is the address set, to one
// no library forks for; a bus the desktop provides is always left to them.
TEST(SessionBusAddress, IsSetOnlyWhereNoBusCouldBeFoundOrLaunched) {
  struct Case {
    SessionBusFacts facts;
    std::optional<QByteArray> expected;
  };
  const Case cases[] = {
      {{.addressSet = true, .runtimeBusExists = false, .launcherInstalled = false}, std::nullopt},
      {{.addressSet = false, .runtimeBusExists = true, .launcherInstalled = false}, std::nullopt},
      {{.addressSet = false, .runtimeBusExists = false, .launcherInstalled = true}, std::nullopt},
      {{.addressSet = true, .runtimeBusExists = true, .launcherInstalled = true}, std::nullopt},
      {{.addressSet = false, .runtimeBusExists = false, .launcherInstalled = false}, QByteArrayLiteral("disabled:")},
  };
  for (const Case& c : cases)
    EXPECT_EQ(sessionBusAddressFor(c.facts), c.expected)
        << c.facts.addressSet << c.facts.runtimeBusExists << c.facts.launcherInstalled;
}

} // namespace
} // namespace velmora::testing
