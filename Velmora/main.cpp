// Process entry: the application object and its delegate, then the event loop.
#include "Velmora/shell/MainWindow.h"

#include <QApplication>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Velmora"));
  QApplication::setOrganizationName(QStringLiteral("Velmora"));
  velmora::MainWindow window;
  window.show();
  return QApplication::exec();
}
