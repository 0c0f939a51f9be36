/*
 * Supplies the defaults that need a body: links are refreshed through EditorLinks, offered files
 * are declined after removing their temporary folder, and none shares one static instance.
 */
#include "Velmora/editor/EditorNeighbours.h"

#include "Velmora/editor/chips/EditorLinks.h"

#include <QDir>

namespace velmora {

void EditorNeighbours::refreshLinks(EditorText& text, TextRange paragraph) {
  EditorLinks::refresh(text, paragraph);
}

bool EditorNeighbours::insertWritingFiles(const std::vector<QString>&, const std::optional<QString>& temporaryFolder) {
  if (temporaryFolder) QDir(*temporaryFolder).removeRecursively();
  return false;
}

EditorNeighbours& EditorNeighbours::none() {
  static EditorNeighbours defaults;
  return defaults;
}

} // namespace velmora
