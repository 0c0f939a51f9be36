// Reading a library gives back exactly what was written, whatever the number
// of decoding workers and however the batches interleave: generated libraries
// whole and damaged (dangling list entries, locations naming missing
// thoughts, repeated list entries, trash rows for missing blocks, rows keyed
// other than their record's id), with every other section of the archive.
#include "bench/support/LibraryGenerator.h"
#include "core/storage/LibraryDatabase.h"
#include "core/storage/TaskQueue.h"
#include "tests/core/storage/StorageFixtures.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <random>

using namespace velmora;
using namespace velmora::testing;

namespace {

// Breaks the library's own consistency in the ways damaged files do; the
// reader must hand every record back as it is.
void damage(Collection& c, std::uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<QString> blockIDs;
  c.blocks.forEach([&](const QString& id, const Block&) { blockIDs.push_back(id); });
  std::vector<QString> thoughtIDs;
  c.thoughts.forEach([&](const QString& id, const Thought&) { thoughtIDs.push_back(id); });
  for (std::size_t i = 0; i < blockIDs.size(); ++i) {
    const QString& id = blockIDs[i];
    switch (random() % 20) {
    case 0: c.blocks.remove(id); break; // its thought still lists it
    case 1: c.blockLocations->set(id, {QStringLiteral("T-missing-%1").arg(i), std::int64_t(i)}); break;
    case 2: c.trashBlocks.set(id + QStringLiteral("-gone"), Timestamp{700000000.0 + double(i)}); break;
    case 3: {
      // Filed under another key than its own id.
      Block stray = *c.blocks.find(id);
      c.blocks.set(id + QStringLiteral("-copy"), stray);
      break;
    }
    default: break;
    }
  }
  for (std::size_t i = 0; i < thoughtIDs.size(); i += 7) {
    Thought thought = *c.thoughts.find(thoughtIDs[i]);
    if (!thought.blocks.empty()) thought.blocks.push_back(thought.blocks.front());
    thought.blocks.push_back(QStringLiteral("B-never-written-%1").arg(i));
    c.thoughts.set(thought.id, thought);
  }
}

Archive archiveOver(Collection collection) {
  Archive archive = fullArchive();
  archive.collection = std::move(collection);
  return archive;
}

TEST(LibraryReadProperty, ReadingGivesBackWhatWasWrittenWithAnyNumberOfWorkers) {
  struct Case {
    const char* name;
    LibraryShape shape;
    std::optional<std::uint32_t> damageSeed;
  };
  const Case cases[] = {
      {"small whole", LibraryShape{.thoughts = 40, .blocks = 400, .workspaces = 2, .cardsPerWorkspace = 5}, {}},
      {"many batches whole", LibraryShape{.thoughts = 500, .blocks = 5000, .workspaces = 4}, {}},
      {"many batches damaged", LibraryShape{.thoughts = 500, .blocks = 5000, .workspaces = 4, .seed = 7}, 11u},
      {"small damaged", LibraryShape{.thoughts = 30, .blocks = 300, .workspaces = 1, .seed = 3}, 5u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Collection collection = generateLibrary(c.shape);
    if (c.damageSeed) damage(collection, *c.damageSeed);
    const Archive written = archiveOver(std::move(collection));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("collection.sqlite"));
    {
      auto db = LibraryDatabase::open(path, true);
      ASSERT_TRUE(db.has_value());
      ASSERT_TRUE((*db)->write(written).has_value());
    }
    for (int workers : {1, 2, 4}) {
      SCOPED_TRACE(workers);
      TaskQueue decoders(workers);
      auto db = LibraryDatabase::open(path, false);
      ASSERT_TRUE(db.has_value());
      auto read = (*db)->read(decoders);
      ASSERT_TRUE(read.has_value()) << read.error().message.toStdString();
      const Collection& got = read->collection;
      const Collection& want = written.collection;
      EXPECT_EQ(got.blocks.size(), want.blocks.size());
      EXPECT_EQ(got.thoughts.size(), want.thoughts.size());
      EXPECT_EQ(got.blockLocations->size(), want.blockLocations->size());
      EXPECT_TRUE(got.blocks == want.blocks);
      EXPECT_TRUE(got.thoughts == want.thoughts);
      EXPECT_TRUE(*got.blockLocations == *want.blockLocations);
      EXPECT_TRUE(got.connections == want.connections);
      EXPECT_EQ(*read, written);
      EXPECT_EQ((*db)->previous(), *read);
    }
  }
}

} // namespace
