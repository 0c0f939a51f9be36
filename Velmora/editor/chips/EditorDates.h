#pragma once
// The editor's date chips as the text holds them: one U+FFFC carrying the
// chip's record as JSON ("VelmoraDateMention"), its attachment and its tool
// tip. Reading a chip at a position, whether the date picker may open for a
// range, a chip's rectangle, and the one edit that writes, changes or
// removes a chip as an undo step of its own ("Set date", "Remove date").
//
// Every operation refuses quietly: a read-only library, an editor that
// cannot be edited, a range outside the text or a character that is no
// chip give none, false or nothing done.

#include "Velmora/editor/document/EditorText.h"

#include "core/dates/DateMention.h"

#include <QRectF>

#include <optional>

namespace velmora {

class BlockTextView;

namespace EditorDates {

inline const QString kSetDate = QStringLiteral("Set date");
inline const QString kRemoveDate = QStringLiteral("Remove date");

// The chip at `at`: U+FFFC whose "VelmoraDateMention" data decodes.
std::optional<DateMention> mention(const BlockTextView& view, qsizetype at);

// Editable, writable library, shown, not composing, the range inside the
// text; and either one chip's character or text beginning with "@".
bool canShowDatePicker(const BlockTextView& view, TextRange range);

// The chip's rectangle in the viewport's coordinates.
std::optional<QRectF> frame(const BlockTextView& view, qsizetype at);

// The chip, a date's or a link's, under a point of the document (document
// coordinates), if any: the one drawn hovered.
std::optional<qsizetype> chipAt(const BlockTextView& view, QPointF documentPoint);

// Replaces `range` by a chip for `mention`, or removes the range's text
// without one. The replacement keeps the block, paragraph and font
// attributes of the range's first character. One undo step of its own
// unless an enclosing edit is batching. The keyboard returns to the editor.
void replaceDate(BlockTextView& view, TextRange range, const std::optional<DateMention>& mention);

// The chips of the text, in order.
struct Chip {
  TextRange range;
  DateMention mention;
};
std::vector<Chip> chips(const BlockTextView& view);

} // namespace EditorDates

} // namespace velmora
