/*
 * Builds the view of one saved version entirely in the constructor, top to bottom in one column,
 * with no later call to refresh it. A deletion or an unreadable value becomes one sentence and
 * returns early; writing goes on to its kind, preview, text or placeholder, and detail lines. The
 * preview is the one part that may change afterwards, when the cache's callback replaces the
 * waiting sentence with a picture.
 */
#include "Velmora/sync/views/SyncVersionBody.h"

#include "Velmora/blocks/WritingPreviewCache.h"
#include "Velmora/controls/SettingsRows.h"
#include "Velmora/controls/look/ControlSurface.h"
#include "Velmora/controls/look/SymbolCatalog.h"
#include "Velmora/sync/views/SyncSymbols.h"
#include "Velmora/sync/views/SyncVersionText.h"
#include "Velmora/sync/views/SyncViewParts.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QVBoxLayout>

namespace velmora {

namespace {

// The fixed size keeps the layout from stretching the icon when the sentence beside it wraps to
// several lines.
QLabel* iconLabel(SyncSymbol symbol, const QColor& color, int side, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setPixmap(syncSymbol(symbol, color).pixmap(side, side));
  label->setFixedSize(side, side);
  return label;
}

} // namespace

SyncVersionBody::SyncVersionBody(const SyncReviewContent& content, const WritingAssetStore& assets,
                                 WritingPreviewCache& previews, Appearance appearance, QWidget* parent)
    : QWidget(parent) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  // The two early returns leave the text, preview and kind symbol null and the detail lines empty,
  // so callers must check those accessors before use.
  switch (content.kind()) {
  case SyncReviewContent::Kind::deleted:
    message_ = syncSecondaryLabel(QStringLiteral("This version removes the passage."), 14, appearance, this);
    column->addWidget(message_);
    return;
  case SyncReviewContent::Kind::unreadable: {
    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    row->addWidget(iconLabel(SyncSymbol::warning, primaryLabelColor(appearance), 14, this), 0, Qt::AlignTop);
    message_ = syncWrappingLabel(QStringLiteral("This saved version cannot be displayed. All versions are preserved. "
                                                "Close review and update Velmora before trying again."),
                                 13, appearance, false, this);
    row->addWidget(message_, 1);
    column->addLayout(row);
    return;
  }
  case SyncReviewContent::Kind::writing: break;
  }
  // The block is dereferenced without a check, which relies on the other two kinds having returned
  // above.
  const Block& block = *content.block();

  auto* kind = new QHBoxLayout;
  kind->setSpacing(6);
  const QColor secondary = settingsSecondaryText(appearance);
  // The kind's own symbol, as the editor's block menus show it.
  kindSymbol_ = new QLabel(this);
  kindSymbol_->setPixmap(symbolIcon(symbol(block.kind), secondary).pixmap(12, 12));
  kindSymbol_->setFixedSize(12, 12);
  kind->addWidget(kindSymbol_);
  QLabel* kindName = syncSecondaryLabel(label(block.kind), 12, appearance, this);
  QFont medium = kindName->font();
  medium.setWeight(QFont::Medium);
  kindName->setFont(medium);
  kind->addWidget(kindName);
  kind->addStretch(1);
  column->addLayout(kind);

  // The kind alone is not enough: an image block with no media attached gets no preview label, and
  // shows its text or the caption placeholder instead.
  const bool previewed =
      block.media && (block.kind == BlockKind::image || block.kind == BlockKind::pdf || block.kind == BlockKind::video);
  if (previewed) {
    preview_ = syncSecondaryLabel(QStringLiteral("Preview unavailable on this computer"), 12, appearance, this);
    preview_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    column->addWidget(preview_);
    // Only a file kept on this computer: the review never reaches the web.
    const WritingMedia& media = *block.media;
    // When this fails nothing is requested, and the label keeps the sentence it was created with.
    if (media.assetID && assets.contains(media)) {
      // The image may come after this body is destroyed, so the callback holds a guarded pointer
      // and its own copy of the name, and never touches the body itself.
      QPointer<QLabel> target(preview_);
      // A PDF shows its first page; a picture or a video a frame of itself.
      const QString name =
          (block.kind == BlockKind::pdf ? QStringLiteral("First page of ") : QStringLiteral("Preview of ")) +
          media.name;
      previews.load(WritingPreviewCache::requestFor(media, block.kind, assets), [target, name](const QImage& image) {
        // A null image means no preview could be had; returning leaves the sentence standing.
        if (!target || image.isNull()) return;
        const QPixmap pixmap = QPixmap::fromImage(image);
        // Pictures are only ever scaled down, in proportion: one of 600 by 400 becomes 300 by 200,
        // while one 150 high keeps its size.
        target->setPixmap(pixmap.height() > kPreviewHeight
                              ? pixmap.scaledToHeight(kPreviewHeight, Qt::SmoothTransformation)
                              : pixmap);
        target->setAlignment(Qt::AlignCenter);
        target->setAccessibleName(name);
      });
    }
  }

  // The order matters. A divider draws its line whatever its text, a table gets the text view even
  // when its text is empty, and the other kinds fall to a placeholder when they have nothing to
  // show.
  if (block.kind == BlockKind::divider) {
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setContentsMargins(0, 8, 0, 8);
    column->addWidget(line);
  } else if (block.kind == BlockKind::table || !block.text.isEmpty()) {
    text_ = new SyncVersionText(this);
    text_->configure(block);
    column->addWidget(text_);
  } else {
    const QString placeholder = isMedia(block.kind)                 ? QStringLiteral("No caption")
                                : block.kind == BlockKind::contents ? QStringLiteral("Headings from the thought")
                                                                    : QStringLiteral("Empty block");
    message_ = syncSecondaryLabel(placeholder, 14, appearance, this);
    column->addWidget(message_);
  }

  // Kept in a field so that the accessor returns the same lines the labels show.
  details_ = SyncReviewContent::details(block);
  if (!details_.isEmpty()) {
    auto* lines = new QVBoxLayout;
    lines->setSpacing(6);
    for (const QString& line : details_) {
      QLabel* detail = syncWrappingLabel(line, 12, appearance, true, this);
      detail->setTextInteractionFlags(Qt::TextSelectableByMouse);
      lines->addWidget(detail);
    }
    column->addLayout(lines);
  }
}

} // namespace velmora
