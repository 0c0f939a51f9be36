/*
 * Derives what a canvas shows and answers hit tests from it. update() filters the workspace's
 * cards, lays them out, then follows the library's connections and rebuilds the lines, in that
 * order, because each step reads what the one before it stored. The hit tests read that stored
 * result and add the drag's translation as they go, so a drag needs no update. Lines are found
 * through an index from a card's id to connection keys, which is kept between updates while the
 * same cards are displayed.
 */
#include "Velmora/canvas/scene/CanvasScene.h"

#include "core/model/Availability.h"

#include <QSet>

#include <algorithm>

namespace velmora {

namespace {

// Keeps each key once in a list, even when both ends of a connection have the same id.
void addSceneKey(std::vector<QString>& keys, const QString& key) {
  if (std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(key);
}

// A missing end is normal here: removed connections arrive without a check that their ends are
// displayed. An end that loses its last key leaves the index.
void dropSceneKey(QHash<QString, std::vector<QString>>& index, const QString& end, const QString& key) {
  auto found = index.find(end);
  if (found == index.end()) return;
  std::erase(found.value(), key);
  if (found.value().empty()) index.erase(found);
}

} // namespace

bool CanvasScene::update(const Workspace& workspace, const Collection& library, const MeasuredCards& measured) {
  std::vector<Card> visible;
  visible.reserve(workspace.cards.size());
  QSet<QString> seen;
  for (const Card& card : workspace.cards) {
    const QString id = card.id();
    if (seen.contains(id) || !isAvailable(library, card.ref)) continue;
    seen.insert(id);
    visible.push_back(card);
  }
  // The sizes are compared as a whole, so a changed size for a card that is not visible also lays
  // the canvas out again.
  const bool cardsChanged = visible != visible_ || measured != measured_;
  if (cardsChanged) {
    visible_ = std::move(visible);
    measured_ = measured;
    displayed_ = CanvasLayout::displayed(visible_, measured_);
    QHash<QString, int> index;
    index.reserve(static_cast<qsizetype>(displayed_.size()));
    for (std::size_t i = 0; i < displayed_.size(); ++i) index.insert(displayed_[i].id(), static_cast<int>(i));
    displayedRefs_.clear();
    for (const Card& card : displayed_) displayedRefs_.insert(card.ref);
    // Equal counts plus every new id being among the old ones means the same set, whatever the
    // order: A, B against B, A matches, while A, B against A, C does not. The index of keys
    // depends on which cards show, not where, so a move keeps it.
    const bool sameCards = index.size() == displayedIndex_.size() &&
                           std::ranges::all_of(index.keyBegin(), index.keyEnd(),
                                               [this](const QString& id) { return displayedIndex_.contains(id); });
    displayedIndex_ = std::move(index);
    if (!sameCards) {
      keysByEnd_.clear();
      followedOnce_ = false;
    }
  }
  const bool connectionsChanged = !followedOnce_ || !(connections_ == library.connections);
  if (connectionsChanged) followConnections(library.connections);
  if (!cardsChanged && !connectionsChanged) return false;
  std::vector<CanvasConnectionEdge> before = std::move(edges_);
  rebuildEdges(library);
  // A change to connections that touch no displayed line rebuilds equal edges and so reports
  // false.
  return cardsChanged || edges_ != before;
}

void CanvasScene::followConnections(const Collection::Connections& connections) {
  auto add = [this](const QString& key, const Connection& connection) {
    // Most of the library's connections join writing not on this canvas:
    // told apart by their ends as they are, without making their text forms.
    if (!displayedRefs_.contains(connection.a) || !displayedRefs_.contains(connection.b)) return;
    addSceneKey(keysByEnd_[connection.a.id()], key);
    addSceneKey(keysByEnd_[connection.b.id()], key);
  };
  auto drop = [this](const QString& key, const Connection& connection) {
    dropSceneKey(keysByEnd_, connection.a.id(), key);
    dropSceneKey(keysByEnd_, connection.b.id(), key);
  };
  // A first pass needs an empty index; update() clears it together with the flag when other cards
  // show.
  if (!followedOnce_) {
    connections.forEach(add);
  } else {
    Collection::Connections::diff(connections_, connections, add, drop,
                                  [&](const QString& key, const Connection& was, const Connection& now) {
                                    // With both ends unchanged the keys stay where they are. Other
                                    // changes to the connection still reach the lines, since
                                    // rebuildEdges() reads the connection itself from
                                    // connections_.
                                    if (was.a == now.a && was.b == now.b) return;
                                    drop(key, was);
                                    add(key, now);
                                  });
  }
  // Stored last, because the diff above needs the previous map. rebuildEdges() then looks its keys
  // up in this one.
  connections_ = connections;
  followedOnce_ = true;
}

void CanvasScene::rebuildEdges(const Collection&) {
  edges_.clear();
  std::vector<QString> keys;
  for (const Card& card : displayed_) {
    const auto found = keysByEnd_.constFind(card.id());
    if (found == keysByEnd_.constEnd()) continue;
    for (const QString& key : found.value()) keys.push_back(key);
  }
  // A connection is listed under both of its ends, so its key is collected twice: k1, k2 from one
  // card and k1 from another become k1, k2. Sorting also makes the order of lines independent of
  // the order of cards, which the comparison in update() relies on.
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  for (const QString& key : keys) {
    const Connection* connection = connections_.find(key);
    if (!connection) continue;
    const auto a = displayedIndex_.constFind(connection->a.id());
    const auto b = displayedIndex_.constFind(connection->b.id());
    if (a == displayedIndex_.constEnd() || b == displayedIndex_.constEnd()) continue;
    const Card& start = displayed_[static_cast<std::size_t>(a.value())];
    const Card& end = displayed_[static_cast<std::size_t>(b.value())];
    edges_.push_back({*connection, QPointF(start.x, start.y), QPointF(end.x, end.y)});
  }
}

QRectF CanvasScene::cardRect(const Card& card, QPointF translation) const {
  return placed(card, CanvasLayout::size(card, measured_), translation);
}

// The card's x and y are its centre: x 100, width 40 and a translation of 10 give a left edge of
// 90.
QRectF CanvasScene::placed(const Card& card, QSizeF size, QPointF translation) {
  return QRectF(card.x - size.width() / 2 + translation.x(), card.y - size.height() / 2 + translation.y(), size.width(),
                size.height());
}

// Null when the card is not displayed. The pointer goes into displayed_, so it must not be kept
// across an update() that lays the cards out again.
const Card* CanvasScene::displayedCard(const ContentRef& ref) const {
  const auto found = displayedIndex_.constFind(ref.id());
  return found == displayedIndex_.constEnd() ? nullptr : &displayed_[static_cast<std::size_t>(found.value())];
}

const Card* CanvasScene::cardAt(QPointF point, const std::optional<ContentRef>& selected,
                                const CanvasDragState& drag) const {
  if (selected)
    if (const Card* card = displayedCard(*selected);
        card && cardRect(*card, drag.translation(card->ref)).contains(point))
      return card;
  for (auto it = displayed_.rbegin(); it != displayed_.rend(); ++it)
    if (cardRect(*it, drag.translation(it->ref)).contains(point)) return &*it;
  return nullptr;
}

std::optional<Connection> CanvasScene::connectionAt(QPointF point, double zoom,
                                                    const std::optional<QString>& selectedID,
                                                    const CanvasDragState& drag) const {
  for (const Card& card : displayed_)
    if (cardRect(card, drag.translation(card.ref)).contains(point)) return std::nullopt;
  // Stored edges hold the resting positions, so the drag's movement is applied to a copy before
  // the test.
  auto live = [&drag](const CanvasConnectionEdge& edge) {
    const std::optional<CanvasDragState::Movement>& movement = drag.movement();
    return movement ? edge.shifted(movement->ref, movement->translation) : edge;
  };
  if (selectedID)
    for (const CanvasConnectionEdge& edge : edges_)
      if (edge.connection.id() == *selectedID) {
        if (live(edge).contains(point, zoom)) return edge.connection;
        // A selected line that misses the point falls through to the general search below.
        break;
      }
  for (const CanvasConnectionEdge& edge : edges_)
    if (live(edge).contains(point, zoom)) return edge.connection;
  return std::nullopt;
}

} // namespace velmora
