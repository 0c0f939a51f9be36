/*
 * Keeps hash tables from operations and named ids to event keys, and the keys of events with
 * members, in step with a ledger. follow() compares the given events with seen_ and adds or
 * removes entries for the differences; the queries only read the tables, so they answer for the
 * map last followed. The tables store hashes instead of ids, so two ids with one hash share their
 * results and callers must check the events they get.
 */
#include "core/activity/ActivityIndex.h"

#include "core/activity/AddressOrder.h"
#include "core/activity/IdHash.h"

#include <algorithm>
#include <unordered_set>

namespace velmora {

namespace {

enum class Name : std::uint64_t { thought = 1, block = 2, workspace = 3 };

std::uint64_t hashOf(const QString& id) {
  return activityIdHash(id);
}
// The kind goes into the hash so that equal ids of different kinds are looked up apart.
std::uint64_t hashOf(Name kind, const QString& id) {
  return hashing::step(hashOf(id), static_cast<std::uint64_t>(kind));
}

// Calls f(kind, id) for every id the event names.
template <class F>
void forEachName(const ActivityEvent& event, F f) {
  switch (event.target.kind) {
  case ActivityTarget::Kind::thought: f(Name::thought, event.target.rawID); break;
  case ActivityTarget::Kind::task: f(Name::block, event.target.rawID); break;
  case ActivityTarget::Kind::workspace: f(Name::workspace, event.target.rawID); break;
  case ActivityTarget::Kind::imported: break;
  }
  // An event may name one block twice, as target and as taskID. Both are passed on; add() and
  // remove() walk the same names, so their entries stay balanced.
  if (event.taskID) f(Name::block, *event.taskID);
  if (event.workspaceID) f(Name::workspace, *event.workspaceID);
  if (event.members)
    for (const QString& member : *event.members) f(Name::thought, member);
}

// Erases a single match: an id named twice was added twice, and remove() calls this once for each
// naming. A key that is not found changes nothing.
void unlink(std::unordered_multimap<std::uint64_t, QString>& entries, std::uint64_t hash, const QString& key) {
  const auto [from, to] = entries.equal_range(hash);
  for (auto it = from; it != to; ++it)
    if (it->second == key) {
      entries.erase(it);
      return;
    }
}

} // namespace

void ActivityIndex::add(const QString& key, const ActivityEvent& event) {
  byOperation_.emplace(hashOf(event.operationID), key);
  forEachName(event, [&](Name kind, const QString& id) { byName_.emplace(hashOf(kind, id), key); });
  if (event.members) withMembers_.emplace(hashOf(key), key);
}

// Needs the event as it was added, because the hashes to unlink are worked out again from its ids.
void ActivityIndex::remove(const QString& key, const ActivityEvent& event) {
  unlink(byOperation_, hashOf(event.operationID), key);
  forEachName(event, [&](Name kind, const QString& id) { unlink(byName_, hashOf(kind, id), key); });
  if (event.members) unlink(withMembers_, hashOf(key), key);
}

void ActivityIndex::follow(const ActivityLedger::Events& events) {
  if (seen_.empty()) {
    // A first look: everything is added, in address order, with room made once.
    byOperation_.reserve(static_cast<std::size_t>(events.size()));
    // Room for two names per event; more only make the table grow.
    byName_.reserve(static_cast<std::size_t>(events.size()) * 2);
    std::vector<const std::pair<QString, ActivityEvent>*> entries;
    entries.reserve(static_cast<std::size_t>(events.size()));
    for (const auto& entry : events) entries.push_back(&entry);
    sortByAddress(entries);
    for (const auto* entry : entries) add(entry->first, entry->second);
    seen_ = events;
    return;
  }
  ActivityLedger::Events::diff(
      seen_, events, [&](const QString& key, const ActivityEvent& event) { add(key, event); },
      [&](const QString& key, const ActivityEvent& event) { remove(key, event); },
      [&](const QString& key, const ActivityEvent& was, const ActivityEvent& now) {
        remove(key, was);
        add(key, now);
      });
  // Replaced only after the comparison, which needs the old map to tell what changed.
  seen_ = events;
}

std::vector<QString> ActivityIndex::operationEvents(const QString& operation) const {
  std::vector<QString> found;
  const auto [from, to] = byOperation_.equal_range(hashOf(operation));
  for (auto it = from; it != to; ++it) found.push_back(it->second);
  return found;
}

std::vector<QString> ActivityIndex::eventsNaming(const RemovedContent& removed) const {
  std::vector<QString> found;
  std::unordered_set<QString, ActivityIdHash> seen;
  const auto keep = [&](const QString& key) {
    // An event can be reached through several removed ids, or through its member list too; the set
    // keeps its key from being returned twice.
    if (seen.insert(key).second) found.push_back(key);
  };
  for (const auto& [hash, key] : withMembers_) keep(key);
  const auto collect = [&](Name kind, const QSet<QString>& ids) {
    for (const QString& id : ids) {
      const auto [from, to] = byName_.equal_range(hashOf(kind, id));
      for (auto it = from; it != to; ++it) keep(it->second);
    }
  };
  collect(Name::thought, removed.thoughts);
  collect(Name::block, removed.blocks);
  collect(Name::workspace, removed.workspaces);
  return found;
}

} // namespace velmora
