#pragma once
// Where a picker's panel lives while shown: an overlay child of the
// editor's window, raised above the content, placed in window coordinates
// (the same on every windowing system and offscreen). The host watches
// what makes a pop-up close or move and tells its owner:
// - a mouse press anywhere outside the panel (the press still goes on to
//   where it landed): `outsidePress`;
// - the window losing activation or closing: `unavailable`;
// - the window resizing or the editor scrolling: `reposition`;
// - Escape that nothing in the window took (the keyboard in a widget that
//   leaves Escape alone, or in none): `escape`, when set.
// Closing takes the panel down (deleted later, so a caller inside one of
// its own handlers is safe) and stops watching. GUI thread only.

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QRectF>
#include <QWidget>

#include <functional>

class QAbstractScrollArea;

namespace velmora {

class PopupHost final : public QObject {
  Q_OBJECT
public:
  explicit PopupHost(QAbstractScrollArea& editor, QObject* parent = nullptr);
  ~PopupHost() override;

  std::function<void()> outsidePress;
  std::function<void()> unavailable;
  std::function<void()> reposition;
  std::function<void()> escape;

  // Puts `panel` (taken over) into the editor's window; false without one.
  // A panel shown where it is made (the window's corner) may land under the
  // pointer for a moment and take it from the page: an owner that places it
  // first shows it itself (`Reveal::byOwner`).
  enum class Reveal { now, byOwner };
  bool show(QWidget* panel, Reveal reveal = Reveal::now);
  void close();
  QWidget* panel() const { return panel_; }
  bool shown() const { return panel_ != nullptr; }

  // Where a pop-up may stand: the window's content area (below a menu
  // bar) inset by 8 on every side, in window coordinates.
  QRectF area() const;
  // A rectangle of the editor's viewport in window coordinates.
  QRectF toWindow(const QRectF& viewportRect) const;
  // Sets the panel's geometry only when it changed.
  void place(const QRect& frame);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  QPointer<QAbstractScrollArea> editor_;
  QPointer<QWidget> window_;
  QPointer<QWidget> panel_;
  QList<QMetaObject::Connection> connections_;
};

} // namespace velmora
