#pragma once
// A database of the export (its CSV) as simple table blocks.
//
// NotionImporter::convertDatabase():
// - rows from NotionCSV::rows(); its failure is passed on, nothing partial;
// - every line break inside a field (CR LF, CR, LF) becomes U+2028;
// - short rows are padded with empty cells up to the widest row; a table
//   that would then hold more than 5,000,000 cells is tooLarge (one wide row
//   among many short ones would otherwise turn a small file into gigabytes of
//   empty cells);
// - a table of 9 or more columns is cut into column groups that each repeat
//   column 0 and add at most five more (0-5, 0+6-10, 0+11-15, ...);
// - entries (rows after the header) are cut into sections of 50, each
//   starting with the header row; section-major, then group order;
// - blocks are tables with fresh ids (page conversion replaces them), no
//   text, marks or cell marks;
// - notes: the database note always, the wide note from 9 columns, the long
//   note from 52 rows (header included). No rows: no blocks, database note.
// Pure.

#include "core/import/NotionImportError.h"
#include "core/import/NotionNotes.h"
#include "core/model/Block.h"

#include <QString>
#include <QStringView>

#include <expected>
#include <set>
#include <vector>

namespace velmora {

struct NotionDatabaseContent {
  std::vector<Block> blocks;
  std::set<QString> adaptations;

  friend bool operator==(const NotionDatabaseContent&, const NotionDatabaseContent&) = default;
};

namespace NotionImporter {

inline constexpr std::size_t kMaximumDatabaseCells = 5'000'000;

std::expected<NotionDatabaseContent, NotionImportError> convertDatabase(QStringView csv);

} // namespace NotionImporter

} // namespace velmora
