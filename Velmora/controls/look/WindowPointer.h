#pragma once
// Where the pointer is in a window, for controls that must know whether it
// rests over them after they moved (a control moved under a resting pointer
// hears of no enter or leave): the position of the last pointer event any
// widget of the window received (moves, presses, releases, wheels, entries
// and drags), none once the pointer left the window. Asking costs nothing:
// no question to the display server per control placed. Where the platform
// reports the pointer's place (X11), a tracker made while the pointer already
// rests in the window starts from there.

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

  // In the window's coordinates; none before the window saw the pointer or
  // after it left.
  std::optional<QPointF> position() const { return last_; }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  explicit WindowPointer(QWidget* window);

  QWidget* window_;
  std::optional<QPointF> last_;
};

} // namespace velmora
