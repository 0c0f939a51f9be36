#pragma once
// A blurred rounded rectangle in one colour, for shadows painted by hand
// (rendered once per size and then only blitted).

#include <QColor>
#include <QImage>
#include <QSize>

namespace velmora {

// The reach of the blur beyond the shape, in pixels, on every side.
int softShadowReach(qreal blur);

// The shape of `size` with rounded corners, blurred so that it fades out over
// `blur` pixels, filled with `color` (its alpha is the shadow's strength).
// The image is larger than the shape by softShadowReach(blur) on every side;
// the shape sits at (reach, reach) in it.
QImage softShadow(QSize size, qreal cornerRadius, qreal blur, const QColor& color);

} // namespace velmora
