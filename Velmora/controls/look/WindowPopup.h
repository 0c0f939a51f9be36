#pragma once
// A pop-up drawn inside its window, as every pop-over of the program is: a
// child of the window raised over its content and lifted off the page by a
// shadow, placed in the window's coordinates (PopupPlacement), so it behaves
// the same under every windowing system. While it is shown it tells its
// owner of:
// - a press anywhere outside the panel (the press still goes on to where it
//   landed, so the button that opened it may take it to close it):
//   `outsidePress`, with the widget pressed;
// - Escape pressed in the panel and left by the widget that had the
//   keyboard: `escape`;
// - its window losing activation or closing: `unavailable`;
// - its window resizing: `reposition`.
// When the panel hides with the keyboard in it (or nowhere), the keyboard
// goes back to the widget that had it when the pop-up opened. It belongs to
// its panel and goes with it. GUI thread only.

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace velmora {

class WindowPopup final : public QObject {
  Q_OBJECT
public:
  // Makes `panel` a pop-up in `within`'s window and shows it; none, and the
  // panel left alone, when `within` is in no window.
  static WindowPopup* show(QWidget* panel, QWidget& within);
  ~WindowPopup() override;

  std::function<void(QWidget* pressed)> outsidePress;
  std::function<void()> escape;
  std::function<void()> unavailable;
  std::function<void()> reposition;

  QWidget* window() const { return window_; }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  WindowPopup(QWidget* panel, QWidget* window);
  void giveFocusBack();

  QPointer<QWidget> panel_;
  QPointer<QWidget> window_;
  QPointer<QWidget> focusBefore_;
};

} // namespace velmora
