// velmora_bare_text_edit <file>: the least a Qt Widgets program does to show
// and edit some paragraphs, the yardstick a keystroke in the program is
// measured against: a QTextEdit of the program's window size holding the
// file's lines, one paragraph each. It logs "text edit painted" once its
// first paint has been flushed, then stays until it is ended.
#include <QApplication>
#include <QFile>
#include <QMetaObject>
#include <QTextEdit>

#include <cstdio>

namespace {

class TextEdit final : public QTextEdit {
protected:
  void paintEvent(QPaintEvent* event) override {
    QTextEdit::paintEvent(event);
    if (painted_) return;
    painted_ = true;
    // Queued: the paint has been flushed to the screen when it runs.
    QMetaObject::invokeMethod(
        this,
        [] {
          std::fputs("text edit painted\n", stderr);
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
  if (argc < 2) return 2;
  QFile file(QString::fromLocal8Bit(argv[1]));
  if (!file.open(QIODevice::ReadOnly)) return 1;
  TextEdit edit;
  edit.setPlainText(QString::fromUtf8(file.readAll()));
  edit.resize(1120, 800);
  edit.show();
  return QApplication::exec();
}
