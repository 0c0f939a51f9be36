/*
 * Draws the blocks embedded in a text document and tells the text layout how large each one is.
 * The layout asks intrinsicSize for a size and drawObject for the picture; both read the block
 * from the character's format and reach its state through cellFor, which starts a fresh cell when
 * the block has changed. Drawing is also what sets off a thumbnail request, whose answer finds the
 * cell again by block id, updates it and calls changed_. Equations go through the renderer
 * instead, whose signal has the matching characters laid out again.
 */
#include "Velmora/blocks/WritingMediaCells.h"

#include "Velmora/blocks/WritingEquationRenderer.h"
#include "Velmora/blocks/WritingEquations.h"
#include "Velmora/blocks/WritingMediaLayout.h"
#include "Velmora/controls/look/SymbolCatalog.h"
#include "Velmora/editor/document/DocumentFormats.h"
#include "Velmora/editor/document/EditorObjectPainter.h"
#include "Velmora/editor/document/EditorValues.h"
#include "Velmora/editor/document/HeldEditorObject.h"
#include "Velmora/editor/input/EditorKeys.h"

#include "core/model/BlockKind.h"
#include "core/model/ReadableText.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QLoggingCategory>
#include <QPainter>
#include <QPainterPath>
#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

namespace velmora {

namespace {

// With warnings as the default level, the info line written in drawObject appears only when
// logging rules turn it on for this category.
Q_LOGGING_CATEGORY(mediaCellsLog, "velmora.blocks", QtWarningMsg)

QColor withAlpha(QColor color, double alpha) {
  // Scales the alpha the colour already has instead of replacing it: an ink at 0.5 drawn at 0.55
  // ends up near 0.275, so faded text stays faded.
  color.setAlphaF(static_cast<float>(color.alphaF() * alpha));
  return color;
}

// Only the family and the attributes not set here come from the surrounding text. Size, weight,
// italics, underline and strike-out are reset so that formatting on the block's character doesn't
// leak into the cell.
QFont mediaFont(const QFont& base, double points, QFont::Weight weight = QFont::Normal) {
  QFont font = base;
  font.setPointSizeF(points);
  font.setWeight(weight);
  font.setItalic(false);
  font.setUnderline(false);
  font.setStrikeOut(false);
  return font;
}

void drawLine(QPainter& painter, const QRectF& rect, const QString& text, const QFont& font, const QColor& color,
              Qt::TextElideMode elide, Qt::Alignment alignment = Qt::AlignLeft) {
  painter.setFont(font);
  painter.setPen(color);
  // The text is cut with the same font it is drawn in, so it fits the rectangle. The width is held
  // at 0 or more because a narrow frame minus its insets can turn negative.
  const QString shown = QFontMetricsF(font).elidedText(text, elide, std::max(rect.width(), 0.0));
  painter.drawText(rect, int(alignment | Qt::AlignVCenter), shown);
}

int headingIndent(BlockKind kind) {
  if (kind == BlockKind::heading1) return 0;
  if (kind == BlockKind::heading2) return 12;
  // Every kind other than the first two heading levels shares the deepest indent.
  return 24;
}

} // namespace

WritingMediaCells* WritingMediaCells::install(QTextDocument& document, const Clock& clock) {
  // A second install returns the cells already there, and the clock passed with that call is not
  // used.
  if (WritingMediaCells* existing = of(&document)) return existing;
  auto* cells = new WritingMediaCells(document, clock);
  // The painter has to know the cells before the loop below marks anything dirty, so that the new
  // layout can ask them for sizes.
  if (EditorObjectPainter* painter = EditorObjectPainter::of(&document)) painter->setEmbeddedCells(cells);
  // What was laid out before took the plain box's size: those characters
  // are laid out again, nothing else.
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
    for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      if (fragment.charFormat().objectType() != kEditorObjectType) continue;
      if (FormatObject(fragment.charFormat())->kind != EditorObject::Kind::embeddedBlock) continue;
      document.markContentsDirty(fragment.position(), fragment.length());
    }
  return cells;
}

// The cells are found as a direct child of the document, which the constructor makes their parent.
// No separate registry is needed, and the document deletes them with itself.
WritingMediaCells* WritingMediaCells::of(const QTextDocument* document) {
  return document ? document->findChild<WritingMediaCells*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

WritingMediaCells::WritingMediaCells(QTextDocument& document, const Clock& clock) : QObject(&document), clock_(clock) {}

void WritingMediaCells::prepare(WritingPreviewCache* previews, std::optional<WritingAssetStore> assets, bool compact,
                                std::function<void()> changed) {
  previews_ = previews;
  assets_ = std::move(assets);
  compact_ = compact;
  changed_ = std::move(changed);
  // Runs after the fields are stored because prepareCell looks files up in assets_. Unlike
  // prepareAgain, this doesn't call changed_.
  for (Cell& cell : cells_) prepareCell(cell);
}

void WritingMediaCells::prepareAgain() {
  for (Cell& cell : cells_) prepareCell(cell);
  if (changed_) changed_();
}

void WritingMediaCells::setEquations(WritingEquationRenderer* equations, std::function<bool()> dark) {
  // Drops the link to the previous renderer, so a late signal from it can't reach these cells.
  // Before the first call the connection is empty and this does nothing.
  disconnect(equationsRendered_);
  equations_ = equations;
  darkEquations_ = std::move(dark);
  if (equations)
    equationsRendered_ = connect(equations, &WritingEquationRenderer::rendered, this,
                                 [this](const QString& key) { equationRendered(key); });
  // Sizes taken without typeset images are taken again.
  auto* document = qobject_cast<QTextDocument*>(parent());
  if (!document) return;
  for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
    for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      if (fragment.charFormat().objectType() != kEditorObjectType) continue;
      const FormatObject held(fragment.charFormat());
      const EditorObject& object = *held;
      if (object.kind == EditorObject::Kind::embeddedBlock && object.block.kind == BlockKind::equation)
        document->markContentsDirty(fragment.position(), fragment.length());
    }
}

void WritingMediaCells::equationRendered(const QString& key) {
  auto* document = qobject_cast<QTextDocument*>(parent());
  if (!document) return;
  bool shown = false;
  for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
    for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      if (fragment.charFormat().objectType() != kEditorObjectType) continue;
      const FormatObject held(fragment.charFormat());
      const EditorObject& object = *held;
      if (object.kind != EditorObject::Kind::embeddedBlock || object.block.kind != BlockKind::equation) continue;
      const QString& source = object.block.text;
      // The light and dark looks have separate keys, and an image for either concerns this block.
      // Blocks with the same source all match, so the loop goes on after a hit.
      if (key != WritingEquations::cacheKey(source, false) && key != WritingEquations::cacheKey(source, true)) continue;
      // The size comes from the light look's image: this one character is
      // laid out again (and drawn with the look's image or error).
      document->markContentsDirty(fragment.position(), fragment.length());
      shown = true;
    }
  // Called once after the loop, however many equations matched, and not at all when the key
  // belongs to no equation in this document.
  if (shown && changed_) changed_();
}

void WritingMediaCells::prepareCell(Cell& cell) const {
  // No time lies before minus infinity, so the retry check in requestPreview passes at once, even
  // shortly after a failure.
  cell.nextAttempt = Timestamp{-std::numeric_limits<double>::infinity()};
  // Concerns only media with an asset id whose file is not in the store. In other cases the status
  // is left as it was.
  if (assets_ && cell.block.media && cell.block.media->assetID && !assets_->contains(*cell.block.media))
    cell.status = writingMediaTexts::waitingForFile;
}

void WritingMediaCells::setStatus(const QString& blockID, std::optional<QString> status) {
  auto found = cells_.find(blockID);
  if (found == cells_.end()) {
    // Before the block was laid out: its cell takes the line when made.
    Cell cell;
    cell.block.id = blockID;
    cell.status = std::move(status);
    cells_.insert(blockID, std::move(cell));
    return;
  }
  found->status = std::move(status);
}

std::optional<QString> WritingMediaCells::status(const QString& blockID) const {
  const auto found = cells_.find(blockID);
  return found == cells_.end() ? std::nullopt : found->status;
}

const WritingMediaCells::Cell* WritingMediaCells::cell(const QString& blockID) const {
  const auto found = cells_.find(blockID);
  return found == cells_.end() ? nullptr : &*found;
}

// Gives the cell for the block as the text holds it now. A changed block replaces its cell, which
// drops the old status, preview key and retry time. The reference points into cells_, so it must
// not be kept across a later insertion.
WritingMediaCells::Cell& WritingMediaCells::cellFor(const EditorObject& object) {
  auto found = cells_.find(object.block.id);
  if (found != cells_.end() && found->block == object.block) return *found;
  // A status set before the block was laid out stays with its first cell.
  const bool announced = found != cells_.end() && found->block.kind == BlockKind::paragraph &&
                         found->block.text.isEmpty() && !found->block.media;
  Cell fresh;
  fresh.block = object.block;
  if (announced) fresh.status = found->status;
  // Comes after the announced status is copied, so the line about a missing file wins over it.
  prepareCell(fresh);
  return *cells_.insert(object.block.id, std::move(fresh));
}

QImage WritingMediaCells::previewOf(const Cell& cell) const {
  // An empty key means nothing has been requested yet, or that no request could be formed for the
  // media.
  if (!previews_ || cell.previewKey.isEmpty()) return {};
  return previews_->cached(cell.previewKey);
}

void WritingMediaCells::requestPreview(Cell& cell) {
  // Called on every draw, so it must be cheap to refuse: the image is there, an answer is
  // outstanding, or the wait after a failure isn't over. An image that has left the cache after a
  // success is asked for again, since success sets no wait.
  if (!previewOf(cell).isNull() || cell.requesting || clock_.now() < cell.nextAttempt) return;
  // These checks stand before the flag is set. Otherwise a cell that can't ask would stay marked
  // as requesting.
  if (!WritingMediaLayout::showsPreview(cell.block.kind) || !cell.block.media || !assets_ || !previews_) return;
  const std::optional<PreviewRequest> request =
      WritingPreviewCache::requestFor(*cell.block.media, cell.block.kind, *assets_);
  cell.requesting = true;
  cell.previewKey = request ? request->key : QString();
  const QPointer<WritingMediaCells> self(this);
  // The block is copied because the cell may be replaced or removed from under the answer. The
  // copy also serves to tell whether the answer still fits.
  const Block block = cell.block;
  previews_->load(request, [self, block](const QImage& image) {
    if (!self) return;
    const auto found = self->cells_.find(block.id);
    // The block was edited while the request ran. Its new cell has its own request state, which an
    // answer for the old content must not touch.
    if (found == self->cells_.end() || found->block != block) return;
    Cell& answered = *found;
    answered.requesting = false;
    // After a failure, draws within kFailureMemorySeconds don't ask again. A success clears the
    // wait.
    answered.nextAttempt = image.isNull() ? self->clock_.now().adding(WritingPreviewCache::kFailureMemorySeconds)
                                          : Timestamp{-std::numeric_limits<double>::infinity()};
    if (!image.isNull())
      answered.status.reset();
    else if (block.media->assetID && self->assets_ && self->assets_->contains(*block.media))
      answered.status = writingMediaTexts::previewUnavailable;
    else if (block.kind == BlockKind::image && block.media->remoteURL)
      answered.status = writingMediaTexts::imageUnavailable;
    if (self->changed_) self->changed_();
  });
}

QSizeF WritingMediaCells::intrinsicSize(QTextDocument*, int, const QTextFormat& format) {
  const FormatObject held(format);
  const EditorObject& object = *held;
  // Called for its effect: the cell exists from the first layout on, so status() and cell() find
  // it before anything is drawn.
  cellFor(object);
  std::optional<double> equationImage;
  if (equations_ && object.block.kind == BlockKind::equation && !WritingEquations::isBlank(object.block.text)) {
    // Asks for the light look even when the dark one is drawn, so switching looks doesn't change
    // the line height. Without an image the height stays empty and the layout falls back to its
    // fixed equation size.
    const WritingEquationRenderer::Rendering rendering = equations_->render(object.block.text, false);
    if (!rendering.image.isNull()) equationImage = rendering.size().height();
  }
  const double width = std::max(object.maxWidth, 100.0);
  QSizeF size =
      WritingMediaLayout::size(object.block, width, compact_, static_cast<int>(object.outline.size()), equationImage);
  // A narrow table of contents without headings (a canvas card's) grows to
  // its invitation's wrapped lines, so none is cut off.
  if (object.block.kind == BlockKind::contents && object.outline.empty()) {
    const QFontMetricsF metrics(mediaFont(format.toCharFormat().font(), 13));
    const QRectF lines =
        metrics.boundingRect(QRectF(0, 0, width - 24, 1e6), int(Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap),
                             writingMediaTexts::noHeadings);
    size.setHeight(std::max(size.height(), std::ceil(lines.height()) + 40));
  }
  return size;
}

void WritingMediaCells::drawObject(QPainter* painter, const QRectF& frame, QTextDocument*, int,
                                   const QTextFormat& format) {
  const FormatObject held(format);
  const EditorObject& object = *held;
  Cell& cell = cellFor(object);
  requestPreview(cell);
  const Block& block = cell.block;

  const QTextCharFormat characters = format.toCharFormat();
  // Text without a colour of its own has no foreground brush, so the painter's current pen
  // supplies the ink.
  const QColor ink =
      characters.foreground().style() != Qt::NoBrush ? characters.foreground().color() : painter->pen().color();
  const QColor secondary = withAlpha(ink, 0.55);
  const QFont base = characters.font();

  // Each return below has its own restore, and a new early return needs one too, or the pen, font
  // and clip would carry over into the text drawn next.
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  painter->setRenderHint(QPainter::SmoothPixmapTransform);

  if (block.kind == BlockKind::contents) {
    const std::vector<Block>& headings = object.outline;
    if (headings.empty()) {
      painter->setFont(mediaFont(base, 13));
      painter->setPen(secondary);
      painter->drawText(frame.adjusted(12, 20, -12, -20), int(Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap),
                        writingMediaTexts::noHeadings);
    } else {
      const int limit = compact_ ? WritingMediaLayout::kCompactHeadingLimit : WritingMediaLayout::kHeadingLimit;
      const int shown = std::min(static_cast<int>(headings.size()), limit);
      for (int i = 0; i < shown; ++i) {
        const double indent = headingIndent(headings[std::size_t(i)].kind);
        // Rows are 28 apart starting 12 down, which has to agree with the row height and the 24 of
        // padding in WritingMediaLayout::size.
        drawLine(*painter,
                 QRectF(frame.left() + 12 + indent, frame.top() + 12 + 28.0 * i, frame.width() - 24 - indent, 22),
                 plainText(headings[std::size_t(i)]), mediaFont(base, 13), secondary, Qt::ElideRight);
      }
      // Takes the row just after the last listed heading. With 30 headings and a limit of 24 it
      // starts 12 + 28 × 24 = 684 down, inside a cell 724 high.
      if (static_cast<int>(headings.size()) > limit)
        drawLine(*painter, QRectF(frame.left() + 12, frame.top() + 12 + 28.0 * limit, frame.width() - 24, 22),
                 writingMediaTexts::showAllHeadings(static_cast<int>(headings.size())),
                 mediaFont(base, 12, QFont::Medium), secondary, Qt::ElideRight);
    }
    painter->restore();
    return;
  }

  // The layout added this band to the height under the same condition. Taking it off here gives
  // back the card's own area.
  const double band = WritingMediaLayout::hasCaptionBand(block) ? WritingMediaLayout::kCaptionBand : 0;
  const QRectF content(frame.left(), frame.top(), frame.width(), frame.height() - band);
  const QRectF card = content.adjusted(0.5, 0.5, -0.5, -0.5);
  // An equation with any text goes without a card behind it; an empty one is drawn as a
  // placeholder card like other blocks.
  const bool formula = block.kind == BlockKind::equation && !block.text.isEmpty();
  if (!formula) {
    painter->setBrush(withAlpha(ink, 0.035));
    painter->setPen(QPen(WritingMediaLayout::cardStroke(ink), 0.5));
    painter->drawRoundedRect(card, 8, 8);
  }
  const QString caption = WritingMediaLayout::caption(block);

  if (WritingMediaLayout::showsFileCard(block)) {
    paintSymbol(*painter, symbol(block.kind), QRectF(content.left() + 14, content.center().y() - 10, 20, 20),
                secondary);
    // The 88 are 46 on the left, for the symbol and its gaps, and 42 on the right. The floor of 10
    // keeps the rectangle valid in a very narrow cell.
    const double width = std::max(content.width() - 88, 10.0);
    drawLine(*painter, QRectF(content.left() + 46, content.top() + 13, width, 21), WritingMediaLayout::cardTitle(block),
             mediaFont(base, 13, QFont::Medium), ink, Qt::ElideMiddle);
    drawLine(*painter, QRectF(content.left() + 46, content.top() + 35, width, 18),
             WritingMediaLayout::cardDetail(block), mediaFont(base, 11), secondary, Qt::ElideMiddle);
    if (band > 0)
      drawLine(*painter, QRectF(frame.left() + 8, content.bottom() + 7, frame.width() - 16, 20), caption,
               mediaFont(base, 12), secondary, Qt::ElideMiddle);
    painter->restore();
    return;
  }

  QImage image;
  bool typesetting = false;
  if (formula && equations_ && !WritingEquations::isBlank(block.text)) {
    const WritingEquationRenderer::Rendering rendering =
        equations_->render(block.text, darkEquations_ && darkEquations_());
    typesetting = rendering.pending;
    image = rendering.image;
    // While typesetting is pending the last status stays. A finished rendering replaces it, so a
    // corrected formula loses its old error and a broken one shows the error as its message below.
    if (!rendering.pending) cell.status = rendering.error;
    const QString shown = !image.isNull() ? QStringLiteral("typeset, %1 by %2 points")
                                                .arg(qRound(rendering.size().width()))
                                                .arg(qRound(rendering.size().height()))
                          : rendering.error ? QStringLiteral("the error: ") + *rendering.error
                                            : QString();
    // Draws are frequent, so the line is logged only when what the equation shows has changed.
    if (!shown.isEmpty() && shown != cell.equationShown) {
      cell.equationShown = shown;
      qCInfo(mediaCellsLog, "equation of %s shows %s", qUtf8Printable(block.id), qUtf8Printable(shown));
    }
  } else if (!formula) {
    image = previewOf(cell);
  }
  if (!image.isNull()) {
    QPainterPath clip;
    clip.addRoundedRect(card, 8, 8);
    painter->setClipPath(clip);
    // Sizes in points; a formula is never enlarged, other images may be.
    const QSizeF points = image.deviceIndependentSize();
    // Fits the whole image with 8 free on each side. An image of 1200 by 400 in content of 600 by
    // 336 gets the smaller of 584/1200 and 320/400, about 0.487, and is drawn 584 wide. The floors
    // of 1 avoid dividing by zero.
    double scale = std::min((content.width() - 16) / std::max(points.width(), 1.0),
                            (content.height() - 16) / std::max(points.height(), 1.0));
    // A formula 300 by 40 in a cell 64 high could grow by 1.2 but stays at its own size. One
    // taller than its cell allows is still shrunk.
    if (formula) scale = std::min(scale, 1.0);
    const QSizeF drawn(points.width() * scale, points.height() * scale);
    painter->drawImage(
        QRectF(QPointF(content.center().x() - drawn.width() / 2, content.center().y() - drawn.height() / 2), drawn),
        image);
    // The caption lies below the card, so the card's clip would hide it.
    painter->setClipping(false);
  } else {
    QString message;
    QFont font = mediaFont(base, 13, QFont::Medium);
    // The order decides what is shown: a status hides the formula source, the media name and the
    // invitation to add something.
    if (cell.status)
      message = *cell.status;
    else if (formula && WritingEquations::isBlank(block.text))
      message = writingMediaTexts::addPlaceholder(block.kind);
    else if (formula) {
      // The source stands in until the typeset formula arrives (or for good
      // where nothing typesets).
      message = block.text.simplified();
      font.setFamily(QStringLiteral("monospace"));
      if (typesetting) font.setItalic(true);
    } else if (block.media)
      message = block.media->name;
    else
      message = writingMediaTexts::addPlaceholder(block.kind);
    drawLine(*painter, WritingMediaLayout::placeholderMessage(content), message, font, secondary, Qt::ElideMiddle,
             Qt::AlignHCenter);
    paintSymbol(*painter, symbol(block.kind), QRectF(content.center().x() - 10, content.center().y() - 25, 20, 20),
                secondary);
  }
  if (band > 0)
    drawLine(*painter, QRectF(frame.left() + 8, content.bottom() + 7, frame.width() - 16, 20), caption,
             mediaFont(base, 12), secondary, Qt::ElideRight, Qt::AlignHCenter);
  painter->restore();
}

} // namespace velmora
