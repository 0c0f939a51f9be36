// Another program for the journeys to drag files from, as a person drags
// them from a file manager: a small window that starts a drag of the files
// named on its command line (as file URLs) when the pointer presses on it.
// The drag goes through the X server's drag and drop protocol, so the
// program under test receives it as it would from any other application.
//
//   velmora_drag_source X Y FILE...
//
// The window stands at X,Y (a display without a window manager keeps it
// there). It says "drag source shown" once mapped and "drag ended with
// <action>" when a drag finishes, on its error channel. It stays until it is
// ended: the receiving program fetches the files from it after the drop.
#include <QApplication>
#include <QDrag>
#include <QFileInfo>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <QWidget>

#include <cstdio>

namespace {

class DragSource final : public QWidget {
public:
  explicit DragSource(QList<QUrl> files) : files_(std::move(files)) {
    setWindowTitle(QStringLiteral("Drag source"));
    setAutoFillBackground(true);
    QPalette look = palette();
    look.setColor(QPalette::Window, QColor(40, 120, 60));
    setPalette(look);
  }

protected:
  void showEvent(QShowEvent* event) override {
    QWidget::showEvent(event);
    std::fprintf(stderr, "drag source shown\n");
  }

  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton) return;
    std::fprintf(stderr, "drag started\n");
    auto* drag = new QDrag(this);
    auto* carried = new QMimeData;
    carried->setUrls(files_);
    drag->setMimeData(carried);
    const Qt::DropAction action = drag->exec(Qt::CopyAction);
    std::fprintf(stderr, "drag ended with %s\n", action == Qt::CopyAction ? "copy" : "nothing");
  }

private:
  QList<QUrl> files_;
};

} // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  const QStringList arguments = QApplication::arguments();
  if (arguments.size() < 4) {
    std::fprintf(stderr, "usage: velmora_drag_source X Y FILE...\n");
    return 2;
  }
  QList<QUrl> files;
  for (const QString& file : arguments.mid(3)) files.push_back(QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath()));
  DragSource window(files);
  window.setGeometry(arguments[1].toInt(), arguments[2].toInt(), 140, 140);
  window.show();
  return QApplication::exec();
}
