#pragma once
// What a workspace's canvas shows, derived from the library and the measured
// card sizes: the visible cards (available content, each reference once,
// the first card wins), where each is displayed, their rectangles and the
// connection lines between them. Recomputed when the library or the sizes
// change, never per frame: a pan, a zoom or a drag reads it as it is.
//
// Lines come from an index of connections by end, which follows the
// library's connection map by its differences, so a change costs what
// changed and a workspace's lines cost its cards' connections.

#include "Velmora/canvas/CanvasConnectionEdge.h"
#include "Velmora/canvas/CanvasLayout.h"
#include "Velmora/canvas/scene/CanvasDragState.h"
#include "core/model/Collection.h"
#include "core/model/Workspace.h"

#include <QHash>
#include <QRectF>
#include <QSet>

#include <optional>
#include <vector>

namespace velmora {

class CanvasScene {
public:
  // Brings the scene in line with a workspace, its library and the measured
  // sizes. True when anything shown changed.
  bool update(const Workspace& workspace, const Collection& library, const MeasuredCards& measured);

  const std::vector<Card>& visible() const { return visible_; }
  const std::vector<Card>& displayed() const { return displayed_; }
  const std::vector<CanvasConnectionEdge>& edges() const { return edges_; }
  const MeasuredCards& measured() const { return measured_; }

  // A displayed card's rectangle in canvas points, moved by a drag.
  QRectF cardRect(const Card& card, QPointF translation = {}) const;
  // A card of `size` around its centre, moved by `translation`.
  static QRectF placed(const Card& card, QSizeF size, QPointF translation = {});
  // The union of the displayed cards' rectangles (null for none).
  QRectF bounds() const { return CanvasLayout::bounds(displayed_, measured_); }
  const Card* displayedCard(const ContentRef& ref) const;

  // The topmost card at a canvas point: the selected one over the rest,
  // later cards over earlier ones; the dragged card at its moved place.
  const Card* cardAt(QPointF point, const std::optional<ContentRef>& selected, const CanvasDragState& drag) const;
  // The line at a canvas point: none where a card covers it; the selected
  // line first, then the lines in order.
  std::optional<Connection> connectionAt(QPointF point, double zoom, const std::optional<QString>& selectedID,
                                         const CanvasDragState& drag) const;

private:
  void followConnections(const Collection::Connections& connections);
  void rebuildEdges(const Collection& library);

  std::vector<Card> cards_;
  std::vector<Card> visible_;
  std::vector<Card> displayed_;
  MeasuredCards measured_;
  std::vector<CanvasConnectionEdge> edges_;
  QHash<QString, int> displayedIndex_;
  QSet<ContentRef> displayedRefs_;
  // The keys of the connections between displayed cards by end ("t:" or
  // "b:" id), following connections_: the library's other connections are
  // never looked at but to tell them apart. Followed afresh when other cards
  // show.
  Collection::Connections connections_;
  QHash<QString, std::vector<QString>> keysByEnd_;
  bool followedOnce_ = false;
};

} // namespace velmora
