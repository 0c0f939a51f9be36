#pragma once
// The editor's own clipboard flavour "com.orvane.blocks": UTF-8 JSON of one
// array of Block records in the library's coding (compact; the keys in the
// order our writer gives them, which readers must not rely on).
//
// Any program can own the clipboard, so decoding never trusts the blocks it
// reads: each is made what the library model holds before it can enter a
// thought (sanitized()):
// - indent clamped to 0...32;
// - marks (and cell marks) outside their text, or shorter than one unit,
//   dropped;
// - media that fails WritingMedia::isValid() cleared;
// - a table without a single cell (what an earlier copy ending where more
//   rows followed wrote) dropped: it is no table a person made;
// - a table cut to at most 4,096 columns and 250,000 cells (its rows bounded
//   by the cells they make), then made rectangular (normalizeTable), and on
//   every block
//   the cell marks made the shape of its cells (missing entries empty,
//   surplus dropped).
// Texts are kept as they are: the editor's rendering turns what a paragraph
// cannot hold into line separators.
//
// decode() gives nothing for data that is not such an array, and for an
// empty one (or one of cell-less tables only): paste then takes the next
// flavour. Pure.

#include "core/model/Block.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>
#include <span>
#include <vector>

namespace velmora::ClipboardBlocks {

inline const QString kMimeType = QStringLiteral("com.orvane.blocks");
// The most columns, and the most cells, of a table read from the clipboard.
inline constexpr int kMaximumTableSide = 4096;
inline constexpr int kMaximumTableCells = 250000;

// Nothing when a block cannot be written (a non-finite number in it).
std::optional<QByteArray> encode(std::span<const Block> blocks);
std::optional<std::vector<Block>> decode(QByteArrayView data);
void sanitize(Block& block);

} // namespace velmora::ClipboardBlocks
