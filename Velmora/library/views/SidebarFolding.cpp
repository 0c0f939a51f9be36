/*
 * Draws a section's chevron and runs the fold motion. Both factories build the same animation over
 * a body widget: the live rows when unfolding, a label with their picture when folding. Each
 * animated value goes through show(), which sets angle, opacity and height together, and the
 * finish either frees the rows from the motion's limits or removes the picture. Starting the
 * motion is left to the caller.
 */
#include "Velmora/library/views/SidebarFolding.h"

#include "Velmora/controls/look/SymbolCatalog.h"

#include <QBoxLayout>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPainter>

#include <cmath>

namespace velmora {

SidebarChevron::SidebarChevron(const QColor& colour, double angle, QWidget* parent)
    : QWidget(parent), colour_(colour), angle_(angle) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFixedWidth(16);
}

void SidebarChevron::setAngle(double angle) {
  if (angle == angle_) return;
  angle_ = angle;
  update();
}

void SidebarChevron::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  const QPixmap symbol = symbolIcon(QStringLiteral("chevron.right"), colour_).pixmap(9, 9);
  // Turned about its own centre.
  painter.translate(QRectF(rect()).center());
  painter.rotate(angle_);
  // Half of 9 each way puts the symbol's middle on the turning point.
  painter.drawPixmap(QPointF(-4.5, -4.5), symbol);
}

SidebarFoldMotion::SidebarFoldMotion(SidebarChevron& chevron, QWidget& body, bool unfolding, int height,
                                     QObject* parent)
    : QVariantAnimation(parent), chevron_(&chevron), body_(&body), unfolding_(unfolding), height_(height) {
  setDuration(kMilliseconds);
  // Ease in and out, as the desktop's standard curve.
  QEasingCurve curve(QEasingCurve::BezierSpline);
  curve.addCubicBezierSegment(QPointF(0.42, 0), QPointF(0.58, 1), QPointF(1, 1));
  setEasingCurve(curve);
  setStartValue(0.0);
  setEndValue(1.0);
  body.setGraphicsEffect(new QGraphicsOpacityEffect(&body));
  // The first frame is set now, so nothing shows at its old height or angle before the motion
  // starts.
  show(0);
  connect(this, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) { show(value.toDouble()); });
  connect(this, &QAbstractAnimation::finished, this, [this] {
    show(1);
    if (!body_) return;
    // The live rows must lose the height limit, or rows added later would be cut off; the picture
    // has no further use.
    if (unfolding_) {
      body_->setGraphicsEffect(nullptr);
      body_->setMaximumHeight(QWIDGETSIZE_MAX);
    } else {
      body_->hide();
      body_->deleteLater();
    }
  });
}

// With a height of 100 and progress 0.25, unfolding gives 25 high and 22.5 degrees, folding 75
// high and 67.5 degrees.
void SidebarFoldMotion::show(double progress) {
  const double open = unfolding_ ? progress : 1 - progress;
  if (chevron_) chevron_->setAngle(90 * open);
  if (!body_) return;
  if (auto* effect = qobject_cast<QGraphicsOpacityEffect*>(body_->graphicsEffect())) effect->setOpacity(open);
  const int height = static_cast<int>(std::lround(height_ * open));
  if (unfolding_)
    body_->setMaximumHeight(height);
  else
    body_->setFixedHeight(height);
}

SidebarFoldMotion* SidebarFoldMotion::unfolding(SidebarChevron& chevron, QWidget& rows) {
  return new SidebarFoldMotion(chevron, rows, true, rows.sizeHint().height(), &rows);
}

SidebarFoldMotion* SidebarFoldMotion::folding(SidebarChevron& chevron, const QPixmap& picture, QBoxLayout& column,
                                              int place, QWidget& owner) {
  auto* ghost = new QLabel(&owner);
  ghost->setObjectName(QStringLiteral("sidebar-folding-rows"));
  ghost->setAttribute(Qt::WA_TransparentForMouseEvents);
  ghost->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  ghost->setPixmap(picture);
  ghost->setMinimumSize(0, 0);
  // Ignored across, so a wide picture can't widen the column.
  ghost->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  column.insertWidget(place, ghost);
  // Height in layout units: 200 pixels at ratio 2 make 100.
  const int height = static_cast<int>(std::lround(picture.height() / picture.devicePixelRatio()));
  return new SidebarFoldMotion(chevron, *ghost, false, height, &owner);
}

} // namespace velmora
