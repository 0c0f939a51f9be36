// The endpoint index read whole on its first follow agrees with the one kept
// up by following edits, and both with the connections themselves: every
// thought's keys, over random libraries with thought and block ends, loops,
// keys other than the connection's id, removals and changed ends.
#include "core/model/ConnectionEndpoints.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

using namespace velmora;

namespace {

using Connections = ConnectionEndpoints::Connections;

std::set<QString> keysOf(const ConnectionEndpoints& index, const QString& thought) {
  const ConnectionEndpoints::Keys keys = index.keysOf(thought);
  const std::set<QString> unique(keys.begin(), keys.end());
  EXPECT_EQ(unique.size(), keys.size()) << "a key listed twice for " << thought.toStdString();
  return unique;
}

// The keys whose connection has `thought` at an end, read off the map.
std::set<QString> expectedKeys(const Connections& connections, const QString& thought) {
  std::set<QString> keys;
  connections.forEach([&](const QString& key, const Connection& connection) {
    if ((connection.a.isThought() && connection.a.rawID == thought) ||
        (connection.b.isThought() && connection.b.rawID == thought))
      keys.insert(key);
  });
  return keys;
}

ContentRef anyEnd(std::mt19937& random, int thoughts) {
  const QString id = QStringLiteral("T%1").arg(random() % std::uint32_t(thoughts));
  return random() % 4 == 0 ? ContentRef::block(QStringLiteral("B") + id) : ContentRef::thought(id);
}

Connections randomConnections(std::mt19937& random, int count, int thoughts) {
  Connections connections;
  for (int i = 0; i < count; ++i) {
    Connection connection{anyEnd(random, thoughts), anyEnd(random, thoughts), true, std::nullopt};
    if (random() % 10 == 0) connection.b = connection.a; // a loop
    const QString key = random() % 8 == 0 ? QStringLiteral("stray-%1").arg(i) : connection.id();
    connections.set(key, connection);
  }
  return connections;
}

TEST(ConnectionEndpoints, TheWholeFirstReadAgreesWithFollowedEditsAndTheConnections) {
  for (std::uint32_t seed : {1u, 2u, 3u}) {
    std::mt19937 random(seed);
    const int thoughts = 40;
    const Connections full = randomConnections(random, 300, thoughts);

    ConnectionEndpoints whole;
    whole.follow(full);

    // The same map reached by edits: from one connection, grown to all.
    Connections start;
    start.set(full.begin()->first, full.begin()->second);
    ConnectionEndpoints followed;
    followed.follow(start);
    followed.follow(full);

    // Then edited: some removed, some ends changed, some added.
    Connections edited = full;
    std::vector<QString> keys;
    full.forEach([&](const QString& key, const Connection&) { keys.push_back(key); });
    for (std::size_t i = 0; i < keys.size(); i += 3) {
      if (i % 2 == 0) {
        edited.remove(keys[i]);
      } else {
        Connection changed = *full.find(keys[i]);
        changed.b = anyEnd(random, thoughts);
        edited.set(keys[i], changed);
      }
    }
    edited.set(QStringLiteral("late"), Connection{ContentRef::thought(QStringLiteral("T1")),
                                                  ContentRef::thought(QStringLiteral("T-new")), true, std::nullopt});
    ConnectionEndpoints afterEdits = whole;
    afterEdits.follow(edited);
    ConnectionEndpoints editedWhole;
    editedWhole.follow(edited);

    for (int t = -1; t < thoughts; ++t) {
      const QString thought = t < 0 ? QStringLiteral("T-new") : QStringLiteral("T%1").arg(t);
      SCOPED_TRACE(thought.toStdString());
      EXPECT_EQ(keysOf(whole, thought), expectedKeys(full, thought));
      EXPECT_EQ(keysOf(followed, thought), expectedKeys(full, thought));
      EXPECT_EQ(keysOf(afterEdits, thought), expectedKeys(edited, thought));
      EXPECT_EQ(keysOf(editedWhole, thought), expectedKeys(edited, thought));
    }
    EXPECT_TRUE(whole.keysOf(QStringLiteral("nobody")).empty());
  }
}

} // namespace
