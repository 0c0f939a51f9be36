// The sidebar's remembered order: the ordering rule and the stored record.
#include "Velmora/store/SidebarHistory.h"
#include "Velmora/store/Preferences.h"

#include <QSet>
#include <QTemporaryDir>

#include <random>
#include <ranges>

#include <gtest/gtest.h>

namespace velmora {
namespace {

std::vector<QString> ids(std::initializer_list<const char*> names) {
  std::vector<QString> result;
  for (const char* name : names) result.push_back(QString::fromLatin1(name));
  return result;
}

TEST(SidebarOrder, RememberedFirstThenTheRestOfWhatIsAvailableEachOnceWithinTheLimit) {
  struct Case {
    std::vector<QString> recorded, available;
    int limit;
    std::vector<QString> expected;
  };
  const std::vector<Case> cases{
      {ids({"b", "x", "a"}), ids({"a", "b", "c"}), 64, ids({"b", "a", "c"})},
      {ids({"a", "a"}), ids({"a"}), 1, ids({"a"})},
      {{}, ids({"c", "d"}), 1, ids({"c"})},
      {ids({"a"}), ids({"a", "b"}), 0, {}},
      {ids({"c"}), ids({"a", "a", "b"}), 64, ids({"a", "b"})},
  };
  for (const Case& c : cases) EXPECT_EQ(sidebarOrder(c.recorded, c.available, c.limit), c.expected);
}

// The order over a long list reads only what the limit takes, and must come
// out as the order over the whole list: random records (repeats, ids no
// longer available) over random lists (repeats too), every limit.
TEST(SidebarOrder, ReadingTheAvailableIdsOnlyAsFarAsTheLimitGivesTheSameOrder) {
  std::mt19937 random(20261215);
  const auto someIDs = [&](std::size_t most) {
    std::vector<QString> result(random() % (most + 1));
    for (QString& id : result) id = QString::number(random() % 12);
    return result;
  };
  for (int round = 0; round < 400; ++round) {
    const std::vector<QString> recorded = someIDs(8), available = someIDs(10);
    const QSet<QString> offered(available.begin(), available.end());
    int read = 0;
    const auto counted = available | std::views::transform([&](const QString& id) {
                           ++read;
                           return id;
                         });
    for (int limit = -1; limit <= 12; ++limit) {
      read = 0;
      const std::vector<QString> lazy = sidebarOrder(
          recorded, counted, [&](const QString& id) { return offered.contains(id); }, limit);
      ASSERT_EQ(lazy, sidebarOrder(recorded, available, limit)) << "round " << round << ", limit " << limit;
      // Each available id read is taken, or skipped as one of the recorded.
      if (offered.size() == qsizetype(available.size())) {
        EXPECT_LE(read, std::max(limit, 0) + int(recorded.size())) << "read past what the limit takes";
      }
    }
  }
}

TEST(SidebarHistoryRecord, RoundTripsAndReadsIncompleteDataAsEmpty) {
  QTemporaryDir dir;
  Preferences preferences(dir.filePath(QStringLiteral("p.ini")));
  EXPECT_EQ(SidebarHistory::read(preferences), SidebarHistory{});

  const SidebarHistory history{ids({"w2", "w1"}), ids({"t1"}), {QStringLiteral("b"), QStringLiteral("a")}};
  history.write(preferences);
  preferences.flushAndWait();
  Preferences reread(dir.filePath(QStringLiteral("p.ini")));
  EXPECT_EQ(SidebarHistory::read(reread), history);

  for (const char* stored :
       {R"({"workspaces":[],"thoughts":[]})", R"({"workspaces":[],"thoughts":[1],"collapsed":[]})", "not json"}) {
    preferences.setValue(QLatin1String(SidebarHistory::kPreferenceKey), QByteArray(stored));
    EXPECT_EQ(SidebarHistory::read(preferences), SidebarHistory{}) << stored;
  }
}

} // namespace
} // namespace velmora
