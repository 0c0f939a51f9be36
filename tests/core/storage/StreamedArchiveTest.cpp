// A library written as it is encoded: the streamed bytes are the encoded
// document's, byte for byte, however small the writer's buffer, for a full
// archive, a generated library with histories and odd keys, and the file
// the storage layer writes; a failure mid-stream names its record.
#include "bench/support/LibraryGenerator.h"
#include "core/foundation/JsonCoding.h"
#include "core/storage/JsonDeviceSink.h"
#include "core/storage/LibraryDisk.h"
#include "tests/core/storage/StorageFixtures.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QTemporaryDir>

#include <limits>

using namespace velmora;
using namespace velmora::testing;

namespace {

// A generated library with the full archive's other sections, undo steps
// that carry blocks and locations, keys outside the basic plane, and texts
// that need escaping.
Archive streamedGeneratedArchive() {
  Archive archive = fullArchive();
  archive.collection = generateLibrary(LibraryShape{.thoughts = 300, .blocks = 3000, .workspaces = 4});
  int n = 0;
  std::vector<Block> blocks;
  archive.collection.blocks.forEach([&](const QString&, const Block& block) {
    if (n++ % 97 == 0) blocks.push_back(block);
  });
  History history;
  for (const Block& block : blocks) {
    HistoryEntry entry;
    entry.label = QStringLiteral("Typing");
    entry.time = Timestamp{700000000.0 + n++};
    Block after = block;
    after.text += QStringLiteral("\"\\\n\u0001 é 😀");
    entry.blocks.push_back({block.id, block, after});
    entry.blockLocations = std::vector<ObjectChange<BlockLocation>>{
        {block.id, BlockLocation{QStringLiteral("T0"), 1}, BlockLocation{QStringLiteral("T0"), 2}}};
    history.undo.push_back(entry);
  }
  archive.history.set(QStringLiteral("t:T0"), history);
  archive.history.set(QStringLiteral("t:😀"), history);
  Block odd = Block::make(QStringLiteral("B\U0001F600"), BlockKind::paragraph, QStringLiteral("x\t\U0001F600"));
  archive.collection.blocks.set(odd.id, odd);
  // Keys written escaped sort by their escaped form.
  for (const QString& id : {QStringLiteral("B\"q"), QStringLiteral("B#"), QStringLiteral("B\n"), QStringLiteral("B\\")})
    archive.collection.blocks.set(id, Block::make(id, BlockKind::paragraph, id));
  return archive;
}

QByteArray streamed(const Archive& archive, std::size_t flushAt) {
  QByteArray bytes;
  QBuffer device(&bytes);
  device.open(QIODevice::WriteOnly);
  JsonDeviceSink sink(device);
  const auto written = streamJson(archive, sink, flushAt);
  EXPECT_TRUE(written.has_value());
  EXPECT_FALSE(sink.failure().has_value());
  return bytes;
}

TEST(StreamedArchive, StreamedBytesAreTheEncodedDocument) {
  for (const Archive& archive : {minimalArchive(), fullArchive(), streamedGeneratedArchive()}) {
    const QByteArray expected = encodeJson(archive).value();
    // A buffer of one byte streams every level of the document: every
    // record's members must come in key order for this to hold.
    for (std::size_t flushAt : {std::size_t{1}, std::size_t{61}, std::size_t{4096}, JsonWriter::kDefaultFlushAt}) {
      SCOPED_TRACE(flushAt);
      EXPECT_EQ(streamed(archive, flushAt), expected);
    }
  }
}

TEST(StreamedArchive, TheWrittenFileReadsBackAndMatches) {
  QTemporaryDir dir;
  const Archive archive = streamedGeneratedArchive();
  const QString file = dir.filePath(QStringLiteral("backups/Velmora-2025-01-02.json"));
  ASSERT_TRUE(LibraryDisk::writeJSON(archive, file).has_value());
  EXPECT_EQ(fileContents(file), encodeJson(archive).value());
  EXPECT_EQ(LibraryDisk::readJSON(file).value(), archive);
}

TEST(StreamedArchive, AFailureMidStreamNamesItsRecordAndLeavesTheFile) {
  QTemporaryDir dir;
  Archive archive = streamedGeneratedArchive();
  const QString file = dir.filePath(QStringLiteral("library.json"));
  ASSERT_TRUE(LibraryDisk::writeJSON(archive, file).has_value());
  const QByteArray before = fileContents(file);

  // The last workspace in key order: most of the document has gone out when it fails.
  QString last;
  archive.collection.workspaces.forEach([&](const QString& id, const Workspace&) { last = std::max(last, id); });
  Workspace workspace = *archive.collection.workspaces.find(last);
  workspace.zoom = std::numeric_limits<double>::infinity();
  archive.collection.workspaces.set(last, workspace);

  QByteArray bytes;
  QBuffer device(&bytes);
  device.open(QIODevice::WriteOnly);
  JsonDeviceSink sink(device);
  const auto failed = streamJson(archive, sink, 64);
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().path, QStringLiteral("collection.workspaces.") + last + QStringLiteral(".zoom"));

  const auto written = LibraryDisk::writeJSON(archive, file);
  ASSERT_FALSE(written.has_value());
  EXPECT_TRUE(written.error().message.contains(last)) << written.error().message.toStdString();
  EXPECT_EQ(fileContents(file), before); // the earlier file stays whole
}

} // namespace
