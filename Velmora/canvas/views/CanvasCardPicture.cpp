#include "Velmora/canvas/views/CanvasCardPicture.h"

#include "Velmora/blocks/WritingMediaCells.h"
#include "Velmora/canvas/CanvasPreviewBlocks.h"
#include "Velmora/controls/look/ControlSurface.h"
#include "Velmora/editor/chips/EditorLinks.h"
#include "Velmora/editor/chips/LinkChipRefresh.h"
#include "Velmora/editor/document/BlockTypography.h"
#include "Velmora/editor/document/DocumentEditorText.h"
#include "Velmora/editor/document/EditorObjectPainter.h"

#include "core/foundation/NextTurn.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <span>

namespace velmora {

namespace {

constexpr double kContentWidth = CanvasCardPicture::kWidth - 2 * CanvasCardPicture::kPadding;
constexpr double kSpacing = 16;
constexpr double kFooterHeight = 28;
constexpr double kActionRowHeight = 52;
constexpr double kCornerRadius = 18;
const QString kPlaceholder = QStringLiteral("Write a thought…");
const QColor kShadowInk(0, 0, 0, static_cast<int>(255 * 0.065 / 3));

QFont cardFont(double pixels, QFont::Weight weight = QFont::Normal) {
  QFont font;
  font.setPixelSize(static_cast<int>(pixels));
  font.setWeight(weight);
  return font;
}

QFont titleFont() {
  return cardFont(17, QFont::Medium);
}
QFont footerFont() {
  return cardFont(11);
}
QFont openFont() {
  return cardFont(11, QFont::Medium);
}
QFont whyFont() {
  return cardFont(12, QFont::Medium);
}
QFont overviewFont() {
  return cardFont(14);
}
constexpr int kOverviewLines = 6;
constexpr double kOverviewLineSpacing = 4;

QColor withAlpha(QColor color, double alpha) {
  color.setAlphaF(static_cast<float>(alpha));
  return color;
}

// The desktop's keyboard-focus blue.
QColor keyboardFocusColor() {
  return QColor(0, 103, 244);
}

QColor secondaryInk(Appearance appearance) {
  return withAlpha(primaryLabelColor(appearance), 0.55);
}

// A zoom out by the factor of a zoom in comes back to its zoom but for the
// last bits of a double: the pictures drawn there serve it.
bool sameScale(double a, double b) {
  return std::abs(a - b) <= 1e-9 * std::max(a, b);
}

} // namespace

QString CanvasCardPicture::buttonTitle(CardButton button, const CanvasCardFace& face) {
  switch (button) {
  case CardButton::open: return QStringLiteral("Open thought");
  case CardButton::why: return QStringLiteral("Why suggested");
  case CardButton::add: return QStringLiteral("Add to workspace");
  case CardButton::dismiss:
    return face.suggested ? QStringLiteral("Dismiss suggestion") : QStringLiteral("Dismiss preview");
  case CardButton::retry: return QStringLiteral("Retry overview");
  }
  return {};
}

namespace {

// The overview's lines, wrapped to the card and cut after six.
QStringList overviewLines(const QString& overview) {
  const QFontMetricsF metrics(overviewFont());
  QStringList lines;
  QString rest = overview;
  while (!rest.isEmpty() && lines.size() < kOverviewLines) {
    qsizetype fits = rest.size();
    while (fits > 1 && metrics.horizontalAdvance(rest.left(fits)) > kContentWidth) {
      const qsizetype space = rest.lastIndexOf(QLatin1Char(' '), fits - 1);
      fits = space > 0 ? space : fits - 1;
    }
    QString line = rest.left(fits);
    rest = rest.mid(fits).trimmed();
    if (lines.size() == kOverviewLines - 1 && !rest.isEmpty())
      line = metrics.elidedText(line + QLatin1Char(' ') + rest, Qt::ElideRight, kContentWidth);
    lines << line.trimmed();
  }
  return lines;
}

// Empty writing still takes a line, for its marker or placeholder.
std::vector<Block> measurableBlocks(const std::vector<Block>& blocks) {
  std::vector<Block> copy = blocks;
  for (Block& block : copy)
    if (block.text.isEmpty() && block.kind != BlockKind::table && !isEmbedded(block.kind))
      block.text = QString(QChar(0x200B));
  return copy;
}

// Nothing in a preview is a link: an address reads as plain text, keeping
// only an underline the writer gave it.
void stripLinks(AttributedText& text) {
  std::vector<TextRange> links;
  text.forEachRun({0, text.length()}, [&](const EditorAttributes& attributes, TextRange run) {
    if (attributes.contains(EditorKey::link)) links.push_back(run);
    return true;
  });
  for (const TextRange& link : links) {
    for (EditorKey key : {EditorKey::link, EditorKey::automaticLink, EditorKey::toolTip, EditorKey::underlineStyle,
                          EditorKey::underlineColor})
      text.removeAttribute(link, key);
    std::vector<TextRange> underlined;
    text.forEachRun(link, [&](const EditorAttributes& attributes, TextRange run) {
      if (const QVariant* own = attributes.find(EditorKey::inlineUnderline); own && own->toBool())
        underlined.push_back(run);
      return true;
    });
    for (const TextRange& run : underlined) text.addAttribute(run, EditorKey::underlineStyle, 1);
  }
}

// Visits the laid-out lines in the document's order with where each ends,
// in card points, until `visit` returns false.
template <class Visit>
void forEachLineEnd(const QTextDocument& document, double scale, Visit&& visit) {
  QAbstractTextDocumentLayout* layout = document.documentLayout();
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    const QTextLayout* lines = block.layout();
    if (!lines) continue;
    const double top = layout->blockBoundingRect(block).top() - lines->boundingRect().top();
    for (int i = 0; i < lines->lineCount(); ++i)
      if (!visit((top + lines->lineAt(i).rect().bottom()) * scale)) return;
  }
}

// The bottom of the last line that ends within `limit` (card points), in
// the document's order of lines; 0 when the first one does not fit.
double lastWholeLineBottom(const QTextDocument& document, double scale, double limit) {
  double bottom = 0;
  forEachLineEnd(document, scale, [&](double end) {
    if (end > limit) return false;
    bottom = std::max(bottom, end);
    return true;
  });
  return bottom;
}

// Whether a laid-out line ends below `limit` (card points). Writing after
// it starts lower still, so it cannot change what the preview shows.
bool reachesBelow(const QTextDocument& document, double scale, double limit) {
  bool below = false;
  forEachLineEnd(document, scale, [&](double end) {
    below = end > limit;
    return !below;
  });
  return below;
}

// How many of `blocks` likely fill a preview `limit` points tall at
// `scale`: a guess from the body text's lines (about 40 characters of
// 23 points at the card's width) and the space between blocks, a little on
// the generous side, checked once they are laid out. Laying out writing
// that cannot show costs more than the rare second try of a guess too short.
std::size_t likelyFilling(const std::vector<Block>& blocks, double scale, double limit) {
  constexpr double kLineHeight = 23;
  constexpr double kCharactersPerLine = 42;
  constexpr double kBlockSpacing = 15;
  double guessed = 0;
  std::size_t count = 0;
  while (count < blocks.size() && guessed * scale <= limit) {
    const Block& block = blocks[count++];
    const double lines = block.kind == BlockKind::table
                             ? static_cast<double>(block.cells.size())
                             : std::ceil(static_cast<double>(block.text.size()) / kCharactersPerLine);
    guessed += std::max(lines, 1.0) * kLineHeight + kBlockSpacing;
  }
  return count;
}

void paintButtonSurface(QPainter& painter, const QRectF& rect, const CanvasCardLook& look, CardButton button) {
  const bool pressed = look.pressedButton == button;
  const bool hovered = look.hoveredButton == button;
  if (!pressed && !hovered) return;
  painter.setPen(Qt::NoPen);
  painter.setBrush(withAlpha(primaryLabelColor(look.appearance), pressed ? 0.14 : 0.07));
  painter.drawRoundedRect(rect, 10, 10);
}

} // namespace

CanvasCardPicture::CanvasCardPicture(CanvasCardFace face, Appearance appearance)
    : face_(std::move(face)), appearance_(appearance) {}

CanvasCardPicture::~CanvasCardPicture() = default;

void CanvasCardPicture::layOut() const {
  if (laidOut_) return;
  laidOut_ = true;
  titleHeight_ = 0;
  // A passage shows alone, without the title; an overview stands for the
  // whole writing.
  shownTitle_ = face_.passage ? std::nullopt : face_.title;
  shownPreview_ = face_.passage ? CanvasPreviewContent{{*face_.passage}, false} : face_.preview;
  // What the preview draws, capped, and how it reads.
  CanvasPreviewBlocks drawn = CanvasPreviewBlocks::of(std::move(shownPreview_.blocks), shownPreview_.hasMore);
  shownPreview_ = {std::move(drawn.blocks), drawn.omitted};
  previewLabel_ = canvasPreviewLabel(shownPreview_.blocks);
  if (face_.overview && !face_.passage) overviewLines_ = overviewLines(*face_.overview);
  if (shownTitle_) {
    const QFontMetricsF metrics(titleFont());
    const double full = metrics.boundingRect(QRectF(0, 0, kContentWidth, 1e6), Qt::TextWordWrap, *shownTitle_).height();
    titleHeight_ = std::min(full, 2 * metrics.lineSpacing());
  }
  if (!overviewLines_.isEmpty()) {
    const QFontMetricsF metrics(overviewFont());
    previewHeight_ = overviewLines_.size() * (metrics.height() + kOverviewLineSpacing) - kOverviewLineSpacing;
  } else if (shownPreview_.blocks.empty()) {
    previewHeight_ = 20;
  } else {
    layOutWriting(wholeWriting_ ? shownPreview_.blocks.size()
                                : likelyFilling(shownPreview_.blocks, kPreviewScale, kPreviewLimit));
  }
  measureCard();
}

void CanvasCardPicture::layOutWriting(std::size_t count) const {
  const std::vector<Block> measurable = measurableBlocks(shownPreview_.blocks);
  const double width = kContentWidth / kPreviewScale;
  for (;;) {
    text_.reset();
    document_ = std::make_unique<QTextDocument>();
    document_->setDocumentMargin(0);
    // No page size until the content and its chips are in, so the writing
    // is laid out once, at the card's width.
    document_->setPageSize(QSizeF(0, 0));
    text_ = std::make_unique<DocumentEditorText>(document_.get(),
                                                 EditorAppearance{appearance_ == Appearance::dark, false, false});
    // Before the content, so the embedded blocks take their sizes once.
    installMedia();
    TypographyContext context;
    context.width = width;
    context.appearance.dark = appearance_ == Appearance::dark;
    // A contents block lists the headings of all the writing shown.
    context.outlineBlocks = std::span<const Block>(measurable);
    AttributedText rendered = BlockTypography::render(std::span<const Block>(measurable).first(count), context);
    stripLinks(rendered);
    text_->setContent(rendered);
    // Link chips into the library show their thoughts' titles from the start.
    LinkChipRefresh chips(
        document_.get(), nullptr, [width] { return width; },
        [titles = face_.linkTitles](const QString& url) -> std::optional<QString> {
          const auto title = titles.constFind(url);
          if (title == titles.constEnd()) return std::nullopt;
          return *title;
        },
        {});
    chips.refresh();
    // Each line keeps its shaped glyphs, so drawing the card again at another
    // zoom does not shape its writing again.
    for (QTextBlock block = document_->begin(); block.isValid(); block = block.next())
      block.layout()->setCacheEnabled(true);
    document_->setTextWidth(width);
    // Only the blocks that can show are laid out: the first ones, until a
    // line ends below the preview.
    laidOutBlocks_ = count;
    if (count >= measurable.size() || reachesBelow(*document_, kPreviewScale, kPreviewLimit)) break;
    count = std::min(measurable.size(), count * 2);
  }
  measurePreview();
}

QStringList CanvasCardPicture::chipLabels() const {
  layOut();
  QStringList labels;
  const EditorObjectPainter* painter = document_ ? EditorObjectPainter::of(document_.get()) : nullptr;
  if (!painter) return labels;
  for (qsizetype at = 0; at < text_->length(); ++at)
    if (const std::optional<LinkMention> chip = EditorLinks::mention(*text_, at))
      labels.push_back(painter->linkCell(*chip, false).label);
  return labels;
}

void CanvasCardPicture::measurePreview() const {
  // The document lays itself out only as far as it is asked about: writing
  // below the first line that ends beyond the preview is never laid out.
  const bool below = reachesBelow(*document_, kPreviewScale, kPreviewLimit);
  // Embedded blocks that took other sizes may have drawn up writing that
  // was left out: the card is laid out again, whole, when next measured.
  if (laidOutBlocks_ < shownPreview_.blocks.size() && !below) {
    wholeWriting_ = true;
    laidOut_ = false;
  }
  // With no line below the preview the whole document is laid out already.
  const double full = below ? kPreviewLimit + 1 : std::ceil(document_->size().height() * kPreviewScale);
  previewHeight_ = std::clamp(full, 20.0, kPreviewLimit);
  // Taller than the card allows: the preview ends after its last whole line.
  if (full > kPreviewLimit)
    if (const double bottom = lastWholeLineBottom(*document_, kPreviewScale, kPreviewLimit); bottom > 0)
      previewHeight_ = std::ceil(bottom);
  marks_ = canvasPreviewMarks(*text_, shownPreview_.blocks, kPreviewScale, kContentWidth, previewHeight_);
}

void CanvasCardPicture::measureCard() const {
  double height =
      kPadding + (shownTitle_ ? titleHeight_ + kSpacing : 0) + previewHeight_ + kSpacing + kFooterHeight + kPadding;
  if (!face_.kept) height += kActionRowHeight;
  size_ = QSizeF(kWidth, std::ceil(height));
}

void CanvasCardPicture::setMedia(std::shared_ptr<const CanvasCardMedia> media) {
  if (media == media_) return;
  // A card taken over by another canvas keeps what it drew with.
  const bool same = media && media_ && media->sameSources(*media_);
  media_ = std::move(media);
  if (!document_ || same) return;
  const QSizeF before = size_;
  installMedia();
  measurePreview();
  measureCard();
  if (size_ != before || !laidOut_ || WritingMediaCells::of(document_.get())) dropPicture();
}

void CanvasCardPicture::installMedia() const {
  const bool embedded = std::ranges::any_of(shownPreview_.blocks, [](const Block& b) { return isEmbedded(b.kind); });
  if (!media_ || !media_->drawsMedia() || !embedded) return;
  WritingMediaCells* cells = WritingMediaCells::install(*document_, *media_->clock);
  // The callback may come while the card is being drawn (a thumbnail known
  // at once): the card is measured and drawn again after that drawing.
  cells->prepare(media_->previews, media_->assets, true, [this] { mediaChanged(); });
  const bool dark = appearance_ == Appearance::dark;
  cells->setEquations(media_->equations, [dark] { return dark; });
}

void CanvasCardPicture::prepareMediaAgain() {
  if (WritingMediaCells* cells = mediaCells()) cells->prepareAgain();
}

WritingMediaCells* CanvasCardPicture::mediaCells() const {
  return WritingMediaCells::of(document_.get());
}

void CanvasCardPicture::mediaChanged() const {
  WritingMediaCells* cells = mediaCells();
  if (mediaChangeQueued_ || !cells) return;
  mediaChangeQueued_ = true;
  // The cells live with the document, so the call goes with the card.
  onNextTurn(cells, [this] {
    mediaChangeQueued_ = false;
    const QSizeF before = size_;
    measurePreview();
    measureCard();
    dropPicture();
    // A card to lay out again may take another size.
    if (media_ && media_->changed) media_->changed(*this, size_ != before || !laidOut_);
  });
}

QSizeF CanvasCardPicture::size() const {
  layOut();
  return size_;
}

std::optional<QRectF> CanvasCardPicture::buttonRect(CardButton button) const {
  layOut();
  const double rowTop = size_.height() - kActionRowHeight;
  switch (button) {
  case CardButton::open: {
    const double width = std::ceil(QFontMetricsF(openFont()).horizontalAdvance(buttonTitle(button, face_))) + 14;
    const double top = size_.height() - (face_.kept ? 0 : kActionRowHeight) - kPadding - kFooterHeight;
    return QRectF(kWidth - kPadding - width, top, width, kFooterHeight);
  }
  case CardButton::why: {
    if (face_.kept || !face_.suggested) return std::nullopt;
    const double width = std::ceil(QFontMetricsF(whyFont()).horizontalAdvance(buttonTitle(button, face_))) + 14;
    return QRectF(17, rowTop + 10, width, 32);
  }
  case CardButton::add:
    if (face_.kept) return std::nullopt;
    return QRectF(kWidth - 17 - 32 - 2 - 32, rowTop + 10, 32, 32);
  case CardButton::dismiss:
    if (face_.kept) return std::nullopt;
    return QRectF(kWidth - 17 - 32, rowTop + 10, 32, 32);
  case CardButton::retry: {
    if (!face_.failure || !face_.status.isEmpty()) return std::nullopt;
    const QRectF open = *buttonRect(CardButton::open);
    const double width = std::ceil(QFontMetricsF(footerFont()).horizontalAdvance(buttonTitle(button, face_))) + 14;
    return QRectF(kPadding - 7, open.top(), width, kFooterHeight);
  }
  }
  return std::nullopt;
}

std::vector<CanvasCardText> CanvasCardPicture::texts() const {
  layOut();
  std::vector<CanvasCardText> shown;
  const double bodyTop = kPadding + (shownTitle_ ? titleHeight_ + kSpacing : 0);
  const QRectF body(kPadding, bodyTop, kContentWidth, previewHeight_);
  if (!overviewLines_.isEmpty())
    shown.push_back({CanvasCardText::Kind::overview, QStringLiteral("Generated overview. ") + *face_.overview,
                     QStringLiteral("Generated from the original writing. Open the thought to read the source."),
                     body});
  else
    shown.push_back({CanvasCardText::Kind::preview, previewLabel_,
                     QStringLiteral("Click to select · Double-click to open thought · Drag to move"), body});
  const QRectF open = *buttonRect(CardButton::open);
  if (!face_.status.isEmpty())
    shown.push_back({CanvasCardText::Kind::status, face_.status, face_.statusHelp,
                     QRectF(kPadding, open.top(), open.left() - 4 - kPadding, open.height())});
  if (!face_.kept && !face_.suggested) {
    const QString notAdded = QStringLiteral("Not added");
    const double width = std::ceil(QFontMetricsF(footerFont()).horizontalAdvance(notAdded));
    shown.push_back({CanvasCardText::Kind::notAdded, notAdded,
                     QStringLiteral("Not yet in this workspace. Your original writing is saved in your library."),
                     QRectF(17, size_.height() - kActionRowHeight, width, kActionRowHeight)});
  }
  return shown;
}

std::vector<CardButton> CanvasCardPicture::buttons() const {
  std::vector<CardButton> shown;
  for (CardButton button : {CardButton::open, CardButton::why, CardButton::add, CardButton::dismiss, CardButton::retry})
    if (buttonRect(button)) shown.push_back(button);
  return shown;
}

QString CanvasCardPicture::buttonHelp(CardButton button, const CanvasCardFace& face) {
  switch (button) {
  case CardButton::open:
    return face.ref.isThought() && !face.passage ? QStringLiteral("Open the full thought")
                                                 : QStringLiteral("Open the source thought at this passage");
  case CardButton::retry: return QStringLiteral("Showing your original writing. ") + face.failure.value_or(QString());
  case CardButton::why:
    return QStringLiteral("See why this writing may be useful here, with a passage from the original");
  case CardButton::add: return QStringLiteral("Add to workspace");
  case CardButton::dismiss:
    return face.suggested ? QStringLiteral("Dismiss suggestion. Keep the writing in your library.")
                          : QStringLiteral("Dismiss preview. Keep the writing in your library.");
  }
  return {};
}

namespace {

// A soft shadow 5 points down, then the paper.
void paintShadowAndPaper(QPainter& painter, const QRectF& card, Appearance appearance) {
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(kShadowInk);
  for (int ring = 3; ring >= 1; --ring) {
    painter.drawRoundedRect(card.translated(0, 5).adjusted(-ring * 2, -ring * 2 + 2, ring * 2, ring * 2),
                            kCornerRadius + ring * 2, kCornerRadius + ring * 2);
  }
  QPainterPath shape;
  shape.addRoundedRect(card, kCornerRadius, kCornerRadius);
  painter.fillPath(shape, paletteColor(PaletteColor::paper, appearance));
}

double borderOpacityAtRest(const CanvasCardLook& look, bool hovered) {
  if (look.selected || look.connectionEnd) {
    if (!look.windowActive) return look.increasedContrast ? 0.55 : 0.2;
    return look.increasedContrast ? 0.75 : 0.34;
  }
  if (hovered && look.windowActive) return look.increasedContrast ? 0.55 : 0.15;
  return look.increasedContrast ? 0.4 : 0.055;
}

CanvasCardLook restingLook(Appearance appearance, bool increasedContrast) {
  CanvasCardLook rest;
  rest.appearance = appearance;
  rest.increasedContrast = increasedContrast;
  return rest;
}

void paintBorder(QPainter& painter, const QRectF& card, const CanvasCardLook& look) {
  const double lineWidth = look.selected || look.connectionEnd ? 1.5 : 1;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(
      QPen(withAlpha(primaryLabelColor(look.appearance), CanvasCardPicture::borderOpacity(look)), lineWidth));
  painter.setBrush(Qt::NoBrush);
  const double inset = lineWidth / 2;
  painter.drawRoundedRect(card.adjusted(inset, inset, -inset, -inset), kCornerRadius - inset, kCornerRadius - inset);
  painter.restore();
}

} // namespace

double CanvasCardPicture::borderOpacity(const CanvasCardLook& look) {
  const double to = borderOpacityAtRest(look, look.hovered);
  if (look.hoverBlend >= 1) return to;
  const double from = borderOpacityAtRest(look, !look.hovered);
  return from + (to - from) * std::clamp(look.hoverBlend, 0.0, 1.0);
}

void CanvasCardPicture::paint(QPainter& painter, const CanvasCardLook& look) const {
  paintBody(painter, look.appearance, look.readOnly);
  paintOverlay(painter, look);
}

bool CanvasCardPicture::atRest(const CanvasCardLook& look) {
  return !look.selected && !look.connectionEnd && !look.hovered && look.hoverBlend >= 1 && !look.focusRing &&
         !look.hoveredButton && !look.pressedButton && !look.focusedButton;
}

bool CanvasCardPicture::hasPictureFor(double scale, bool readOnly, bool restingBorder) const {
  return std::ranges::any_of(pictures_, [&](const Picture& p) {
    return p.readOnly == readOnly && p.border == restingBorder && sameScale(p.scale, scale);
  });
}

std::optional<CanvasCardPicture::KeptPicture> CanvasCardPicture::nearestPicture(double scale, bool readOnly,
                                                                                bool restingBorder) const {
  const Picture* nearest = nullptr;
  // Larger pictures rank before smaller ones, then by how near they are.
  const auto rank = [scale](const Picture& p) {
    return std::pair(sameScale(p.scale, scale) ? 0 : p.scale > scale ? 1 : 2, std::abs(std::log(p.scale / scale)));
  };
  for (const Picture& p : pictures_)
    if (p.readOnly == readOnly && p.border == restingBorder && (!nearest || rank(p) < rank(*nearest))) nearest = &p;
  if (!nearest) return std::nullopt;
  return KeptPicture{&nearest->pixels, nearest->scale};
}

const QPixmap& CanvasCardPicture::picture(double scale, double ratio, bool readOnly, CanvasCardBackdrops& backdrops,
                                          bool restingBorder) const {
  const auto kept = std::ranges::find_if(pictures_, [&](const Picture& p) {
    return p.readOnly == readOnly && p.border == restingBorder && sameScale(p.scale, scale);
  });
  if (kept != pictures_.end()) {
    std::rotate(kept, kept + 1, pictures_.end());
    return pictures_.back().pixels;
  }
  layOut();
  // A kept card's writing stays clear of its border, which its backdrop
  // may hold; a card not kept fills its action row over the border.
  const bool borderUnder = restingBorder && face_.kept;
  QPixmap drawn = backdrops.backdrop(size_, scale, {appearance_, borderUnder, increasedContrast_});
  {
    QPainter painter(&drawn);
    painter.scale(scale, scale);
    painter.translate(kShadowMargin, kShadowMargin);
    paintWriting(painter, appearance_, readOnly);
    if (restingBorder && !borderUnder) paintOverlay(painter, restingLook(appearance_, increasedContrast_));
  }
  drawn.setDevicePixelRatio(ratio);
  if (pictures_.size() >= kPictureScales) pictures_.erase(pictures_.begin());
  pictures_.push_back({std::move(drawn), scale, readOnly, restingBorder});
  return pictures_.back().pixels;
}

const QPixmap* CanvasCardPicture::blank(double scale, CanvasCardBackdrops& backdrops, bool restingBorder,
                                        bool make) const {
  layOut();
  const CanvasCardBackdrops::Kind kind{appearance_, restingBorder && face_.kept, increasedContrast_};
  return make ? &backdrops.backdrop(size_, scale, kind) : backdrops.kept(size_, scale, kind);
}

void CanvasCardPicture::paintBlank(QPainter& painter) const {
  layOut();
  painter.save();
  paintShadowAndPaper(painter, QRectF(QPointF(), size_), appearance_);
  painter.restore();
}

const QPixmap* CanvasCardBackdrops::kept(QSizeF size, double scale, Kind kind) const {
  const auto at = std::ranges::find_if(scales_, [scale](const AtScale& s) { return sameScale(s.scale, scale); });
  if (at == scales_.end()) return nullptr;
  const auto drawn = at->drawn.find({size.height(), kind});
  return drawn == at->drawn.end() ? nullptr : &drawn->second;
}

namespace {

qint64 bytesOf(const QPixmap& pixels) {
  return static_cast<qint64>(pixels.width()) * pixels.height() * 4;
}

} // namespace

qint64 CanvasCardPicture::pictureBytes() const {
  qint64 bytes = 0;
  for (const Picture& p : pictures_) bytes += bytesOf(p.pixels);
  return bytes;
}

qint64 CanvasCardPicture::otherPictureBytes(double scale) const {
  qint64 bytes = 0;
  for (const Picture& p : pictures_)
    if (!sameScale(p.scale, scale)) bytes += bytesOf(p.pixels);
  return bytes;
}

void CanvasCardPicture::dropOtherPictures(double scale) const {
  std::erase_if(pictures_, [scale](const Picture& p) { return !sameScale(p.scale, scale); });
}

const QPixmap& CanvasCardBackdrops::backdrop(QSizeF size, double scale, Kind kind) {
  auto at = std::ranges::find_if(scales_, [scale](const AtScale& s) { return sameScale(s.scale, scale); });
  if (at == scales_.end()) {
    scales_.insert(scales_.begin(), AtScale{scale, {}});
    // Earlier scales are kept while they are few and small.
    qint64 earlier = 0;
    for (auto kept = scales_.begin() + 1; kept != scales_.end(); ++kept) {
      for (const auto& [key, pixels] : kept->drawn) earlier += bytesOf(pixels);
      if (earlier > kEarlierScalesBytes || kept - scales_.begin() >= static_cast<std::ptrdiff_t>(kScales)) {
        scales_.erase(kept, scales_.end());
        break;
      }
    }
  } else {
    std::rotate(scales_.begin(), at, at + 1);
  }
  QPixmap& drawn = scales_.front().drawn[{size.height(), kind}];
  if (!drawn.isNull()) return drawn;
  const QSizeF outer = size + QSizeF(2 * CanvasCardPicture::kShadowMargin, 2 * CanvasCardPicture::kShadowMargin);
  drawn = QPixmap(
      QSize(static_cast<int>(std::ceil(outer.width() * scale)), static_cast<int>(std::ceil(outer.height() * scale))));
  drawn.fill(Qt::transparent);
  QPainter painter(&drawn);
  painter.scale(scale, scale);
  painter.translate(CanvasCardPicture::kShadowMargin, CanvasCardPicture::kShadowMargin);
  paintShadowAndPaper(painter, QRectF(QPointF(), size), kind.appearance);
  if (kind.border) paintBorder(painter, QRectF(QPointF(), size), restingLook(kind.appearance, kind.increasedContrast));
  return drawn;
}

void CanvasCardPicture::paintBody(QPainter& painter, Appearance appearance, bool readOnly) const {
  layOut();
  painter.save();
  paintShadowAndPaper(painter, QRectF(QPointF(), size_), appearance);
  painter.restore();
  paintWriting(painter, appearance, readOnly);
}

void CanvasCardPicture::paintWriting(QPainter& painter, Appearance appearance, bool readOnly) const {
  const QRectF card(QPointF(), size_);
  const QColor ink = primaryLabelColor(appearance);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  // As the shadow left the painter, whether the writing is drawn over it
  // now or over a backdrop drawn before.
  painter.setPen(Qt::NoPen);
  painter.setBrush(kShadowInk);
  // Everything but the action row keeps to rectangles well inside the
  // card's rounded shape: only the row is clipped to it, so text is not
  // drawn through a clip path.
  double y = kPadding;
  if (shownTitle_) {
    painter.setFont(titleFont());
    painter.setPen(ink);
    painter.drawText(QRectF(kPadding, y, kContentWidth, titleHeight_), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop,
                     *shownTitle_);
    y += titleHeight_ + kSpacing;
  }

  if (!overviewLines_.isEmpty()) {
    painter.setFont(overviewFont());
    painter.setPen(ink);
    const double lineHeight = QFontMetricsF(overviewFont()).height();
    double lineTop = y;
    for (const QString& line : overviewLines_) {
      painter.drawText(QRectF(kPadding, lineTop, kContentWidth, lineHeight), Qt::AlignLeft | Qt::AlignTop, line);
      lineTop += lineHeight + kOverviewLineSpacing;
    }
  } else if (document_) {
    painter.save();
    painter.translate(kPadding, y);
    painter.scale(kPreviewScale, kPreviewScale);
    const QRectF clip(0, 0, kContentWidth / kPreviewScale, previewHeight_ / kPreviewScale);
    painter.setClipRect(clip, Qt::IntersectClip);
    QAbstractTextDocumentLayout::PaintContext context;
    context.clip = clip;
    context.palette.setColor(QPalette::Text, ink);
    document_->documentLayout()->draw(&painter, context);
    painter.restore();
    painter.save();
    painter.translate(kPadding, y);
    painter.setClipRect(QRectF(0, 0, kContentWidth, previewHeight_), Qt::IntersectClip);
    paintCanvasPreviewMarks(painter, marks_, appearance, increasedContrast_);
    painter.restore();
  } else {
    painter.setFont(cardFont(13));
    painter.setPen(withAlpha(ink, 0.3));
    painter.drawText(QRectF(kPadding, y, kContentWidth, previewHeight_), Qt::AlignLeft | Qt::AlignVCenter,
                     kPlaceholder);
  }

  // Footer: where the writing comes from, then "Open thought".
  const QRectF open = *buttonRect(CardButton::open);
  if (!face_.status.isEmpty()) {
    painter.setFont(footerFont());
    painter.setPen(secondaryInk(appearance));
    const QRectF statusRect(kPadding, open.top(), open.left() - 4 - kPadding, open.height());
    painter.drawText(statusRect, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(footerFont()).elidedText(face_.status, Qt::ElideRight, statusRect.width()));
  }
  if (std::optional<QRectF> retry = buttonRect(CardButton::retry)) {
    painter.setFont(footerFont());
    painter.setPen(ink);
    painter.drawText(*retry, Qt::AlignCenter, buttonTitle(CardButton::retry, face_));
  }
  painter.setFont(openFont());
  painter.setPen(ink);
  painter.drawText(open, Qt::AlignCenter, buttonTitle(CardButton::open, face_));

  if (!face_.kept) {
    const QRectF row(0, size_.height() - kActionRowHeight, kWidth, kActionRowHeight);
    QPainterPath shape;
    shape.addRoundedRect(card, kCornerRadius, kCornerRadius);
    painter.save();
    painter.setClipPath(shape);
    painter.fillRect(row, paletteColor(PaletteColor::inset, appearance));
    painter.restore();
    if (std::optional<QRectF> why = buttonRect(CardButton::why)) {
      painter.setFont(whyFont());
      painter.setPen(ink);
      painter.drawText(*why, Qt::AlignCenter, buttonTitle(CardButton::why, face_));
    } else {
      painter.setFont(footerFont());
      painter.setPen(secondaryInk(appearance));
      painter.drawText(row.adjusted(17, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Not added"));
    }
    const QColor iconInk = withAlpha(ink, readOnly ? 0.3 : 0.85);
    for (CardButton button : {CardButton::add, CardButton::dismiss}) {
      const QRectF rect = *buttonRect(button);
      painter.setPen(QPen(iconInk, 1.5, Qt::SolidLine, Qt::RoundCap));
      const QPointF c = rect.center();
      if (button == CardButton::add) {
        painter.drawLine(c + QPointF(-5, 0), c + QPointF(5, 0));
        painter.drawLine(c + QPointF(0, -5), c + QPointF(0, 5));
      } else {
        painter.drawLine(c + QPointF(-4, -4), c + QPointF(4, 4));
        painter.drawLine(c + QPointF(-4, 4), c + QPointF(4, -4));
      }
    }
  }
  painter.restore();
}

void CanvasCardPicture::paintOverlay(QPainter& painter, const CanvasCardLook& look) const {
  layOut();
  const QRectF card(QPointF(), size_);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  // Only a hovered or pressed button shows a surface: the others are not
  // measured, which most frames would do for every card.
  const std::optional<CardButton> pressedElsewhere =
      look.pressedButton != look.hoveredButton ? look.pressedButton : std::nullopt;
  for (std::optional<CardButton> button : {look.hoveredButton, pressedElsewhere}) {
    if (!button) continue;
    const std::optional<QRectF> rect = buttonRect(*button);
    const bool inactive = look.readOnly && (button == CardButton::add || button == CardButton::dismiss);
    if (rect && !inactive) paintButtonSurface(painter, *rect, look, *button);
  }
  // The selected card's deeper shadow.
  if (look.selected) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 14));
    QPainterPath outside;
    outside.addRoundedRect(card.translated(0, 6).adjusted(-6, -4, 6, 8), kCornerRadius + 6, kCornerRadius + 6);
    QPainterPath shape;
    shape.addRoundedRect(card, kCornerRadius, kCornerRadius);
    painter.drawPath(outside.subtracted(shape));
  }
  paintBorder(painter, card, look);
  if (look.focusRing) {
    painter.setPen(QPen(keyboardFocusColor(), 2));
    painter.drawRoundedRect(card.adjusted(-2, -2, 2, 2), kCornerRadius + 2, kCornerRadius + 2);
  }
  // A button the keyboard is on wears the ring itself, just outside its edge.
  if (look.focusedButton)
    if (const std::optional<QRectF> rect = buttonRect(*look.focusedButton)) {
      painter.setPen(QPen(keyboardFocusColor(), 2));
      painter.setBrush(Qt::NoBrush);
      painter.drawRoundedRect(rect->adjusted(-1, -1, 1, 1), 11, 11);
    }
  painter.restore();
}

} // namespace velmora
