#pragma once
// Which stored events belong to an operation, and which name a thought,
// block or workspace (as target, task, workspace context or member), kept
// up to date with a ledger by comparing its events with those seen last
// (the maps share their structure, so that costs what changed since). Undo
// and permanent deletion then touch the events concerned instead of reading
// a year of them. An index is never wrong, only slower: given any ledger, it
// catches up with it first.
//
// Its answers are keys of the events it followed last: call follow() with
// the events about to be read. Not for use on two threads at once.

#include "core/activity/ActivityLedger.h"
#include "core/activity/ActivityRedaction.h"

#include <QString>

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace velmora {

class ActivityIndex {
public:
  // Brings the index up to `events`.
  void follow(const ActivityLedger::Events& events);

  // The keys of the events recorded under `operation` (and perhaps of a few
  // others: callers check).
  std::vector<QString> operationEvents(const QString& operation) const;
  // The keys of the events a redaction of `removed` may change: those naming
  // removed content, and every event that carries a member list.
  std::vector<QString> eventsNaming(const RemovedContent& removed) const;

private:
  using Entries = std::unordered_multimap<std::uint64_t, QString>;

  void add(const QString& key, const ActivityEvent& event);
  void remove(const QString& key, const ActivityEvent& event);

  ActivityLedger::Events seen_;
  Entries byOperation_;
  // By the hash of the named id and its kind (thought, block, workspace).
  Entries byName_;
  std::unordered_multimap<std::uint64_t, QString> withMembers_;
};

} // namespace velmora
