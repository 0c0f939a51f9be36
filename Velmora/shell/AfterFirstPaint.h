#pragma once
// Runs a piece of work once a window's next repaint has reached the screen,
// or after a time limit when none comes (a hidden or minimised window is
// never painted). Start-up work that may wait until the user sees the window
// goes here instead of delaying its first paint.

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>
#include <vector>

class QWidget;

namespace velmora {

class AfterFirstPaint final : public QObject {
public:
  // Owned by `window`; goes once the work has run.
  AfterFirstPaint(QWidget* window, std::chrono::milliseconds limit);
  void add(std::function<void()> work);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void runSoon();
  void run();

  QWidget* window_;
  QTimer limit_;
  bool scheduled_ = false;
  std::vector<std::function<void()>> work_;
};

} // namespace velmora
