// Process entry: the application object, then the program.
#include "Velmora/shell/ProgramEntry.h"
#include "Velmora/sync/views/SyncScreens.h"
#include "Velmora/task-compose/TaskComposeExtensions.h"
#include "Velmora/task-compose/TaskComposeInstall.h"
#include "Velmora/task-screen/TaskScreenInstall.h"

#include <QApplication>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const auto installScreens = [](velmora::ShellApplication& shell) {
    velmora::installSyncScreens(shell);
    velmora::installTaskScreen(shell, velmora::taskComposeExtensions());
    velmora::installTaskCompose(shell);
  };
  return velmora::runProgram(installScreens, {}, {}, true);
}
