/*
 * Looks a symbol up in the places a module may lie and returns the first hit.
 */
#include "Velmora/blocks/ProgramModules.h"

#include <QCoreApplication>
#include <QDir>

namespace velmora {

QStringList programModuleCandidates(const QString& module) {
  const QDir program(QCoreApplication::applicationDirPath());
  return {program.filePath(module), program.filePath(QStringLiteral(VELMORA_INSTALLED_MODULE_FOLDER "/") + module),
          QDir(QStringLiteral(VELMORA_BUILD_MODULE_FOLDER)).filePath(module)};
}

QFunctionPointer resolveProgramModule(const QString& module, const char* symbol, QStringList& errors) {
  for (const QString& candidate : programModuleCandidates(module)) {
    QLibrary library(candidate);
    library.setLoadHints(QLibrary::PreventUnloadHint);
    if (QFunctionPointer found = library.resolve(symbol)) return found;
    // A miss is noted even when a later candidate succeeds, so the list means failure only beside
    // a null result.
    errors.push_back(library.errorString());
  }
  return nullptr;
}

} // namespace velmora
