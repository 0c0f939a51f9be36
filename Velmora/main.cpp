// Process entry: the application object, then the program.
#include "Velmora/shell/ProgramEntry.h"

#include <QApplication>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  return velmora::runProgram({}, {}, {}, true);
}
