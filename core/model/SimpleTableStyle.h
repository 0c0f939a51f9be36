#pragma once
// How a table block is shown: header row and column flags and the column
// widths, either as fractions of the table's width or in points. A
// default-constructed style is the presentation of a table that has none:
// a header row, no header column, no widths.
//
// JSON: "headerRow" and "headerColumn" required booleans; "columnWidths" and
// "columnPointWidths" arrays of numbers, written only when present.

#include "core/foundation/JsonCodingFwd.h"

#include <optional>
#include <vector>

namespace velmora {

struct SimpleTableStyle {
  bool headerRow = true;
  bool headerColumn = false;
  std::optional<std::vector<double>> columnWidths;
  std::optional<std::vector<double>> columnPointWidths;

  // A point width is usable when finite and within these bounds, inclusive.
  static constexpr double kMinimumPointWidth = 40;
  static constexpr double kMaximumPointWidth = 2000;

  // count fractions summing to 1 (none for a count below 1): from the point
  // widths when usable, else from the relative widths when there is one per
  // column; equal fractions when neither serves or a value is not positive.
  std::vector<double> widths(int count) const;

  // The point widths when there is exactly one per column and every one is
  // usable; else absent.
  std::optional<std::vector<double>> validPointWidths(int count) const;

  // Stores the point widths unchanged and the matching fractions (absent when
  // the list is empty or its sum is not positive).
  void setPointWidths(std::vector<double> points);

  friend bool operator==(const SimpleTableStyle&, const SimpleTableStyle&) = default;
};

template <>
struct JsonCoding<SimpleTableStyle> {
  static SimpleTableStyle read(const JsonValue& v);
  static void write(JsonWriter& w, const SimpleTableStyle& style);
};

} // namespace velmora
