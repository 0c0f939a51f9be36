#pragma once
// Where the pointer is in a window, for controls that must know whether it
// rests over them after they moved (a control moved under a resting pointer
// hears of no enter or leave). QCursor::pos() where the platform reports it;
// on platforms where it does not (Wayland, offscreen) the position of the
// last mouse event any widget of the window received.

#include <QObject>
#include <QPointF>

#include <optional>

class QWidget;

namespace velmora {

class WindowPointer final : public QObject {
  Q_OBJECT
public:
  // The tracker of `widget`'s window, made on first use and living as long
  // as the window.
  static WindowPointer* of(QWidget* widget);

  // In the window's coordinates; none before the window saw the pointer
  // (where the platform does not report it).
  std::optional<QPointF> position() const;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  explicit WindowPointer(QWidget* window);

  QWidget* window_;
  std::optional<QPointF> last_;
};

} // namespace velmora
