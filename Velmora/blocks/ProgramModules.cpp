#include "Velmora/blocks/ProgramModules.h"

#include <QCoreApplication>
#include <QDir>

namespace velmora {

QFunctionPointer resolveProgramModule(const QString& module, const char* symbol, QStringList& errors) {
  const QDir program(QCoreApplication::applicationDirPath());
  const QStringList candidates{program.filePath(module),
                               program.filePath(QStringLiteral(VELMORA_INSTALLED_MODULE_FOLDER "/") + module),
                               QDir(QStringLiteral(VELMORA_BUILD_MODULE_FOLDER)).filePath(module)};
  for (const QString& candidate : candidates) {
    QLibrary library(candidate);
    library.setLoadHints(QLibrary::PreventUnloadHint);
    if (QFunctionPointer found = library.resolve(symbol)) return found;
    errors.push_back(library.errorString());
  }
  return nullptr;
}

} // namespace velmora
