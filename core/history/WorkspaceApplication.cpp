/*
 * Replays workspace changes on the stored workspaces, in either direction. A workspace that is
 * stored and present on both sides is merged in a copy, one that should go is compared first and
 * then removed, and the rest is left to applyWholeValue. The merge steps the workspace's own
 * fields, then pairs the cards of both sides by id and steps, adds or erases them one at a time.
 * The first misfit ends the run, with the changes before it already written to the map.
 */
#include "core/history/WorkspaceApplication.h"

#include "core/history/ChangeFitting.h"

#include <QHash>

#include <algorithm>

namespace velmora {

namespace {

// Card ids in a fixed order: the to-side's cards first, in their order, so
// that cards added together are appended as they stand there.
struct CardPairing {
  // Both maps point into the workspaces given to the constructor, which must outlive the pairing.
  QHash<QString, const Card*> from;
  QHash<QString, const Card*> to;
  std::vector<QString> ids;

  CardPairing(const Workspace& f, const Workspace& t) {
    for (const Card& card : t.cards)
      if (insertFirst(to, card)) ids.push_back(card.id());
    // insertFirst must run before the lookup in `to`, since it records the from-side card even
    // when the id is already listed; otherwise a card on both sides would pass for an added one.
    // From [A, B] and to [C, A] give the ids C, A, B: C added, A changed, B removed.
    for (const Card& card : f.cards)
      if (insertFirst(from, card) && !to.contains(card.id())) ids.push_back(card.id());
  }

  static bool insertFirst(QHash<QString, const Card*>& side, const Card& card) {
    const QString id = card.id();
    if (side.contains(id)) return false;
    side.insert(id, &card);
    return true;
  }
};

bool applyCards(Workspace& current, const Workspace& from, const Workspace& to) {
  const CardPairing pairing(from, to);
  for (const QString& id : pairing.ids) {
    const Card* f = pairing.from.value(id);
    const Card* t = pairing.to.value(id);
    // A card the entry didn't change isn't looked up, so it may have been altered or taken off the
    // canvas since.
    if (f && t && *f == *t) continue;
    // Searched anew for each id, because the push_back and erase below invalidate iterators into
    // the vector.
    const auto found =
        std::find_if(current.cards.begin(), current.cards.end(), [&](const Card& card) { return card.id() == id; });
    const bool present = found != current.cards.end();
    if (f && t) {
      if (!present) return false;
      Card& card = *found;
      if (!stepField(card, *f, *t, &Card::x) || !stepField(card, *f, *t, &Card::y) ||
          !stepField(card, *f, *t, &Card::kept) || !stepField(card, *f, *t, &Card::suggested) ||
          !stepField(card, *f, *t, &Card::manuallyPlaced))
        return false;
    } else if (t) {
      if (present) return false;
      current.cards.push_back(*t);
    } else {
      if (!present) return false;
      current.cards.erase(found);
    }
  }
  return true;
}

bool mergeWorkspace(Workspace& current, const Workspace& from, const Workspace& to) {
  if (!stepField(current, from, to, &Workspace::title) || !stepField(current, from, to, &Workspace::manualTitle) ||
      !stepField(current, from, to, &Workspace::curated) || !stepField(current, from, to, &Workspace::center) ||
      !stepField(current, from, to, &Workspace::excluded) || !stepField(current, from, to, &Workspace::declined) ||
      !stepField(current, from, to, &Workspace::trashed))
    return false;
  if (!applyCards(current, from, to)) return false;
  // Must follow the field steps, which may just have set curated to false.
  if (current.saved) current.curated = true;
  return true;
}

} // namespace

bool applyWorkspaceChanges(const std::vector<ObjectChange<Workspace>>& changes, Collection::Workspaces& workspaces,
                           Traversal direction) {
  for (const ObjectChange<Workspace>& change : changes) {
    const std::optional<Workspace>& from = fromSide(change, direction);
    const std::optional<Workspace>& to = toSide(change, direction);
    const Workspace* stored = workspaces.find(change.key);
    if (stored && from && to) {
      Workspace current = *stored;
      if (!mergeWorkspace(current, *from, *to)) return false;
      workspaces.set(change.key, std::move(current));
    } else if (stored && from) {
      // The camera and the opened date change by merely looking; they don't
      // stop the removal.
      Workspace current = *stored;
      // Taking over the from-side's values in the copy leaves these four fields out of the
      // comparison below.
      current.opened = from->opened;
      current.zoom = from->zoom;
      current.panX = from->panX;
      current.panY = from->panY;
      if (!(current == *from)) return false;
      workspaces.remove(change.key);
    } else if (!applyWholeValue(workspaces, change.key, from, to)) {
      return false;
    }
  }
  return true;
}

} // namespace velmora
