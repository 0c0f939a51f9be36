#pragma once
// A deterministic synthetic library for benchmarks and tests: thoughts of
// every block kind with marks, chips and thought links, reference and manual
// connections, workspaces with cards, trashed content, task plannings and a
// complete location index. The same shape always gives the same library.

#include "core/model/Collection.h"

#include <QString>

#include <cstdint>

namespace velmora {

struct LibraryShape {
  int thoughts = 10000;
  int blocks = 100000;
  int workspaces = 40;
  int cardsPerWorkspace = 30;
  // The first thought holds this many blocks (the "long thought" editing
  // benchmarks type into); the rest are spread over the other thoughts.
  int firstThoughtBlocks = 200;
  std::uint64_t seed = 20011;
};

Collection generateLibrary(const LibraryShape& shape = {});

// The id the generator gives thought number `index` (stable across runs).
QString generatedThoughtID(int index);

} // namespace velmora
