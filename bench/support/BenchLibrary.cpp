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

const Thought& benchLongThought() { return *benchLibrary().thoughts.find(generatedThoughtID(0)); }

const Collection& benchLibraryAfterTyping() {
  static const Collection value = [] {
    Collection edited = benchLibrary();
    const Thought& thought = benchLongThought();
    const QString& id = thought.blocks[thought.blocks.size() / 2];
    Block block = *edited.blocks.find(id);
    block.text.append(u'x');
    edited.blocks.set(id, std::move(block));
    return edited;
  }();
  return value;
}

} // namespace velmora
