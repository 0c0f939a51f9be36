#pragma once
// How a sidebar section folds: its header's chevron, drawn turned by an
// angle (0 points right, folded; 90 points down, unfolded), and the fold
// motion, 0.16 s ease-in-ease-out, which turns the chevron and fades the
// rows in while they open up, or fades out a picture of the rows that were
// folded away while the room they took closes. The section's rows follow
// the store at once; the motion only draws the way there.

#include <QPixmap>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

class QBoxLayout;

namespace velmora {

class SidebarChevron final : public QWidget {
  Q_OBJECT
public:
  SidebarChevron(const QColor& colour, double angle, QWidget* parent = nullptr);
  double angle() const { return angle_; }
  void setAngle(double angle);

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  QColor colour_;
  double angle_;
};

class SidebarFoldMotion final : public QVariantAnimation {
  Q_OBJECT
public:
  static constexpr int kMilliseconds = 160;

  // Unfolding: `rows` fade in and open to their height.
  static SidebarFoldMotion* unfolding(SidebarChevron& chevron, QWidget& rows);
  // Folding: a widget showing `picture` (the rows as they were) is put at
  // `place` in `column`, fades out and closes; it is gone at the end.
  static SidebarFoldMotion* folding(SidebarChevron& chevron, const QPixmap& picture, QBoxLayout& column, int place,
                                    QWidget& owner);

  // The picture of folded rows while it fades, or null.
  QWidget* fadingPicture() const { return unfolding_ ? nullptr : body_.data(); }

private:
  SidebarFoldMotion(SidebarChevron& chevron, QWidget& body, bool unfolding, int height, QObject* parent);
  void show(double progress);

  QPointer<SidebarChevron> chevron_;
  QPointer<QWidget> body_;
  bool unfolding_;
  int height_;
};

} // namespace velmora
