/*
 * Turns local edits into register versions. capture() projects the library to key and text pairs,
 * diffs them against the baseline and hands each changed key to write(), which joins a new version
 * into the register and marks the key pending. Both methods maintain the baseline: write() updates
 * it key by key, so if a later key fails, the next capture() does not see the finished ones as
 * changes again.
 */
#include "core/model/Collection.h"
#include "core/sync/SyncIncrementalProjection.h"
#include "core/sync/SyncKeys.h"
#include "core/sync/SyncRegisterJoin.h"
#include "core/sync/SyncReplica.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace velmora {

std::expected<void, SyncDataError> SyncReplica::write(const QString& key, std::optional<QString> value,
                                                      bool resolving) {
  static const SyncRegister empty;
  const SyncRegister* found = records.find(key);
  const SyncRegister& current = found ? *found : empty;

  // An ordinary edit of a block whose conflict is still open supersedes only
  // the version shown here; everything else supersedes the whole register.
  SyncClock base;
  if (!resolving && SyncProjection::needsReview(key) && hasConflict(current)) {
    if (const SyncVersion* shown = preferredVersion(current, preferredVersions.find(key))) base = shown->clock;
  } else {
    base = combinedClock(current);
  }

  // One above both the replica's counter and the register's: with 4 and 6 the count is 7, and the
  // version id ends in ":7".
  const std::int64_t count = std::max(counter, combinedCounter(current, peerID)) + 1;
  counter = count; // used up even if the join below fails
  base[peerID] = count;
  SyncVersion version{peerID + u':' + QString::number(count), std::move(base), std::move(value)};

  auto next = joined(current, SyncRegister{{version}});
  if (!next) return std::unexpected(next.error());
  records.set(key, std::move(*next));
  // Makes visibleValues() show the text just written when a block's conflict stays open. A failed
  // join returns before this point, so it changes nothing but the counter.
  preferredVersions.set(key, version.id);
  pending.insert(key);
  if (version.value)
    baseline.set(key, *version.value);
  else
    baseline.remove(key);
  return {};
}

std::expected<void, SyncError> SyncReplica::capture(const Collection& library, const Collection* since) {
  auto projected = SyncProjection::entities(library, baseline, since);
  if (!projected) return std::unexpected(projected.error());
  if (*projected == baseline) return {};

  // The differing keys, found by the maps' diff, which skips what they share.
  std::vector<std::pair<QString, std::optional<QString>>> changes;
  // The callbacks take added, removed and changed keys in turn; a removed key carries no text,
  // which write() stores as a deletion.
  Texts::diff(
      baseline, *projected, [&](const QString& key, const QString& text) { changes.emplace_back(key, text); },
      [&](const QString& key, const QString&) { changes.emplace_back(key, std::nullopt); },
      [&](const QString& key, const QString&, const QString& text) { changes.emplace_back(key, text); });
  // Counts are handed out in this order, so sorting makes them independent of the order the diff
  // reports.
  std::sort(changes.begin(), changes.end(),
            [](const auto& a, const auto& b) { return SyncProjection::idLess(a.first, b.first); });
  for (auto& [key, text] : changes)
    if (auto written = write(key, std::move(text), false); !written) return std::unexpected(written.error());
  baseline = std::move(*projected);
  return {};
}

} // namespace velmora
