/*
 * Works out the measurements and wording of media cells from a block's values, without keeping any
 * state. The size, the caption and the file card share the same few tests on a block, and the
 * cells use those tests again when drawing. A change to one of them therefore shifts both the
 * space reserved and what is painted in it.
 */
#include "Velmora/blocks/WritingMediaLayout.h"

#include <QLocale>
#include <QUrl>

#include <algorithm>

namespace velmora {

QString writingMediaTexts::adding(const QString& fileName) {
  return QStringLiteral("Adding ") + fileName + QStringLiteral("…");
}

QString writingMediaTexts::showAllHeadings(int count) {
  return QStringLiteral("Show all ") + QString::number(count) + QStringLiteral(" headings…");
}

QString writingMediaTexts::addPlaceholder(BlockKind kind) {
  return QStringLiteral("Add ") + label(kind).toLower() + QStringLiteral("…");
}

double WritingMediaLayout::width(double available, std::int64_t indent) {
  // Each indent level costs 24 after a margin of 10. A column of 760 at indent 2 leaves 702 and is
  // capped to 680; one of 130 at indent 1 leaves 96 and is raised to 100.
  const double fitted = available - 10.0 - 24.0 * static_cast<double>(indent);
  return std::max(std::min(fitted, 680.0), 100.0);
}

QString WritingMediaLayout::caption(const Block& block) {
  const QString trimmed = block.text.trimmed();
  if (!trimmed.isEmpty()) return trimmed;
  if ((block.kind == BlockKind::pdf || block.kind == BlockKind::video) && block.media) return block.media->name;
  return QString();
}

bool WritingMediaLayout::hasCaptionBand(const Block& block) {
  // An equation's text is its source, and a bookmark's text is already its card title, so neither
  // is repeated under the card.
  return block.kind != BlockKind::equation && block.kind != BlockKind::bookmark && !caption(block).isEmpty();
}

bool WritingMediaLayout::showsPreview(BlockKind kind) {
  return kind == BlockKind::image || kind == BlockKind::video || kind == BlockKind::pdf;
}

bool WritingMediaLayout::showsFileCard(const Block& block) {
  return block.media &&
         (block.kind == BlockKind::file || block.kind == BlockKind::audio || block.kind == BlockKind::bookmark);
}

QSizeF WritingMediaLayout::size(const Block& block, double width, bool compact, int headings,
                                std::optional<double> equationImage) {
  if (block.kind == BlockKind::contents) {
    const int limit = compact ? kCompactHeadingLimit : kHeadingLimit;
    // The show-all line counts as a row of its own: 30 headings at a limit of 24 make 25 rows and
    // a height of 724.
    const int rows = std::min(headings, limit) + (headings > limit ? 1 : 0);
    return {width, std::max(kRowHeight * rows + 24.0, 66.0)};
  }
  // Stays as it is for blocks that have no media yet and so show a placeholder.
  double height = 76;
  if (showsPreview(block.kind)) {
    // Follows the width between two bounds: 500 gives 280, while 300 would give 168 and is raised
    // to 180.
    if (block.media) height = compact ? 140.0 : std::clamp(0.56 * width, 180.0, 360.0);
  } else if (block.kind == BlockKind::equation) {
    // An image 100 high gives 124; one of 200 is held at 180, and drawing then scales it down.
    height = equationImage ? std::clamp(*equationImage + 24.0, 64.0, 180.0) : 64.0;
  } else if (showsFileCard(block)) {
    height = 64;
  }
  if (hasCaptionBand(block)) height += kCaptionBand;
  return {width, height};
}

QString WritingMediaLayout::cardTitle(const Block& block) {
  if (block.kind == BlockKind::bookmark) {
    const QString text = caption(block);
    if (!text.isEmpty()) return text;
  }
  return block.media ? block.media->name : QString();
}

QString WritingMediaLayout::cardDetail(const Block& block) {
  if (!block.media) return label(block.kind);
  if (block.media->remoteURL) {
    const QUrl url(*block.media->remoteURL);
    // An address without a usable host falls through to the file size or the kind's label.
    if (url.isValid() && !url.host().isEmpty()) return url.host();
  }
  if (!block.media->byteCount) return label(block.kind);
  return QLocale().formattedDataSize(*block.media->byteCount, 0, QLocale::DataSizeSIFormat);
}

QRectF WritingMediaLayout::placeholderMessage(const QRectF& content) {
  return {content.left() + 28, content.center().y() + 4, content.width() - 56, 22};
}

QColor WritingMediaLayout::cardStroke(const QColor& ink) {
  QColor stroke = ink;
  // Sets the alpha outright, so the outline is equally faint whatever alpha the ink has.
  stroke.setAlphaF(float(0.1 * 0.6));
  return stroke;
}

std::optional<QUrl> WritingMediaLayout::usableAddress(const std::optional<QString>& address) {
  if (!address) return std::nullopt;
  // Strict parsing refuses a malformed address instead of repairing it.
  const QUrl url(*address, QUrl::StrictMode);
  if (!url.isValid()) return std::nullopt;
  const QString scheme = url.scheme().toLower();
  if (scheme != u"http" && scheme != u"https") return std::nullopt;
  if (url.host().isEmpty() || !url.userName().isEmpty() || !url.password().isEmpty()) return std::nullopt;
  return url;
}

} // namespace velmora
