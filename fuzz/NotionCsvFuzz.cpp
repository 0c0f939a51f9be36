// libFuzzer entry point for the CSV reader of exported databases and their
// conversion into tables: any text must give rows within the limits and
// tables within their shape, or an import error, within the fuzzer's memory
// limit.
#include "core/import/NotionCSV.h"
#include "core/import/NotionDatabase.h"

#include "ReaderInvariants.h"

#include <cstddef>
#include <cstdint>

using namespace velmora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 4'000'000) return 0;
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const auto rows = NotionCSV::rows(text);
  if (rows) {
    // Limits are tested every 1,024 characters, so the last stretch may pass them.
    fuzzing::require(rows->size() <= static_cast<std::size_t>(NotionCSV::kMaximumRows) + 1024);
    for (const auto& row : *rows) fuzzing::require(!row.empty());
  }
  const auto content = NotionImporter::convertDatabase(text);
  // The conversion fails where the reader fails, or on a table too large to pad.
  if (!rows) fuzzing::require(!content);
  if (rows && !content) fuzzing::require(content.error() == NotionImportError::tooLarge());
  if (!content) return 0;
  for (const Block& block : content->blocks) {
    fuzzing::require(block.kind == BlockKind::table && !block.cells.empty() && block.cells.size() <= 51);
    const std::size_t width = block.cells.front().size();
    for (const auto& row : block.cells) {
      fuzzing::require(row.size() == width);
      for (const QString& cell : row) fuzzing::require(!cell.contains(u'\n') && !cell.contains(u'\r'));
    }
  }
  return 0;
}
