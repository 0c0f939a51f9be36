// Process entry: the application object, then the program.
#include "Velmora/keyring/SessionBusAddress.h"
#include "Velmora/shell/ProgramEntry.h"
#include "Velmora/sync/views/SyncScreens.h"
#include "Velmora/tasks/views/TaskScreenInstall.h"
#include "Velmora/tasks/views/compose/TaskComposeExtensions.h"
#include "Velmora/tasks/views/compose/TaskComposeInstall.h"

#include <QApplication>

int main(int argc, char** argv) {
  velmora::settleSessionBusAddress();
  QApplication app(argc, argv);
  const auto installScreens = [](velmora::ShellApplication& shell) {
    velmora::installSyncScreens(shell);
    velmora::installTaskScreen(shell, velmora::taskComposeExtensions());
    velmora::installTaskCompose(shell);
  };
  return velmora::runProgram(installScreens, {}, {}, true);
}
