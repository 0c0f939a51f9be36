#pragma once
// The cue beside a revealed passage: a faint rounded band over the block's
// lines with a thin bar at its left edge, painted behind the text (so it
// never takes the pointer and is no accessible element). It stays fully
// visible for 0.91 s, then fades out over 0.49 s, and goes 1.4 s after it
// was shown; under reduced motion it shows without fading and goes at the
// same time. A new cue, a key press, editing the passage, Select All on the
// page or a full render remove it earlier. Owned by the text view
// (BlockTextView::showPassageCue()).

#include <QObject>
#include <QRectF>
#include <QString>

#include <memory>
#include <optional>

class QPainter;
class QVariantAnimation;

namespace velmora {

class BlockTextView;
class DelayedCall;

class PassageCue final : public QObject {
public:
  // How long a cue lives.
  static constexpr int kLifetimeMilliseconds = 1400;

  PassageCue(BlockTextView& view, QString blockID, bool reduceMotion);
  ~PassageCue() override;

  const QString& blockID() const { return blockID_; }
  double opacity() const { return opacity_; }
  bool fading() const { return animation_ != nullptr; }

  // Beside its block, in document coordinates: from 10 points left of the
  // writing column (at least 8 from the page's edge) to 10 points beyond
  // it, from 3 points above the block's first line to 3 points below its
  // last. None while the block does not show.
  std::optional<QRectF> frame() const;
  void paint(QPainter& painter, const QRectF& dirty) const;

private:
  BlockTextView& view_;
  const QString blockID_;
  double opacity_ = 1;
  QVariantAnimation* animation_ = nullptr;
  std::unique_ptr<DelayedCall> removal_;
};

} // namespace velmora
