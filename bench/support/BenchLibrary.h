#pragma once
// The library every benchmark measures on: the generated library at its
// default size, or a small one when ctest runs the benchmark once as a smoke
// test (VELMORA_BENCH_SMOKE set), or VELMORA_BENCH_BLOCKS blocks (a tenth as
// many thoughts) for the scaling figures.

#include "bench/support/LibraryGenerator.h"

#include <QByteArray>

#include <vector>

namespace velmora {

// The shape for this run: default, or small for a smoke run.
LibraryShape benchLibraryShape();

// The library's stored JSON form (computed once per process).
const QByteArray& benchLibraryJson();

// The library as the application holds it: decoded from its stored form, so
// its records sit in memory in the order they were read (computed once).
const Collection& benchLibrary();

// The first thought of the generated library: the long one editing
// benchmarks work in.
const Thought& benchLongThought();

// benchLibrary() after typing one character into a block in the middle of the
// long thought (computed once).
const Collection& benchLibraryAfterTyping();

// The generated library of the same shape, but with a first thought of 2,000
// blocks of every kind (1,000 in a smoke run) for the editor's benchmarks; a
// value of its own, so the other benchmarks keep theirs (computed once).
const Collection& benchEditorLibrary();
// The blocks of that first thought, in order.
const std::vector<Block>& benchEditorThoughtBlocks();

} // namespace velmora
