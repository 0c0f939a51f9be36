// The sidebar's remembered order: the ordering rule and the stored record.
#include "Velmora/store/SidebarHistory.h"
#include "Velmora/store/Preferences.h"

#include <QTemporaryDir>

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
