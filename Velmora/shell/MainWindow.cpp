#include "Velmora/shell/MainWindow.h"

#include "Velmora/store/Preferences.h"

#include "Velmora/shell/OpeningPlaceholder.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>

namespace velmora {

MainWindow::MainWindow(Preferences& settings, Appearance appearance, DelayedCalls& delays, QWidget* parent)
    : QMainWindow(parent), settings_(settings) {
  setWindowTitle(QStringLiteral("Velmora"));
  setMinimumSize(760, 560);
  resize(1120, 800);
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect frame(QPoint(0, 0), size());
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
  }
  // A frame saved by an earlier run replaces the centred one.
  restoreGeometry(settings_.value(QString::fromLatin1(kGeometryKey)).toByteArray());
  // Quitting and closing come with the main menu (MainMenu).
  setCentralWidget(new OpeningPlaceholder(appearance, delays, this));
}

void MainWindow::showContent(QWidget* content) {
  // setCentralWidget deletes the placeholder.
  setCentralWidget(content);
}

void MainWindow::approveClose() {
  closeApproved_ = true;
  // Inside closeEvent Qt ignores close(): the event under way takes the
  // approval instead.
  if (inCloseEvent_) return;
  close();
  closeApproved_ = false;
}

void MainWindow::bringForward() {
  show();
  if (isMinimized()) showNormal();
  raise();
  activateWindow();
}

void MainWindow::closeEvent(QCloseEvent* event) {
  bool hideNow = closeApproved_ || !closeHandler_;
  if (!hideNow) {
    inCloseEvent_ = true;
    hideNow = closeHandler_() || closeApproved_;
    inCloseEvent_ = false;
  }
  // An approval never outlives the close it was for.
  closeApproved_ = false;
  // Hidden, never destroyed; the application keeps running.
  if (hideNow)
    event->accept();
  else
    event->ignore();
}

void MainWindow::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // Qt would give a window that shows without a focused widget to the first
  // control in the tab order (a toolbar button); the view the person left
  // takes the keyboard back, now or once the window is active.
  if (const QPointer<QWidget> left = std::exchange(keyboardOnReturn_, nullptr);
      left && left->isVisible() && left->isEnabled())
    left->setFocus(Qt::ActiveWindowFocusReason);
}

void MainWindow::hideEvent(QHideEvent* event) {
  saveGeometryNow();
  QMainWindow::hideEvent(event);
}

void MainWindow::saveGeometryNow() {
  settings_.setValue(QString::fromLatin1(kGeometryKey), saveGeometry());
}

} // namespace velmora
