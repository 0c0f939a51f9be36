#pragma once
// Where a script the engine runs comes from: the file beside the program
// (installed and built there), else the file an environment variable names
// (tests, and running from a build folder).

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace velmora {

struct ScriptSource {
  // The folder holding the program's resources.
  QString programFolder;
  // Reads an environment variable (empty when unset).
  std::function<QString(const char* name)> environment;

  // The running program's folder and the process's environment.
  static ScriptSource program();

  // The script's file: `resourceName` beside the program, else what
  // `pathVariable` names; none when neither is there.
  std::optional<QString> locate(const QString& resourceName, const char* pathVariable) const;
};

// The whole file, or none when it cannot be read to its end.
std::optional<QByteArray> readScriptFile(const QString& path);

} // namespace velmora
