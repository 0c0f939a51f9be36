// Process entry: the application object, then the program.
#include "Velmora/keyring/SessionBusAddress.h"
#include "Velmora/shell/ProgramEntry.h"

#include <QApplication>

int main(int argc, char** argv) {
  velmora::settleSessionBusAddress();
  QApplication app(argc, argv);
  return velmora::runProgram({}, {}, {}, true);
}
