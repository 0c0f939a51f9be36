#include "core/sync/SyncValueCheck.h"

#include "core/model/Block.h"
#include "core/model/Connection.h"
#include "core/model/Thought.h"
#include "core/model/Workspace.h"
#include "core/sync/SyncKeys.h"
#include "core/sync/SyncValueRecords.h"
#include "core/sync/SyncValueText.h"

#include <cmath>

namespace velmora::SyncProjection {

namespace {

// Whether the value reads as T and the read record passes `rule`.
template <class T, class Rule>
bool reads(const QByteArray& utf8, Rule&& rule) {
  const auto record = decodeJson<T>(utf8);
  return record && rule(*record);
}

bool acceptable(QStringView key, const QByteArray& utf8) {
  const QStringView kind = kindOf(key);
  if (kind == QLatin1StringView("thought"))
    return reads<Thought>(utf8, [&](const Thought& t) { return key == thoughtKey(t.id) && t.blocks.empty(); });
  if (kind == QLatin1StringView("block"))
    return reads<Block>(utf8, [&](const Block& b) {
      return key == blockKey(b.id) && b.indent >= 0 && b.indent <= kMaxSyncIndent && (!b.media || b.media->isValid());
    });
  if (kind == QLatin1StringView("task")) return reads<SyncTask>(utf8, [&](const SyncTask& t) { return key == taskKey(t.id); });
  if (kind == QLatin1StringView("placement"))
    return reads<SyncPlacement>(utf8, [](const SyncPlacement& p) { return !p.thoughtID.isEmpty() && p.position.isValid(); });
  if (kind == QLatin1StringView("trash")) return reads<Timestamp>(utf8, [](Timestamp) { return true; });
  if (kind == QLatin1StringView("workspace"))
    return reads<Workspace>(utf8, [&](const Workspace& w) {
      return key == workspaceKey(w.id) && w.saved && w.cards.empty() && w.excluded.empty() && w.declined.empty();
    });
  if (kind == QLatin1StringView("card"))
    return reads<SyncCard>(utf8, [&](const SyncCard& c) {
      return key == cardKey(c.workspaceID, c.card.ref) && std::isfinite(c.card.x) && std::isfinite(c.card.y);
    });
  if (kind == QLatin1StringView("excluded") || kind == QLatin1StringView("declined"))
    return reads<SyncMembership>(utf8, [&](const SyncMembership& m) {
      return key.endsWith(QString(u':' + m.workspaceID + u':' + m.ref.id()));
    });
  if (kind == QLatin1StringView("connection"))
    return reads<Connection>(utf8, [&](const Connection& c) { return key == connectionKey(c.id()) && c.a != c.b; });
  return false;
}

} // namespace

std::expected<void, SyncDataError> validate(QStringView key, QStringView value) {
  const QByteArray utf8 = value.toUtf8();
  if (utf8.size() > kMaxSyncValueBytes || !acceptable(key, utf8))
    return std::unexpected(SyncDataError::invalidRecord(key.toString()));
  return {};
}

} // namespace velmora::SyncProjection
