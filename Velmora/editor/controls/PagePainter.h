#pragma once
// Draws the page of an editor's text view around its text: callout
// backgrounds, list markers, quote rules, callout bulbs, dividers (with
// their selection band) and the placeholder of the empty block at the
// caret. It keeps no state: every paint reads the coordinator's blocks and
// the view's layout. Painted behind the text, in document coordinates.

#include "core/model/Block.h"

#include <QRectF>
#include <QString>

#include <optional>

class QPainter;

namespace velmora {

class BlockTextView;

namespace PagePainter {

void paint(QPainter& painter, const BlockTextView& view, const QRectF& dirty);
// The placeholder the block shows now (the caret's empty block), or none.
std::optional<QString> placeholder(const BlockTextView& view, const Block& block);
// Where that placeholder (and the editor's own caret) starts.
QPointF placeholderOrigin(const BlockTextView& view, const Block& block, const QRectF& firstLine);

} // namespace PagePainter
} // namespace velmora
