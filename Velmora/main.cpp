// Process entry: the application object, the one-instance guard, the shell
// and its quit routes, then the event loop.
#include "Velmora/shell/ShellApplication.h"
#include "Velmora/shell/SingleInstance.h"
#include "Velmora/shell/TerminationSignals.h"
#include "Velmora/store/LibraryOpening.h"

#include <QApplication>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Velmora"));
  QApplication::setOrganizationName(QStringLiteral("Velmora"));
  QApplication::setDesktopFileName(QStringLiteral("velmora"));
  // Closing the window hides it; only a quit ends the program.
  QApplication::setQuitOnLastWindowClosed(false);

  velmora::SingleInstance instance(velmora::LibraryOpening::defaultFolder());
  if (instance.handOverToRunning()) return 0;

  velmora::ShellApplication shell;
  velmora::TerminationSignals signals_;
  QObject::connect(&signals_, &velmora::TerminationSignals::quitRequested, &shell,
                   &velmora::ShellApplication::requestQuit);
  QObject::connect(&instance, &velmora::SingleInstance::raiseRequested, &shell,
                   &velmora::ShellApplication::bringForward);
  // Logging out asks the same question as any other quit.
  QObject::connect(&app, &QGuiApplication::commitDataRequest, &shell,
                   [&shell](QSessionManager&) { shell.requestQuit(); });
  QObject::connect(&app, &QCoreApplication::aboutToQuit, &shell, &velmora::ShellApplication::lastChanceSave);
  shell.start();
  return QApplication::exec();
}
