#pragma once
// Where a script the engine runs comes from: the file beside the program
// (a build folder puts it there), else in the program's data folder of an
// installed copy ("../share/velmora/" from the program's folder), else the
// file an environment variable names (tests).

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace velmora {

struct ScriptSource {
  // Where an installed copy keeps its scripts, from the program's folder.
  static inline const QString kInstalledFolder = QStringLiteral("../share/velmora/");

  // The folder holding the program's resources.
  QString programFolder;
  // Reads an environment variable (empty when unset).
  std::function<QString(const char* name)> environment;

  // The running program's folder and the process's environment.
  static ScriptSource program();

  // The script's file: `resourceName` beside the program or in the
  // installed data folder, else what `pathVariable` names; none when
  // neither is there.
  std::optional<QString> locate(const QString& resourceName, const char* pathVariable) const;
};

// The whole file, or none when it cannot be read to its end.
std::optional<QByteArray> readScriptFile(const QString& path);

} // namespace velmora
