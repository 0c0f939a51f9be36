#include "Velmora/editor/EditorNeighbours.h"

namespace velmora {

EditorNeighbours& EditorNeighbours::none() {
  static EditorNeighbours defaults;
  return defaults;
}

} // namespace velmora
