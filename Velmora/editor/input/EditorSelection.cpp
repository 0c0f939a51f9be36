/*
 * Carries a caret or selection from one text to its changed version by comparing the two: a caret
 * first tries an exact deletion or insertion beside it, everything else goes by the common prefix
 * and suffix.
 */
#include "Velmora/editor/input/EditorSelection.h"

#include <algorithm>

namespace velmora {

TextRange EditorSelection::translated(TextRange range, QStringView before, QStringView after) {
  const qsizetype oldLength = before.size();
  const qsizetype newLength = after.size();
  const qsizetype a = range.location;
  const bool caret = range.length == 0;
  if (caret) {
    // Repeated letters hide from the prefix where the edit was: with the caret at 2, "aaa" to "aa"
    // gives 1 here but 2 below.
    if (oldLength > newLength) {
      // Deleted right before the caret?
      const qsizetype e = a - (oldLength - newLength);
      if (e >= 0 && a <= oldLength && after.first(e) == before.first(e) && after.sliced(e) == before.sliced(a))
        return {e, 0};
    }
    if (newLength > oldLength) {
      // Inserted at the caret?
      const qsizetype e = a + (newLength - oldLength);
      if (a >= 0 && a <= oldLength && e <= newLength && before.first(a) == after.first(a) &&
          before.sliced(a) == after.sliced(e))
        return {e, 0};
    }
  }
  const qsizetype shorter = std::min(oldLength, newLength);
  qsizetype prefix = 0;
  while (prefix < shorter && before[prefix] == after[prefix]) ++prefix;
  // Stops short of the prefix, so no character counts twice.
  qsizetype suffix = 0;
  while (suffix < shorter - prefix && before[oldLength - 1 - suffix] == after[newLength - 1 - suffix]) ++suffix;
  const qsizetype oldRegionEnd = oldLength - suffix;
  const qsizetype newRegionEnd = newLength - suffix;
  auto mapped = [&](qsizetype position, bool toRegionEnd) {
    if (position < prefix) return position;
    // A selection inside the changed region grows to all of it: {3, 1} in "a cat" becomes {2, 5}
    // in "a horse".
    if (position < oldRegionEnd) return toRegionEnd ? newRegionEnd : prefix;
    return position + newLength - oldLength;
  };
  const qsizetype location = std::clamp<qsizetype>(mapped(a, caret), 0, newLength);
  if (caret) return {location, 0};
  const qsizetype end = mapped(a + range.length, true);
  return {location, std::min(std::max(end, location), newLength) - location};
}

} // namespace velmora
