/*
 * Paints an antialiased rounded rectangle into an 8-bit mask, blurs the mask as floats with
 * boxPass along the rows and then the columns, and uses the result to scale the alpha of the
 * wanted colour. softShadowReach gives the padding around the shape, so a caller placing the image
 * can ask for the same number.
 */
#include "Velmora/controls/SoftShadow.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

namespace velmora {

namespace {

// One box-blur pass over a row or column of alpha values, with zeros beyond
// its ends.
void boxPass(std::vector<float>& values, int start, int count, int stride, int radius, std::vector<float>& scratch) {
  // The results go to scratch because a value must stay unblurred until it has left the window.
  // With radius 1, the values 0, 1, 0 become a third each.
  scratch.assign(static_cast<size_t>(count), 0.0F);
  const float scale = 1.0F / static_cast<float>(2 * radius + 1);
  float sum = 0;
  // Only the first `radius` values are summed here; the loop below adds the one at i + radius
  // itself.
  for (int i = 0; i < std::min(radius, count); ++i) sum += values[static_cast<size_t>(start + i * stride)];
  for (int i = 0; i < count; ++i) {
    const int entering = i + radius;
    const int leaving = i - radius - 1;
    if (entering < count) sum += values[static_cast<size_t>(start + entering * stride)];
    if (leaving >= 0) sum -= values[static_cast<size_t>(start + leaving * stride)];
    scratch[static_cast<size_t>(i)] = sum * scale;
  }
  for (int i = 0; i < count; ++i) values[static_cast<size_t>(start + i * stride)] = scratch[static_cast<size_t>(i)];
}

} // namespace

int softShadowReach(qreal blur) {
  return std::max(0, static_cast<int>(std::ceil(blur)));
}

QImage softShadow(QSize size, qreal cornerRadius, qreal blur, const QColor& color) {
  const int reach = softShadowReach(blur);
  const int width = size.width() + 2 * reach;
  const int height = size.height() + 2 * reach;
  QImage image(std::max(width, 1), std::max(height, 1), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  if (size.isEmpty()) return image;

  QImage shape(width, height, QImage::Format_Alpha8);
  shape.fill(0);
  {
    QPainter painter(&shape);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    painter.drawRoundedRect(QRectF(reach, reach, size.width(), size.height()), cornerRadius, cornerRadius);
  }
  std::vector<float> alpha(static_cast<size_t>(width) * static_cast<size_t>(height));
  for (int y = 0; y < height; ++y) {
    const uchar* line = shape.constScanLine(y);
    for (int x = 0; x < width; ++x) alpha[static_cast<size_t>(y * width + x)] = line[x] / 255.0F;
  }

  // Three box passes approximate a Gaussian; the blur is taken as two
  // standard deviations, the distance over which the shadow visibly fades.
  const double sigma = blur / 2;
  // Three boxes of radius r have a variance of r * r + r; solving that for sigma squared gives
  // this root. A blur of 12 has sigma 6, and 5.52 rounds to 6.
  const int radius = std::max(1, static_cast<int>(std::lround(std::sqrt(sigma * sigma + 0.25) - 0.5)));
  std::vector<float> scratch;
  for (int pass = 0; pass < 3; ++pass) {
    for (int y = 0; y < height; ++y) boxPass(alpha, y * width, width, 1, radius, scratch);
    for (int x = 0; x < width; ++x) boxPass(alpha, x, height, width, radius, scratch);
  }

  const float strength = color.alphaF();
  for (int y = 0; y < height; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < width; ++x) {
      const float coverage = alpha[static_cast<size_t>(y * width + x)];
      // Rounding in the running sum can carry the coverage slightly past 0 or 1, hence the clamp.
      const int a = std::clamp(static_cast<int>(std::lround(coverage * strength * 255)), 0, 255);
      line[x] = qPremultiply(qRgba(color.red(), color.green(), color.blue(), a));
    }
  }
  return image;
}

} // namespace velmora
