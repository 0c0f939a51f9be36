#pragma once
// What the HTML and Markdown readers return: the blocks read, whether the
// source carried structure beyond plain paragraphs, and the adaptations (short
// lower-case texts naming what was simplified on the way in).
//
// notice() is the sentence paste shows for the adaptations: nothing when there
// are none, else "Pasted with simplified formatting: " + the texts in
// code-point order joined by ", " + ". All text was kept."

#include "core/model/Block.h"

#include <QString>

#include <optional>
#include <set>
#include <vector>

namespace velmora {

// The closed catalogue of adaptation texts; readers record only these.
namespace Adaptations {
inline constexpr QStringView deepNesting = u"deep nesting kept as text";
inline constexpr QStringView deeplyNestedHTML = u"deeply nested HTML kept as text";
inline constexpr QStringView imagesAsLabelsOrLinks = u"images kept as labels or links";
inline constexpr QStringView imagesAsLinks = u"images kept as links";
inline constexpr QStringView inlineHTMLAsText = u"inline HTML kept as text";
inline constexpr QStringView listsInsideQuotes = u"lists inside quotes use list formatting";
inline constexpr QStringView mergedCells = u"merged cells simplified";
inline constexpr QStringView numberedListsStartAtOne = u"numbered lists start at 1";
inline constexpr QStringView smallerHeadings = u"smaller headings use Heading 3";
inline constexpr QStringView unavailableMedia = u"unavailable media kept as text";
inline constexpr QStringView unevenTables = u"uneven tables kept as text";
inline constexpr QStringView unsupportedLinks = u"unsupported links kept as text";
} // namespace Adaptations

struct ClipboardDocument {
  std::vector<Block> blocks;
  bool isStructured = false;
  std::set<QString> adaptations;

  std::optional<QString> notice() const;

  friend bool operator==(const ClipboardDocument&, const ClipboardDocument&) = default;
};

} // namespace velmora
