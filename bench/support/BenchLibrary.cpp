/*
 * Builds the shared benchmark data on first use and hands out references to it for the rest of the
 * process. The shape picked from the environment goes to the generator, the result is encoded to
 * JSON and decoded again, and the typed-in copy is derived from that decoded library. Whoever
 * calls first pays for the building, so a benchmark should ask for its data before its timing
 * starts.
 */
#include "bench/support/BenchLibrary.h"

#include "core/foundation/JsonCoding.h"

#include <cstdlib>

namespace velmora {

LibraryShape benchLibraryShape() {
  if (std::getenv("VELMORA_BENCH_SMOKE")) return {.thoughts = 200, .blocks = 2000, .workspaces = 4};
  // Another size for the scaling figures (10k to 1M blocks): never set by the
  // smoke run, so ctest stays quick.
  if (const char* blocks = std::getenv("VELMORA_BENCH_BLOCKS")) {
    // atoi gives 0 for text that is not a number, so such text and counts under 1000 both fall
    // through to the default shape; 1000 itself gives 100 thoughts.
    const int count = std::atoi(blocks);
    if (count >= 1000) return {.thoughts = count / 10, .blocks = count};
  }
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

const Thought& benchLongThought() {
  return *benchLibrary().thoughts.find(generatedThoughtID(0));
}

const Collection& benchLibraryAfterTyping() {
  static const Collection value = [] {
    Collection edited = benchLibrary();
    // Refers to the untouched library, so replacing the block in the copy below leaves this
    // reference valid.
    const Thought& thought = benchLongThought();
    const QString& id = thought.blocks[thought.blocks.size() / 2];
    Block block = *edited.blocks.find(id);
    block.text.append(u'x');
    edited.blocks.set(id, std::move(block));
    return edited;
  }();
  return value;
}

const Collection& benchEditorLibrary() {
  static const Collection library = [] {
    LibraryShape shape = benchLibraryShape();
    shape.firstThoughtBlocks = std::getenv("VELMORA_BENCH_SMOKE") ? 1000 : 2000;
    return generateLibrary(shape);
  }();
  return library;
}

const std::vector<Block>& benchEditorThoughtBlocks() {
  static const std::vector<Block> blocks = [] {
    const Collection& library = benchEditorLibrary();
    std::vector<Block> result;
    for (const QString& id : library.thoughts.find(generatedThoughtID(0))->blocks)
      result.push_back(*library.blocks.find(id));
    return result;
  }();
  return blocks;
}

} // namespace velmora
