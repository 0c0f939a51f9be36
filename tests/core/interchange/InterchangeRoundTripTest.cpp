// Writing blocks out and reading them back gives the same blocks, for
// everything each format can say: readHTML(writeHTML(b)) and
// readMarkdown(writeMarkdown(b)) over a generated corpus.
#include "core/interchange/HtmlReader.h"
#include "core/interchange/HtmlWriter.h"
#include "core/interchange/MarkdownReader.h"
#include "core/interchange/MarkdownWriter.h"
#include "core/interchange/MediaInterchange.h"

#include "ReaderTestSupport.h"
#include "RoundTripCorpus.h"

#include <gtest/gtest.h>

#include <cmath>

namespace velmora {
namespace {

using testing::Dialect;
using testing::RoundTripCorpus;

constexpr int kDocuments = 500;

double rounded(double value) {
  return std::round(value * 1e9) / 1e9;
}

// What a format keeps of a table presentation: the header flags, valid point
// widths, and otherwise the relative widths as fractions.
std::optional<SimpleTableStyle> keptPresentation(const Block& block, Dialect dialect) {
  if (dialect == Dialect::markdown) return std::nullopt;
  const SimpleTableStyle style = block.tablePresentation.value_or(SimpleTableStyle{});
  int columns = 1;
  for (const auto& row : block.cells) columns = std::max(columns, static_cast<int>(row.size()));
  // The flags travel as th cells: a cell is a header when it is in a header
  // row or column, and the reader infers the flags back from the cells.
  const auto isHeader = [&](std::size_t row, std::size_t column) {
    return (row == 0 && style.headerRow) || (column == 0 && style.headerColumn);
  };
  SimpleTableStyle kept;
  kept.headerRow = !block.cells.empty();
  for (std::size_t c = 0; !block.cells.empty() && c < block.cells[0].size(); ++c)
    kept.headerRow = kept.headerRow && isHeader(0, c);
  const std::size_t firstBodyRow = kept.headerRow ? 1 : 0;
  kept.headerColumn = block.cells.size() > firstBodyRow;
  for (std::size_t r = firstBodyRow; r < block.cells.size(); ++r)
    kept.headerColumn = kept.headerColumn && !block.cells[r].empty() && isHeader(r, 0);
  if (std::optional<std::vector<double>> points = style.validPointWidths(columns)) {
    kept.columnPointWidths = points;
  } else if (style.columnWidths) {
    std::vector<double> fractions = style.widths(columns);
    for (double& f : fractions) f = rounded(f);
    kept.columnWidths = fractions;
  }
  return kept;
}

Block comparable(Block block, Dialect dialect) {
  block.id.clear();
  if (block.kind == BlockKind::table) block.tablePresentation = keptPresentation(block, dialect);
  if (block.kind == BlockKind::code) {
    // HTML writes a missing language as "language-"; Markdown writes an empty
    // one as none.
    if (dialect == Dialect::html && !block.codeLanguage()) block.setCodeLanguage(QString());
    if (dialect == Dialect::markdown && block.codeLanguage() && block.codeLanguage()->isEmpty())
      block.setCodeLanguage(std::nullopt);
  }
  if (dialect == Dialect::markdown && block.kind == BlockKind::image && block.media) {
    // A Markdown image is its address; the record is rebuilt from it.
    WritingMedia address;
    address.remoteURL = interchangeURL(*block.media);
    block.media = address;
  }
  return block;
}

void expectSameBlocks(const std::vector<Block>& written, const std::vector<Block>& read, Dialect dialect,
                      const QString& source) {
  ASSERT_EQ(testing::outline(read), testing::outline(written)) << "source:\n" << source.toStdString();
  for (std::size_t i = 0; i < written.size(); ++i) {
    const Block expected = comparable(written[i], dialect);
    const Block actual = comparable(read[i], dialect);
    EXPECT_EQ(actual.marks, expected.marks) << "block " << i << " of\n" << source.toStdString();
    EXPECT_EQ(actual.cells, expected.cells) << "block " << i << " of\n" << source.toStdString();
    EXPECT_EQ(actual.cellMarks, expected.cellMarks) << "block " << i << " of\n" << source.toStdString();
    EXPECT_EQ(actual.tablePresentation, expected.tablePresentation) << "block " << i << " of\n" << source.toStdString();
    EXPECT_EQ(actual.media, expected.media) << "block " << i << " of\n" << source.toStdString();
    EXPECT_EQ(actual.codeLanguage(), expected.codeLanguage()) << "block " << i << " of\n" << source.toStdString();
    EXPECT_EQ(actual, expected) << "block " << i << " of\n" << source.toStdString();
  }
}

TEST(InterchangeRoundTrip, HtmlGivesBackTheBlocks) {
  const InterchangeOptions options{QLocale(QLocale::English, QLocale::UnitedStates)};
  for (int seed = 1; seed <= kDocuments; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const std::vector<Block> blocks = RoundTripCorpus(Dialect::html, seed).document();
    const QString html = writeHTML(blocks, options);
    const std::optional<ClipboardDocument> read = readHTML(html);
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->adaptations.empty()) << html.toStdString();
    expectSameBlocks(blocks, read->blocks, Dialect::html, html);
    if (::testing::Test::HasFailure()) return;
  }
}

TEST(InterchangeRoundTrip, MarkdownGivesBackTheBlocks) {
  const InterchangeOptions options{QLocale(QLocale::English, QLocale::UnitedStates)};
  for (int seed = 1; seed <= kDocuments; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const std::vector<Block> blocks = RoundTripCorpus(Dialect::markdown, seed).document();
    const QString markdown = writeMarkdown(blocks, options);
    const ClipboardDocument read = readMarkdown(markdown);
    EXPECT_TRUE(read.adaptations.empty()) << markdown.toStdString();
    expectSameBlocks(blocks, read.blocks, Dialect::markdown, markdown);
    if (::testing::Test::HasFailure()) return;
  }
}

} // namespace
} // namespace velmora
