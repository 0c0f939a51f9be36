#pragma once
// What rendering and the table layout pass ask of editor parts that other
// work provides: the point widths of a table's columns and the detection of
// web addresses. Each has a
// plain default (equal widths; no detection) that its own part replaces by
// overriding.

#include "Velmora/editor/document/AttributedText.h"
#include "core/model/Block.h"

#include <optional>
#include <span>
#include <vector>

namespace velmora {

class TypographyNeighbours {
public:
  virtual ~TypographyNeighbours() = default;

  // One width in points per column of the table block, fitted to `available`.
  virtual std::vector<double> tableColumnWidths(const Block& table, int columns, double available) const;
  // A layout pass over the tables of `blocks` begins (what was kept for
  // other tables may go).
  virtual void tableLayoutBegins(std::span<const Block> /*blocks*/) const {}
  // Marks the web addresses in `range` (all of `text` when absent) as
  // automatic links.
  virtual void detectLinks(AttributedText& text, std::optional<TextRange> range) const;

  // The defaults.
  static const TypographyNeighbours& plain();
};

} // namespace velmora
