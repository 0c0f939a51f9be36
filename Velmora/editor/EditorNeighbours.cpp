#include "Velmora/editor/EditorNeighbours.h"

#include <QDir>

namespace velmora {

bool EditorNeighbours::insertWritingFiles(const std::vector<QString>&, const std::optional<QString>& temporaryFolder) {
  if (temporaryFolder) QDir(*temporaryFolder).removeRecursively();
  return false;
}

EditorNeighbours& EditorNeighbours::none() {
  static EditorNeighbours defaults;
  return defaults;
}

} // namespace velmora
