/*
 * Turns a table style's stored column widths into fractions of the table's width, and reads and
 * writes the style as JSON. Point widths take precedence over relative ones, and both are checked
 * against the column count asked for, since either list may not fit the table. setPointWidths()
 * derives the fractions from the points, which leaves widths() something to use if the points fail
 * that check.
 */
#include "core/model/SimpleTableStyle.h"

#include "core/foundation/JsonRecord.h"

#include <algorithm>
#include <cmath>

namespace velmora {

namespace {

bool usablePoints(const std::vector<double>& points, int count) {
  return std::ssize(points) == count && std::ranges::all_of(points, [](double w) {
           return std::isfinite(w) && w >= SimpleTableStyle::kMinimumPointWidth &&
                  w <= SimpleTableStyle::kMaximumPointWidth;
         });
}

} // namespace

std::vector<double> SimpleTableStyle::widths(int count) const {
  if (count < 1) return {};
  const std::vector<double>* source = nullptr;
  if (columnPointWidths && usablePoints(*columnPointWidths, count))
    source = &*columnPointWidths;
  else if (columnWidths && std::ssize(*columnWidths) == count)
    source = &*columnWidths;

  // One zero, negative or non-finite entry rejects the whole list, which also keeps the sum below
  // from being zero.
  if (source && std::ranges::all_of(*source, [](double w) { return std::isfinite(w) && w > 0; })) {
    double sum = 0;
    for (double w : *source) sum += w;
    // Finite entries can still add up to infinity, as two widths of 1e308 do; equal fractions are
    // returned then.
    if (std::isfinite(sum)) {
      std::vector<double> result;
      result.reserve(source->size());
      for (double w : *source) result.push_back(w / sum);
      return result;
    }
  }
  return std::vector<double>(static_cast<std::size_t>(count), 1.0 / count);
}

std::optional<std::vector<double>> SimpleTableStyle::validPointWidths(int count) const {
  if (columnPointWidths && usablePoints(*columnPointWidths, count)) return columnPointWidths;
  return std::nullopt;
}

void SimpleTableStyle::setPointWidths(std::vector<double> points) {
  double sum = 0;
  for (double w : points) sum += w;
  if (!points.empty() && sum > 0) {
    std::vector<double> fractions;
    fractions.reserve(points.size());
    // Points 100 and 300 add up to 400 and give the fractions 0.25 and 0.75.
    for (double w : points) fractions.push_back(w / sum);
    columnWidths = std::move(fractions);
  } else {
    columnWidths.reset();
  }
  // Moved last, because the loops above still read the list.
  columnPointWidths = std::move(points);
}

SimpleTableStyle JsonCoding<SimpleTableStyle>::read(const JsonValue& v) {
  const JsonRecord r(v);
  return {r.required<bool>("headerRow"), r.required<bool>("headerColumn"),
          r.optional<std::vector<double>>("columnWidths"), r.optional<std::vector<double>>("columnPointWidths")};
}

void JsonCoding<SimpleTableStyle>::write(JsonWriter& w, const SimpleTableStyle& style) {
  w.beginObject();
  // In key order, so the writer has nothing to reorder.
  w.optionalField("columnPointWidths", style.columnPointWidths);
  w.optionalField("columnWidths", style.columnWidths);
  w.field("headerColumn", style.headerColumn);
  w.field("headerRow", style.headerRow);
  w.endObject();
}

} // namespace velmora
