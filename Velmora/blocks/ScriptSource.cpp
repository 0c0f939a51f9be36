/*
 * Picks the path of a script, trying the program's own places before the environment, and reads a
 * script whole.
 */
#include "Velmora/blocks/ScriptSource.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace velmora {

ScriptSource ScriptSource::program() {
  return {QCoreApplication::applicationDirPath(), [](const char* name) { return qEnvironmentVariable(name); }};
}

std::optional<QString> ScriptSource::locate(const QString& resourceName, const char* pathVariable) const {
  if (!programFolder.isEmpty()) {
    const QDir program(programFolder);
    for (const QString& resource : {program.filePath(resourceName), program.filePath(kInstalledFolder + resourceName)})
      if (QFileInfo(resource).isFile()) return QDir::cleanPath(resource);
  }
  // The two program places are tested for a file; the variable's value is returned as it stands.
  const QString variable = environment ? environment(pathVariable) : QString();
  if (variable.isEmpty()) return std::nullopt;
  return variable;
}

std::optional<QByteArray> readScriptFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  QByteArray contents = file.readAll();
  // readAll() also returns what it got before an error, so this test tells a cut-off read from a
  // whole one.
  if (file.error() != QFileDevice::NoError) return std::nullopt;
  return contents;
}

} // namespace velmora
