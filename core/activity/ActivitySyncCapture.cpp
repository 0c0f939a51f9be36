/*
 * Brings the replica up to the state of the ledger: the reset record first, then the events,
 * either from the difference to an earlier ledger or by a full comparison. Both routes end in
 * captureEvent and deleteKeys. The first error returns at once and leaves the writes before it in
 * the replica.
 */
#include "core/activity/ActivitySync.h"

#include "core/sync/SyncValueText.h"

#include <optional>
#include <utility>
#include <vector>

namespace velmora::ActivitySync {

namespace {

QString eventKey(const QString& id) {
  return eventKeyPrefix + id;
}

// Writes the event's text unless the baseline already holds it.
std::expected<void, SyncError> captureEvent(SyncReplica& replica, const QString& id, const ActivityEvent& event) {
  auto text = SyncProjection::encode(event);
  if (!text) return std::unexpected(text.error());
  const QString key = eventKey(id);
  // Needed on the difference route too: an event that project() adopted from another device is new
  // against the previous ledger, but its text is already in the baseline, so an equal encoding
  // creates no further version.
  if (const QString* known = replica.baseline.find(key); known && *known == *text) return {};
  if (auto written = replica.write(key, std::move(*text), false); !written) return std::unexpected(written.error());
  return {};
}

// Expects whole keys, prefix included. Writing no value is what records a deletion.
std::expected<void, SyncError> deleteKeys(SyncReplica& replica, const std::vector<QString>& keys) {
  for (const QString& key : keys)
    if (auto written = replica.write(key, std::nullopt, false); !written) return std::unexpected(written.error());
  return {};
}

std::expected<void, SyncError> captureEvents(const ActivityLedger& ledger, SyncReplica& replica,
                                             const ActivityLedger& previous) {
  // The difference of the two maps skips what they share: a save after one
  // recorded event looks at that event only.
  std::vector<std::pair<const QString*, const ActivityEvent*>> changed;
  std::vector<QString> removed;
  // The older map goes first, so "added" means new in the ledger. From {a, b} to {b', c}, c and b'
  // are collected as changed and a as removed.
  ActivityLedger::Events::diff(
      previous.events, ledger.events,
      [&](const QString& id, const ActivityEvent& event) { changed.emplace_back(&id, &event); },
      [&](const QString& id, const ActivityEvent&) { removed.push_back(eventKey(id)); },
      [&](const QString& id, const ActivityEvent&, const ActivityEvent& event) { changed.emplace_back(&id, &event); });
  // The pointers rely on diff handing out references into the maps themselves; the writes here go
  // to the replica only, so the ledger's entries stay put.
  for (const auto& [id, event] : changed)
    if (auto captured = captureEvent(replica, *id, *event); !captured) return captured;
  return deleteKeys(replica, removed);
}

std::expected<void, SyncError> captureAllEvents(const ActivityLedger& ledger, SyncReplica& replica) {
  for (const auto& [id, event] : ledger.events)
    if (auto captured = captureEvent(replica, id, event); !captured) return captured;
  // Collected first and deleted afterwards, so no write happens during the walk over the baseline.
  std::vector<QString> removed;
  // The reset key begins with "activity-", not "activity:", so the prefix test keeps it from being
  // deleted as a lost event.
  replica.baseline.forEach([&](const QString& key, const QString&) {
    if (key.startsWith(eventKeyPrefix) && !ledger.events.contains(key.mid(eventKeyPrefix.size())))
      removed.push_back(key);
  });
  return deleteKeys(replica, removed);
}

} // namespace

std::expected<void, SyncError> capture(const ActivityLedger& ledger, SyncReplica& replica,
                                       const ActivityLedger* previous) {
  auto reset = SyncProjection::encode(Reset::of(ledger.policy));
  if (!reset) return std::unexpected(reset.error());
  // A baseline without the key counts as different, so a first capture writes the reset record.
  if (const QString* known = replica.baseline.find(resetKey); !known || *known != *reset)
    if (auto written = replica.write(resetKey, std::move(*reset), false); !written)
      return std::unexpected(written.error());
  // Choices mean nothing here: nothing of this replica is offered for review.
  replica.preferredVersions = {};
  // Comes after the reset record, so a policy change travels even when no event changed.
  if (previous && previous->events == ledger.events) return {};

  auto captured = previous ? captureEvents(ledger, replica, *previous) : captureAllEvents(ledger, replica);
  // Cleared again because the event writes came after the first clearing; this also happens when
  // they failed.
  replica.preferredVersions = {};
  return captured;
}

} // namespace velmora::ActivitySync
