// velmora_bare_window: the smallest Qt Widgets program that shows a window of
// the program's size, the yardstick the program's own start is measured
// against. Like the program it logs "window painted" once its first paint
// has been flushed, then stays until it is ended.
#include <QApplication>
#include <QMetaObject>
#include <QWidget>

#include <cstdio>

namespace {

class Window final : public QWidget {
protected:
  void paintEvent(QPaintEvent*) override {
    if (painted_) return;
    painted_ = true;
    // Queued: the paint has been flushed to the screen when it runs.
    QMetaObject::invokeMethod(
        this,
        [] {
          std::fputs("window painted\n", stderr);
          std::fflush(stderr);
        },
        Qt::QueuedConnection);
  }

private:
  bool painted_ = false;
};

} // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  Window window;
  window.resize(1120, 800);
  window.show();
  return QApplication::exec();
}
