/*
 * Turns library records into the texts that sync sends. The record methods build a reduced value,
 * or give none when the record must not travel, and pass it to text(), which encodes it and
 * applies the size limit. They share one writer, which keeps its first error, so none can mean
 * left out, too large or failed to encode; error() tells the last case apart.
 */
#include "core/sync/SyncRecordValues.h"

#include "core/sync/SyncValueCheck.h"

#include <algorithm>

namespace velmora {

namespace {

// 1970-01-01T00:00:00Z: a fixed moment, so a workspace's opening never
// changes its value.
constexpr Timestamp kNeutralOpened{-Timestamp::kUnixOffset};

} // namespace

template <class T>
std::optional<QString> SyncRecordValues::text(const T& record) {
  auto bytes = writer_.utf8(record);
  // The limit counts UTF-8 bytes, not QString characters, so it is tested before the conversion; a
  // value of exactly the limit passes. Too large a value sets no error here.
  if (!bytes || bytes->size() > kMaxSyncValueBytes) return std::nullopt;
  return QString::fromUtf8(*bytes);
}

std::optional<QString> SyncRecordValues::thought(const QString& id, const Thought& thought) {
  // Filled by position: the empty braces are the block list, and the second `created` stands in
  // for `opened`.
  const Thought value{id,
                      thought.title,
                      thought.titleIsUserChosen,
                      {},
                      thought.created,
                      thought.created,
                      thought.trashed,
                      thought.importedSource};
  return text(value);
}

std::optional<QString> SyncRecordValues::block(const QString& id, const Block& block) {
  // Starts from a full copy, so a field added to Block travels unless it is cleared here.
  Block value = block;
  value.id = id;
  value.task.reset();
  if (value.kind == BlockKind::todo) value.checked = false;
  // An indent of 130 becomes 100, and -3 becomes 0.
  value.indent = std::clamp<std::int64_t>(value.indent, 0, SyncProjection::kMaxSyncIndent);
  if (value.media && !value.media->isValid()) value.media.reset();
  return text(value);
}

std::optional<QString> SyncRecordValues::task(const QString& id, const Block& block) {
  if (block.kind != BlockKind::todo) return std::nullopt;
  return text(SyncTask{id, block.checked, block.task});
}

std::optional<QString> SyncRecordValues::placement(const SyncPlacement& placement) {
  if (placement.thoughtID.isEmpty() || !placement.position.isValid()) return std::nullopt;
  return text(placement);
}

std::optional<QString> SyncRecordValues::trash(Timestamp trashed) {
  return text(trashed);
}

bool SyncRecordValues::projects(const QString& id, const Connection& connection) {
  // A connection under the wrong id is dropped, not rewritten: its value is built from the ends
  // alone, which leaves no id to correct.
  return connection.isManual() && connection.a != connection.b && connection.id() == id;
}

std::optional<QString> SyncRecordValues::connection(const QString& id, const Connection& connection) {
  if (!projects(id, connection)) return std::nullopt;
  return text(Connection{connection.a, connection.b, std::nullopt, std::nullopt});
}

std::optional<QString> SyncRecordValues::workspace(const QString& id, const Workspace& workspace) {
  const Workspace value{id,
                        workspace.title,
                        workspace.manualTitle,
                        workspace.saved,
                        workspace.curated,
                        workspace.center,
                        {},
                        {},
                        {},
                        1.0,
                        0,
                        0,
                        kNeutralOpened,
                        workspace.trashed};
  return text(value);
}

std::optional<QString> SyncRecordValues::card(const QString& workspaceID, const Card& card) {
  return text(SyncCard{workspaceID, card});
}

std::optional<QString> SyncRecordValues::membership(const QString& workspaceID, const ContentRef& ref) {
  return text(SyncMembership{workspaceID, ref});
}

} // namespace velmora
