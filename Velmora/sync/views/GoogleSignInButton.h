#pragma once
// "Continue with Google" in its own look: a white capsule with a thin grey
// outline and near-black content; a light grey shade under the pointer and
// a darker one while pressed (only while the button is interactive: enabled
// in an active window); a ring of the accent colour just outside the
// capsule while it has keyboard focus; everything faded while disabled.
// The widget keeps 2 px around the capsule for the ring, and only the
// capsule takes clicks.

#include <QAbstractButton>
#include <QColor>

#include <optional>

namespace velmora {

class GoogleSignInButton final : public QAbstractButton {
  Q_OBJECT
public:
  static constexpr int kRing = 2;
  static constexpr int kHeight = 40;

  explicit GoogleSignInButton(QWidget* parent = nullptr);

  bool hovering() const { return hovering_; }
  // Enabled, in an active window.
  bool interactive() const;
  // The capsule's fill in the current state (for tests of the look).
  QColor fillColor() const;
  QRect capsule() const { return rect().adjusted(kRing, kRing, -kRing, -kRing); }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

protected:
  void paintEvent(QPaintEvent* event) override;
  bool hitButton(const QPoint& position) const override;
  bool event(QEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void changeEvent(QEvent* event) override;

private:
  void setHovering(bool hovering);
  // Where the pointer is over the widget (none: it left). Crossing the
  // capsule's edge is entering or leaving the button; moves inside it are
  // not, so a shade dropped while the button was not interactive waits for
  // the next entering.
  void pointerAt(std::optional<QPoint> position);

  bool hovering_ = false;
  bool pointerInCapsule_ = false;
};

} // namespace velmora
