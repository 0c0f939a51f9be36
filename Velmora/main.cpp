// Process entry: the application object, then the program.
#include "Velmora/editor/clipboard/OtherProgramsClipboard.h"
#include "Velmora/keyring/SessionBusAddress.h"
#include "Velmora/shell/ProgramEntry.h"

#include <QApplication>

#include <cstring>

int main(int argc, char** argv) {
  // Started again to read another program's clipboard for a paste.
  if (argc == 3 && std::strcmp(argv[1], velmora::OtherProgramsClipboard::kReaderArgument) == 0)
    return velmora::OtherProgramsClipboard::runReader(argc, argv);
  velmora::settleSessionBusAddress();
  QApplication app(argc, argv);
  return velmora::runProgram({}, {}, {}, true);
}
