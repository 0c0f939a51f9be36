/*
 * Judges a value text against the key it is to stand under and keeps the record it decodes to.
 * readCheckedValue() tests the size, then the key's kind selects the record type and the rule.
 * validate() runs the same path and drops the record, so the two cannot disagree about a value.
 */
#include "core/sync/SyncValueCheck.h"

#include "core/sync/SyncKeys.h"
#include "core/sync/SyncValueReading.h"
#include "core/sync/SyncValueText.h"

#include <cmath>

namespace velmora::SyncProjection {

namespace {

// The record when the value reads as T and the read record passes `rule`.
template <class T, class Rule>
std::optional<SyncValueRecord> reads(const QByteArray& utf8, Rule&& rule) {
  // Text that does not decode and a record that breaks its rule both end as none, so callers
  // cannot tell them apart.
  auto record = decodeJson<T>(utf8);
  if (!record || !rule(*record)) return std::nullopt;
  return SyncValueRecord(std::in_place_type<T>, std::move(*record));
}

// Where a branch compares keys, it rebuilds the key, or its ending, from the ids inside the value,
// so a record cannot be taken in under another record's key. A new kind needs a branch here, or
// its values are refused.
std::optional<SyncValueRecord> acceptable(QStringView key, const QByteArray& utf8) {
  const QStringView kind = kindOf(key);
  if (kind == QLatin1StringView("thought"))
    return reads<Thought>(utf8, [&](const Thought& t) { return key == thoughtKey(t.id) && t.blocks.empty(); });
  if (kind == QLatin1StringView("block"))
    return reads<Block>(utf8, [&](const Block& b) {
      return key == blockKey(b.id) && b.indent >= 0 && b.indent <= kMaxSyncIndent && (!b.media || b.media->isValid());
    });
  if (kind == QLatin1StringView("task"))
    return reads<SyncTask>(utf8, [&](const SyncTask& t) { return key == taskKey(t.id); });
  if (kind == QLatin1StringView("placement"))
    return reads<SyncPlacement>(utf8,
                                [](const SyncPlacement& p) { return !p.thoughtID.isEmpty() && p.position.isValid(); });
  if (kind == QLatin1StringView("trash")) return reads<Timestamp>(utf8, [](Timestamp) { return true; });
  if (kind == QLatin1StringView("workspace"))
    return reads<Workspace>(utf8, [&](const Workspace& w) {
      return key == workspaceKey(w.id) && w.saved && w.cards.empty() && w.excluded.empty() && w.declined.empty();
    });
  if (kind == QLatin1StringView("card"))
    return reads<SyncCard>(utf8, [&](const SyncCard& c) {
      return key == cardKey(c.workspaceID, c.card.ref) && std::isfinite(c.card.x) && std::isfinite(c.card.y);
    });
  // Both kinds share one record type, so only the ending is compared: workspace W1 and reference
  // id R need a key ending in ":W1:R".
  if (kind == QLatin1StringView("excluded") || kind == QLatin1StringView("declined"))
    return reads<SyncMembership>(
        utf8, [&](const SyncMembership& m) { return key.endsWith(QString(u':' + m.workspaceID + u':' + m.ref.id())); });
  if (kind == QLatin1StringView("connection"))
    return reads<Connection>(utf8, [&](const Connection& c) { return key == connectionKey(c.id()) && c.a != c.b; });
  return std::nullopt;
}

} // namespace

bool fitsSyncValueSize(QStringView value) {
  // Every UTF-16 unit takes at least one UTF-8 byte: a text with more units
  // than the limit is over it without being converted.
  if (value.size() > kMaxSyncValueBytes) return false;
  // A unit takes at most three bytes (a surrogate pair four for two units).
  if (value.size() * 3 <= kMaxSyncValueBytes) return true;
  // With a limit of 2,000,000 bytes, only texts of 666,667 to 2,000,000 units are converted:
  // 666,666 units take at most 1,999,998 bytes and have already passed.
  return value.toUtf8().size() <= kMaxSyncValueBytes;
}

std::optional<SyncValueRecord> readCheckedValue(QStringView key, QStringView value) {
  if (!fitsSyncValueSize(value)) return std::nullopt;
  return acceptable(key, value.toUtf8());
}

std::expected<void, SyncDataError> validate(QStringView key, QStringView value) {
  if (!readCheckedValue(key, value)) return std::unexpected(SyncDataError::invalidRecord(key.toString()));
  return {};
}

} // namespace velmora::SyncProjection
