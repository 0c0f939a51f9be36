#pragma once
// How far a self-drawn control has come into its hovered look, 0 to 1. A
// change of hover moves there over 0.12 s on an ease-out curve, so a row of
// buttons crossed by the pointer fades in and out rather than blinking; a
// change that must show at once (reduced motion, a control no longer live)
// jumps. Each step repaints the control.

#include <QEasingCurve>
#include <QObject>

class QVariantAnimation;
class QWidget;

namespace velmora {

class HoverFade final : public QObject {
  Q_OBJECT
public:
  static constexpr int kMilliseconds = 120;
  // The ease-out curve: quick at first, settling at the end.
  static QEasingCurve curve();

  explicit HoverFade(QWidget& control);

  double progress() const { return progress_; }
  bool hovered() const { return hovered_; }
  // Moves toward the hovered look (or away); without `animate`, at once.
  void set(bool hovered, bool animate);

private:
  QWidget& control_;
  QVariantAnimation* animation_ = nullptr;
  bool hovered_ = false;
  double progress_ = 0;
};

} // namespace velmora
