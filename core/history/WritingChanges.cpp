/*
 * Decides whether a history entry involves content from a given set. changesWriting runs over the
 * entry's change lists and stops at the first change that counts; Probe holds the set and the test
 * for each kind of record. Blocks, cells and trash dates are judged by their key alone, while
 * thoughts, connections and workspaces are also compared between their two sides, so that a
 * reference in an unchanged part doesn't count.
 */
#include "core/history/WritingChanges.h"

#include <QHash>

#include <algorithm>

namespace velmora {

namespace {

// The first card under each id.
QHash<QString, const Card*> cardsById(const Workspace& workspace) {
  // Points into the workspace's own cards, so the workspace must outlive the result.
  QHash<QString, const Card*> cards;
  for (const Card& card : workspace.cards) {
    const QString id = card.id();
    if (!cards.contains(id)) cards.insert(id, &card);
  }
  return cards;
}

// Keeps only a reference to the set, so a probe must not outlive it.
struct Probe {
  const QSet<ContentRef>& refs;

  bool block(const QString& id) const { return refs.contains(ContentRef::block(id)); }
  bool thought(const QString& id) const { return refs.contains(ContentRef::thought(id)); }
  bool ref(const std::optional<ContentRef>& ref) const { return ref && refs.contains(*ref); }
  bool any(const std::set<ContentRef>& set) const {
    return std::any_of(set.begin(), set.end(), [&](const ContentRef& r) { return refs.contains(r); });
  }
  bool anyBlock(const std::optional<Thought>& side) const {
    return side && std::any_of(side->blocks.begin(), side->blocks.end(), [&](const QString& id) { return block(id); });
  }

  // The two thought ids aren't compared with each other: a block going from thought S to T counts
  // when the block, S or T is referenced, and so does a change that stays within T.
  bool location(const ObjectChange<BlockLocation>& change) const {
    return block(change.key) || (change.before && thought(change.before->thoughtID)) ||
           (change.after && thought(change.after->thoughtID));
  }

  bool thoughtChange(const ObjectChange<Thought>& change) const {
    if (thought(change.key)) return true;
    // With one side absent the lists count as different, even if the present one is empty; with
    // both absent there is nothing to compare.
    const bool sameList =
        change.before && change.after ? change.before->blocks == change.after->blocks : !change.before && !change.after;
    // Once the lists differ they are searched whole, not just for the ids that came or went: [a,
    // b] becoming [a] counts when only a is referenced.
    return !sameList && (anyBlock(change.before) || anyBlock(change.after));
  }

  bool connection(const ObjectChange<Connection>& change) const {
    // An absent side counts as not manual, so adding or removing a manual connection passes the
    // test below, while adding or removing any other doesn't.
    const bool manualBefore = change.before && change.before->isManual();
    const bool manualAfter = change.after && change.after->isManual();
    if (manualBefore == manualAfter) return false;
    const auto endReferenced = [&](const std::optional<Connection>& side) {
      return side && (refs.contains(side->a) || refs.contains(side->b));
    };
    return endReferenced(change.before) || endReferenced(change.after);
  }

  bool wholeWorkspace(const Workspace& side) const {
    return ref(side.center) || any(side.excluded) || any(side.declined) ||
           std::any_of(side.cards.begin(), side.cards.end(), [&](const Card& card) { return refs.contains(card.ref); });
  }

  bool changedWorkspace(const Workspace& before, const Workspace& after) const {
    if (before.center != after.center && (ref(before.center) || ref(after.center))) return true;
    // Like a thought's blocks, a changed set is searched whole on both sides, including members
    // that stayed.
    if (before.excluded != after.excluded && (any(before.excluded) || any(after.excluded))) return true;
    if (before.declined != after.declined && (any(before.declined) || any(after.declined))) return true;
    const QHash<QString, const Card*> beforeCards = cardsById(before);
    const QHash<QString, const Card*> afterCards = cardsById(after);
    // Both directions are needed: an added card is found only from the after side, a removed one
    // only from the before side, and a card whose content was swapped shows a different ref on
    // each.
    return changedCardCounts(beforeCards, afterCards) || changedCardCounts(afterCards, beforeCards);
  }

  // A card of `side` that the other side lacks or holds differently counts
  // when its content is referenced.
  bool changedCardCounts(const QHash<QString, const Card*>& side, const QHash<QString, const Card*>& other) const {
    for (const auto& [id, card] : side.asKeyValueRange()) {
      // Null when the other side has no card under this id.
      const Card* counterpart = other.value(id);
      if ((!counterpart || !(*counterpart == *card)) && refs.contains(card->ref)) return true;
    }
    return false;
  }

  // A change with neither side, which decoding accepts, gives false.
  bool workspace(const ObjectChange<Workspace>& change) const {
    if (change.before && change.after) return changedWorkspace(*change.before, *change.after);
    if (change.before) return wholeWorkspace(*change.before);
    return change.after && wholeWorkspace(*change.after);
  }
};

template <class Change, class F>
bool anyChange(const std::vector<Change>& changes, F&& counts) {
  return std::any_of(changes.begin(), changes.end(), counts);
}

} // namespace

bool changesWriting(const HistoryEntry& entry, const QSet<ContentRef>& refs) {
  if (refs.isEmpty()) return false;
  const Probe probe{refs};
  // blockLocations may be absent, so it is tested before it is dereferenced.
  return anyChange(entry.blocks, [&](const auto& c) { return probe.block(c.key); }) ||
         anyChange(entry.cells, [&](const auto& c) { return probe.block(c.key); }) ||
         anyChange(entry.trashBlocks, [&](const auto& c) { return probe.block(c.key); }) ||
         (entry.blockLocations && anyChange(*entry.blockLocations, [&](const auto& c) { return probe.location(c); })) ||
         anyChange(entry.thoughts, [&](const auto& c) { return probe.thoughtChange(c); }) ||
         anyChange(entry.connections, [&](const auto& c) { return probe.connection(c); }) ||
         anyChange(entry.workspaces, [&](const auto& c) { return probe.workspace(c); });
}

} // namespace velmora
