#pragma once
// The size rules and texts of the editor's media cells: how wide and high an
// embedded block is on the page, which caption it shows, what its file card
// says and which status line its placeholder shows. Pure values; the cells
// (WritingMediaCells) draw with them.

#include "core/model/Block.h"

#include <QColor>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QUrl>

#include <optional>

namespace velmora {

namespace writingMediaTexts {
inline const QString previewUnavailable = QStringLiteral("Preview unavailable · Open to view");
inline const QString imageUnavailable = QStringLiteral("Image unavailable · Open original");
inline const QString waitingForFile = QStringLiteral("Waiting for file…");
inline const QString noHeadings = QStringLiteral("Add headings to create an outline.");
// "Adding " + the file's name + "…" while a file is copied into the block.
QString adding(const QString& fileName);
// "Show all 30 headings…" under a table of contents' listed headings.
QString showAllHeadings(int count);
// "Add image…": the placeholder of a block without content.
QString addPlaceholder(BlockKind kind);
} // namespace writingMediaTexts

struct WritingMediaLayout {
  // Headings a table of contents lists before its show-all line.
  static constexpr int kHeadingLimit = 24;
  static constexpr int kCompactHeadingLimit = 5;
  static constexpr double kRowHeight = 28;
  static constexpr double kCaptionBand = 30;

  // The width of a cell in a column `available` wide: less the margin and
  // the block's indent, at most 680 and at least 100.
  static double width(double available, std::int64_t indent);

  // The caption under the card: the block's trimmed text; for a PDF or a
  // video without text, its media's name; else empty.
  static QString caption(const Block& block);
  // Whether the caption takes a band of its own under the card.
  static bool hasCaptionBand(const Block& block);

  // The cell's size. `headings` is the number a table of contents lists;
  // `equationImage` the height of an equation's typeset image, when there
  // is one.
  static QSizeF size(const Block& block, double width, bool compact, int headings,
                     std::optional<double> equationImage = std::nullopt);

  // Whether the cell shows a thumbnail from the preview cache.
  static bool showsPreview(BlockKind kind);
  // Whether the cell draws a file card (symbol, name, detail line).
  static bool showsFileCard(const Block& block);
  // The file card's title and detail line.
  static QString cardTitle(const Block& block);
  static QString cardDetail(const Block& block);

  // Where the placeholder's message goes in a card's content rectangle:
  // 22 high, its top 4 below the middle, under the kind's symbol (which
  // ends 5 above the middle), 28 in from each side.
  static QRectF placeholderMessage(const QRectF& content);
  // The card's outline: the separator colour (the ink at 0.1) at 0.6.
  static QColor cardStroke(const QColor& ink);

  // An address the cell and the viewer may use: http or https with a host
  // and no user name or password. Anything else counts as no address.
  static std::optional<QUrl> usableAddress(const std::optional<QString>& address);
};

} // namespace velmora
