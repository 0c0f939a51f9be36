/*
 * Paints a band and a bar over one block and arranges its own removal. The constructor starts the
 * fade, whose steps set opacity_ and ask for a repaint, and separately schedules the removal
 * through the store's delayed calls. frame() is worked out afresh at each use, so both follow the
 * current layout.
 */
#include "Velmora/editor/find/PassageCue.h"

#include "Velmora/editor/BlockEditorCoordinator.h"
#include "Velmora/editor/BlockTextView.h"
#include "Velmora/store/AppStore.h"
#include "Velmora/store/DelayedCalls.h"

#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <algorithm>
#include <chrono>

namespace velmora {

PassageCue::PassageCue(BlockTextView& view, QString blockID, bool reduceMotion)
    : view_(view), blockID_(std::move(blockID)) {
  if (!reduceMotion) {
    animation_ = new QVariantAnimation(this);
    animation_->setDuration(kLifetimeMilliseconds);
    animation_->setKeyValueAt(0, 1.0);
    // Full strength lasts for 65% of 1400 ms, which is 910 ms; halfway through the remaining 490
    // ms, at 1155 ms, the opacity is 0.5.
    animation_->setKeyValueAt(0.65, 1.0);
    animation_->setKeyValueAt(1, 0.0);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
      opacity_ = value.toDouble();
      // The frame is in document coordinates, so the scroll offset is taken off for the viewport,
      // and rounding outwards keeps fractional edges inside the repaint.
      if (const std::optional<QRectF> shown = frame())
        view_.viewport()->update(shown->translated(-view_.scrollOffset()).toAlignedRect());
    });
    animation_->start();
  }
  // A newer cue may have taken this one's place by then, so only the address is compared before
  // clearing.
  const auto remove = [view = &view_, cue = this] {
    if (view->passageCue() == cue) view->clearPassageCue();
  };
  // Not tied to the end of the animation, because reduced motion has none.
  if (BlockEditorCoordinator* owner = view_.owner())
    removal_ = owner->store().delays().after(std::chrono::milliseconds(kLifetimeMilliseconds), remove);
}

PassageCue::~PassageCue() = default;

std::optional<QRectF> PassageCue::frame() const {
  BlockEditorCoordinator* owner = view_.owner();
  const std::optional<QRectF> first = view_.lineRect(blockID_);
  const std::optional<QRectF> lines = view_.blockFrame(blockID_);
  if (!owner || !first || !lines) return std::nullopt;
  // With the writing at 12 the band starts at 8 rather than 2.
  const double x = std::max(view_.writingLeft() - 10, 8.0);
  const double right = std::min(view_.writingLeft() + view_.writingWidth() + 10, double(view_.viewport()->width()));
  const double top = first->top() - 3;
  const double bottom = std::max(lines->bottom(), first->bottom()) + 3;
  return QRectF(x, top, std::max(right - x, 0.0), bottom - top);
}

void PassageCue::paint(QPainter& painter, const QRectF& dirty) const {
  const std::optional<QRectF> shown = frame();
  if (!shown || !shown->intersects(dirty) || opacity_ <= 0) return;
  const EditorAppearance& look = view_.appearance();
  const QColor label = look.dark ? QColor(255, 255, 255) : QColor(0, 0, 0);
  QColor band = label;
  band.setAlphaF(float((look.increasedContrast ? 0.12 : 0.055) * opacity_));
  // The desktop's secondary text: the label colour at half strength.
  QColor bar = label;
  // At full opacity the alpha is 0.5 × 0.45 = 0.225, or 0.4 with increased contrast.
  bar.setAlphaF(float(0.5 * (look.increasedContrast ? 0.8 : 0.45) * opacity_));
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(band);
  painter.drawRoundedRect(*shown, 6, 6);
  painter.setBrush(bar);
  painter.drawRoundedRect(QRectF(shown->left(), shown->top() + 4, 2, std::max(shown->height() - 8, 0.0)), 1, 1);
  painter.restore();
}

} // namespace velmora
