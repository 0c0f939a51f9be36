#pragma once
// The CSV of an exported database read into rows of fields.
//
// NotionCSV::rows():
// - One leading U+FEFF is dropped (a second one is field text).
// - The text is read as user-perceived characters (extended grapheme
//   clusters): CR LF is one line break, and a comma or quotation mark carrying
//   a combining mark is ordinary text.
// - Comma separates fields; LF, CR or CR LF ends a row, so an empty line is a
//   row of one empty field; a trailing line break adds no row.
// - A quotation mark opens a quoted section only at the very start of a
//   field; inside, a doubled quotation mark is one, commas and line breaks
//   are text. Any other quotation mark, or text after a closing one, fails
//   with "This CSV has an invalid quoted value."; a text ending inside quotes
//   fails with "This CSV ends inside a quoted value.".
// - Limits, tested after each character whose position (counted from 0) is a
//   multiple of 1,024: the field being read at most 1,000,000 UTF-8 bytes,
//   the row being read at most 1,000 fields, at most 100,000 finished rows;
//   beyond them: tooLarge. Nothing is tested at other positions.
// - Nothing is trimmed or interpreted. Rows keep their own lengths.
// Pure.

#include "core/import/NotionImportError.h"

#include <QString>
#include <QStringView>

#include <expected>
#include <vector>

namespace velmora::NotionCSV {

using Rows = std::vector<std::vector<QString>>;

inline constexpr qsizetype kMaximumFieldBytes = 1'000'000;
inline constexpr qsizetype kMaximumFields = 1'000;
inline constexpr qsizetype kMaximumRows = 100'000;

std::expected<Rows, NotionImportError> rows(QStringView text);

} // namespace velmora::NotionCSV
