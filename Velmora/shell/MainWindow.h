#pragma once
// The main window. For now it only shows that the library is being opened.

#include <QMainWindow>

namespace velmora {

class MainWindow : public QMainWindow {
  Q_OBJECT
public:
  explicit MainWindow(QWidget* parent = nullptr);
};

} // namespace velmora
