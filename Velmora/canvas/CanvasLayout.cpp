/*
 * Decides where cards are shown and where new ones go, working on centres and sizes without
 * keeping state. displayed and creationPosition share one method: collect candidate x and y values
 * from the edges around existing cards, try every pairing and keep the nearest free one.
 * availablePosition instead walks a fixed grid outwards and looks only at card centres, not at
 * measured sizes.
 */
#include "Velmora/canvas/CanvasLayout.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velmora {

namespace {

constexpr double kDefaultCardWidth = 300;
constexpr double kKeptCardHeight = 210;
constexpr double kOtherCardHeight = 300;
constexpr double kDisplayClearance = 30;
constexpr double kCreationGapX = 32;
constexpr double kCreationGapY = 56;
constexpr double kGridX = 360;
constexpr double kGridY = 300;
constexpr double kFreeX = 320;
constexpr double kFreeY = 250;

struct SettledCard {
  double x;
  double y;
  QSizeF size;
};

// Centres are compared, so half of each size is added up. Cards collide only when they are too
// close on both axes; a gap of exactly the clearance is free.
bool overlapsAnySettled(double x, double y, QSizeF size, const std::vector<SettledCard>& settled) {
  return std::any_of(settled.begin(), settled.end(), [&](const SettledCard& other) {
    return std::abs(x - other.x) < (size.width() + other.size.width()) / 2 + kDisplayClearance &&
           std::abs(y - other.y) < (size.height() + other.size.height()) / 2 + kDisplayClearance;
  });
}

// An unset flag counts as not placed by hand.
bool placedByHand(const Card& card) {
  return card.manuallyPlaced.value_or(false);
}

} // namespace

// bounds, displayed and creationPosition all take sizes from here, so their results can change
// once a card's measured size replaces the default.
QSizeF CanvasLayout::size(const Card& card, const MeasuredCards& measured) {
  const auto found = measured.constFind(card.id());
  if (found != measured.constEnd()) return *found;
  return {kDefaultCardWidth, card.kept ? kKeptCardHeight : kOtherCardHeight};
}

QRectF CanvasLayout::bounds(const std::vector<Card>& cards, const MeasuredCards& measured) {
  QRectF united;
  for (const Card& card : cards) {
    const QSizeF s = size(card, measured);
    // Uniting with a null rectangle returns the other one, so the empty start does not pull the
    // canvas origin into the result.
    united = united.united(QRectF(card.x - s.width() / 2, card.y - s.height() / 2, s.width(), s.height()));
  }
  return united;
}

std::vector<Card> CanvasLayout::displayed(std::vector<Card> cards, const MeasuredCards& measured) {
  std::vector<SettledCard> settled;
  std::vector<size_t> order;
  // All cards placed by hand settle before any other is tried, so the others make way for them
  // wherever they stand in the list. They are not checked against each other.
  for (size_t i = 0; i < cards.size(); ++i)
    if (placedByHand(cards[i])) settled.push_back({cards[i].x, cards[i].y, size(cards[i], measured)});
  for (size_t i = 0; i < cards.size(); ++i)
    if (!placedByHand(cards[i]) && cards[i].kept) order.push_back(i);
  for (size_t i = 0; i < cards.size(); ++i)
    if (!placedByHand(cards[i]) && !cards[i].kept) order.push_back(i);

  for (const size_t index : order) {
    Card& card = cards[index];
    const QSizeF s = size(card, measured);
    if (overlapsAnySettled(card.x, card.y, s, settled)) {
      std::vector<double> xs{card.x};
      std::vector<double> ys{card.y};
      for (const SettledCard& other : settled) {
        // The extra point puts a candidate clearly past the clearance: two cards 300 wide need
        // centres 330 apart, and this gives 331.
        const double dx = (other.size.width() + s.width()) / 2 + kDisplayClearance + 1;
        const double dy = (other.size.height() + s.height()) / 2 + kDisplayClearance + 1;
        xs.push_back(other.x - dx);
        xs.push_back(other.x + dx);
        ys.push_back(other.y - dy);
        ys.push_back(other.y + dy);
      }
      // The starting choice is the rightmost candidate in the card's own row, which is far enough
      // right of every settled card to be free.
      double bestX = *std::max_element(xs.begin(), xs.end());
      double bestY = card.y;
      double bestDistance = std::numeric_limits<double>::max();
      for (const double x : xs)
        for (const double y : ys) {
          const double d = (x - card.x) * (x - card.x) + (y - card.y) * (y - card.y);
          // The distance is compared first because the overlap test scans all settled cards. On a
          // tie the earlier candidate stays: with a kept 300 × 210 card settled at (0, 0), an
          // equal one at (10, 0) moves to (10, -241), not (10, 241).
          if (d < bestDistance && !overlapsAnySettled(x, y, s, settled)) {
            bestX = x;
            bestY = y;
            bestDistance = d;
          }
        }
      card.x = bestX;
      card.y = bestY;
    }
    // Settled at its final place, so later cards avoid where it is shown rather than where it was
    // stored.
    settled.push_back({card.x, card.y, s});
  }
  return cards;
}

QPointF CanvasLayout::creationPosition(QPointF near, const std::vector<Card>& cards, const MeasuredCards& measured) {
  std::vector<QRectF> clearances;
  clearances.reserve(cards.size());
  for (const Card& card : cards) {
    const QSizeF s = size(card, measured);
    // Half of the new card's size is included, so the new card can be tested as a single point.
    // Beside a 300 × 210 card this gives 332 across and 266 down.
    const double halfWidth = (s.width() + kDefaultCardWidth) / 2 + kCreationGapX;
    const double halfHeight = (s.height() + kKeptCardHeight) / 2 + kCreationGapY;
    clearances.emplace_back(QPointF(card.x - halfWidth, card.y - halfHeight),
                            QPointF(card.x + halfWidth, card.y + halfHeight));
  }
  const auto blocked = [&](double x, double y) {
    // The comparisons are strict because candidates lie on these edges; QRectF::contains counts
    // edges as inside and would reject them.
    return std::any_of(clearances.begin(), clearances.end(),
                       [&](const QRectF& r) { return r.left() < x && x < r.right() && r.top() < y && y < r.bottom(); });
  };
  if (!blocked(near.x(), near.y())) return near;

  std::vector<double> xs{near.x()};
  std::vector<double> ys{near.y()};
  double farRight = -std::numeric_limits<double>::max();
  for (const QRectF& r : clearances) {
    xs.push_back(r.right());
    xs.push_back(r.left());
    ys.push_back(r.bottom());
    ys.push_back(r.top());
    farRight = std::max(farRight, r.right());
  }
  // The fallback lies on the right edge of the rightmost clearance, so no clearance blocks it. At
  // least one card exists here, or the point would not have been blocked.
  QPointF best(farRight, near.y());
  double bestDistance = std::numeric_limits<double>::max();
  for (const double x : xs)
    for (const double y : ys) {
      const double d = (x - near.x()) * (x - near.x()) + (y - near.y()) * (y - near.y());
      if (d < bestDistance && !blocked(x, y)) {
        best = QPointF(x, y);
        bestDistance = d;
      }
    }
  return best;
}

QPointF CanvasLayout::availablePosition(QPointF near, const std::vector<Card>& cards) {
  const auto free = [&](double x, double y) {
    return std::all_of(cards.begin(), cards.end(), [&](const Card& card) {
      return std::abs(card.x - x) >= kFreeX || std::abs(card.y - y) >= kFreeY;
    });
  };
  const int count = int(cards.size());
  // Rings up to r cover (2r + 1)² cells, while one card can block at most four, so the search
  // grows with the number of cards.
  const int rings = std::max(count, 4);
  for (int r = 0; r <= rings; ++r)
    for (int j = -r; j <= r; ++j) {
      // Inside the ring only its two side cells are on the border.
      const int step = (r == 0 || std::abs(j) == r) ? 1 : 2 * r;
      // In ring 2 the middle row has a step of 4 and visits only k = -2 and 2, since the cells
      // between belong to smaller rings.
      for (int k = -r; k <= r; k += step) {
        const double x = near.x() + kGridX * k;
        const double y = near.y() + kGridY * j;
        if (free(x, y)) return {x, y};
      }
    }
  return {near.x() + kGridX * (count + 1), near.y()};
}

// Cards absent from `next` keep the size they had.
void mergeMeasuredCards(MeasuredCards& into, const MeasuredCards& next) {
  for (auto it = next.constBegin(); it != next.constEnd(); ++it) into.insert(it.key(), it.value());
}

} // namespace velmora
