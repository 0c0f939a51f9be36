#include "bench/support/BenchLibrary.h"

#include "core/foundation/JsonCoding.h"

#include <cstdlib>

namespace velmora {

LibraryShape benchLibraryShape() {
  if (std::getenv("VELMORA_BENCH_SMOKE")) return {.thoughts = 200, .blocks = 2000, .workspaces = 4};
  return {};
}

const QByteArray& benchLibraryJson() {
  static const QByteArray json = encodeJson(generateLibrary(benchLibraryShape())).value();
  return json;
}

const Collection& benchLibrary() {
  static const Collection library = decodeJson<Collection>(benchLibraryJson()).value();
  return library;
}

} // namespace velmora
