#pragma once
// The drawings behind the symbol catalogue (SymbolCatalog.h): each one SVG
// shapes on a square grid, stroked by default with round ends in the
// colour "COLOR", which the catalogue replaces by the colour asked for.

#include <span>

namespace velmora {

struct SymbolDrawing {
  const char* name;
  // The side of the square the shapes are drawn on.
  int grid;
  // The default stroke width, in grid units.
  double stroke;
  const char* shapes;
};

// Every drawing, each name once.
std::span<const SymbolDrawing> symbolDrawings();

// What an unknown name draws: a crossed-out box.
const SymbolDrawing& fallbackDrawing();

} // namespace velmora
