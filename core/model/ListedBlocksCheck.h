#pragma once
// What the typed-edit quick path last found sound about one thought: every
// block of its list exists, is out of the block trash and sits at its
// recorded place in the location index, in the maps as they then were. While
// the list, the trash and the index are unchanged and no block left the block
// map, it still holds, so the next keystroke need not look every block up
// again. Derived data: never stored, and two checks always compare equal.
// Every part is a shared map, so copying a library copies no list.

#include "core/foundation/PersistentMap.h"
#include "core/foundation/Timestamp.h"
#include "core/model/Block.h"
#include "core/model/BlockLocation.h"
#include "core/model/Thought.h"

#include <QString>

#include <optional>

namespace velmora {

struct ListedBlocksCheck {
  bool made = false;
  QString thoughtID;
  // The thoughts as they were, the checked thought's list among them: while
  // its record is the very one still in the library, the list is unchanged.
  PersistentMap<QString, Thought> thoughts;
  PersistentMap<QString, Block> blocks;
  PersistentMap<QString, Timestamp> trash;
  std::optional<PersistentMap<QString, BlockLocation>> locations;

  friend bool operator==(const ListedBlocksCheck&, const ListedBlocksCheck&) { return true; }
};

} // namespace velmora
