#include "Velmora/shell/MainWindow.h"

#include <QLabel>

namespace velmora {

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
  setWindowTitle(QStringLiteral("Velmora"));
  resize(1120, 800);
  setMinimumSize(760, 560);
  auto* placeholder = new QLabel(QStringLiteral("Opening your library…"), this);
  placeholder->setAlignment(Qt::AlignCenter);
  setCentralWidget(placeholder);
}

} // namespace velmora
