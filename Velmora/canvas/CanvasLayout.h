#pragma once
// Where cards sit on a canvas. Cards keep the position they were given, but
// they are shown without overlapping, and new cards go where they cover
// nothing. Pure rules of their arguments: the scene shows displayed(), and
// the store's card operations place new cards with creationPosition() (a new
// thought at a point) and availablePosition() (content added near the view's
// centre, revealed connections, suggestions).
//
// Positions are card centres in canvas points. Measured sizes are keyed by
// card id ("t:" or "b:" and the content id); a card without one counts as
// 300 wide and 210 high when kept, 300 otherwise. A new thought's card is
// taken to be 300 × 210.

#include "core/model/Card.h"

#include <QHash>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <vector>

namespace velmora {

using MeasuredCards = QHash<QString, QSizeF>;

namespace CanvasLayout {

QSizeF size(const Card& card, const MeasuredCards& measured);
// The union of the cards' rectangles; a null rectangle for no cards.
QRectF bounds(const std::vector<Card>& cards, const MeasuredCards& measured);
// The same cards in the same order, each where the canvas shows it: cards
// placed by hand never move; the others (kept ones first) keep their place
// unless they overlap a card already settled (30 points of clearance), and
// then move to the nearest free spot beside one.
std::vector<Card> displayed(std::vector<Card> cards, const MeasuredCards& measured);
// The centre for a new thought's card: the point itself unless it lies
// strictly inside a card's clearance (32 points beside it, 56 above and
// below), else the nearest free corner of those clearances.
QPointF creationPosition(QPointF near, const std::vector<Card>& cards, const MeasuredCards& measured);
// The first free cell on rings of a 360 × 300 grid around the point (free:
// every card centre at least 320 away horizontally or 250 vertically), else
// a spot to the right of everything.
QPointF availablePosition(QPointF near, const std::vector<Card>& cards);

} // namespace CanvasLayout

// Merges measured sizes: a later size replaces an earlier one of the same card.
void mergeMeasuredCards(MeasuredCards& into, const MeasuredCards& next);

} // namespace velmora
