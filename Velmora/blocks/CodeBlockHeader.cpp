/*
 * Lays out and draws the strip above a code block, with the language button at the left and the
 * copy and continue buttons at the right. The header changes no block itself: a click calls the
 * function its owner has set for that button. The block's state comes in through update(). A new
 * title or a resize leads to layOut(), which measures the title and has CodeHeaderRules::frames
 * compute the three rectangles. The copied look is separate and changes through showCopied().
 */
#include "Velmora/blocks/CodeBlockHeader.h"

#include "Velmora/blocks/BlockSymbols.h"
#include "Velmora/blocks/CodeLanguage.h"
#include "Velmora/controls/look/ControlSurface.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace velmora {

namespace CodeHeaderRules {

QString languageTitle(const Block& block) {
  return CodeLanguage::title(block.codeLanguage());
}

QString languageLabel(const QString& title) {
  return QStringLiteral("Code language: ") + title;
}

Frames frames(double width, double intrinsic) {
  // At least 54, never past the buttons at the right, and never under 30
  // however narrow the header.
  const double language = std::max(std::min(std::max(intrinsic + 4, 54.0), width - 88), 30.0);
  return {QRectF(16, 4, language, 28), QRectF(width - 36, 4, 28, 28), QRectF(width - 70, 4, 28, 28)};
}

} // namespace CodeHeaderRules

namespace {

constexpr double kChevronSize = 9;
constexpr double kChevronGap = 4;
constexpr double kTitleInset = 8;

QColor secondaryInk(Appearance appearance) {
  QColor ink = primaryLabelColor(appearance);
  ink.setAlphaF(0.5f);
  return ink;
}

QFont languageFont() {
  QFont font;
  font.setPixelSize(11);
  font.setWeight(QFont::Medium);
  return font;
}

} // namespace

CodeLanguageButton::CodeLanguageButton(QWidget* parent) : EditorControlButton(parent) {
  setFont(languageFont());
}

double CodeLanguageButton::intrinsicWidth() const {
  // Rounded up so that a fraction of a point does not cause eliding. A title 60.2 wide gives 61 +
  // 16 + 4 + 9 = 90. paintEvent() subtracts the same insets, so change both together.
  return std::ceil(QFontMetricsF(font()).horizontalAdvance(text())) + kTitleInset * 2 + kChevronGap + kChevronSize;
}

void CodeLanguageButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  if (fillColor().alpha() > 0) {
    painter.setBrush(fillColor());
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(bounds, 8, 8);
  }
  // Set after the fill is drawn, so a disabled button dims its title and chevron but not its
  // background.
  painter.setOpacity(isEnabled() ? 1.0 : 0.38);
  const QFontMetricsF metrics(font());
  // The narrowest button, 30 wide, leaves 30 - 16 - 4 - 9 = 1 for the title; anything narrower is
  // held at 0.
  const double room = std::max(0.0, width() - kTitleInset * 2 - kChevronGap - kChevronSize);
  const QString shown = metrics.elidedText(text(), Qt::ElideRight, room);
  // The chevron follows the text as drawn, not the button's right edge. The limit matters when
  // even the ellipsis is wider than the room, since the chevron would otherwise be pushed out.
  const double textWidth = std::min(metrics.horizontalAdvance(shown), room);
  painter.setFont(font());
  painter.setPen(ink_);
  const QRectF title(kTitleInset, 0, room, height());
  painter.drawText(title, Qt::AlignLeft | Qt::AlignVCenter, shown);
  const QRectF chevron(kTitleInset + textWidth + kChevronGap, (height() - kChevronSize) / 2, kChevronSize,
                       kChevronSize);
  chevron_.paint(&painter, chevron.toRect());
}

CodeBlockHeader::CodeBlockHeader(QString id, Appearance appearance, bool increasedContrast, QWidget* parent)
    : QWidget(parent), id_(std::move(id)), appearance_(appearance) {
  setObjectName(QStringLiteral("code-header"));
  // Only its buttons take the pointer: the strip itself lets the text have
  // it (a click beside the buttons still reaches the editor).
  setAttribute(Qt::WA_NoSystemBackground);
  const QColor ink = secondaryInk(appearance);
  language_ = new CodeLanguageButton(this);
  language_->setObjectName(QStringLiteral("code-language"));
  language_->setChevron(blockSymbol(BlockSymbol::chevronDown, ink, 9));
  language_->setInk(ink);
  language_->setTitleAlignment(Qt::AlignLeft);
  copy_ = new EditorControlButton(this);
  copy_->setObjectName(QStringLiteral("code-copy"));
  copy_->setIconSize(QSize(14, 14));
  continue_ = new EditorControlButton(this);
  continue_->setObjectName(QStringLiteral("code-continue"));
  continue_->setIconSize(QSize(14, 14));
  continue_->setIcon(blockSymbol(BlockSymbol::continueBelow, ink, 14));
  continue_->setToolTip(QStringLiteral("Continue below code · Ctrl+Return"));
  continue_->setAccessibleName(QStringLiteral("Continue below code · Ctrl+Return"));
  for (EditorControlButton* button : {static_cast<EditorControlButton*>(language_), copy_, continue_}) {
    // Clicking a header button leaves the keyboard focus where it was, so the writer's caret is
    // not interrupted by a copy.
    button->setFocusPolicy(Qt::NoFocus);
    button->setAppearance(appearance);
    button->setIncreasedContrast(increasedContrast);
    button->setContentTint(ink);
  }
  // The owner sets these functions after construction, so each click first checks that there is
  // one to call.
  connect(language_, &QAbstractButton::clicked, this, [this] {
    if (chooseLanguage) chooseLanguage();
  });
  connect(copy_, &QAbstractButton::clicked, this, [this] {
    if (copyCode) copyCode();
  });
  connect(continue_, &QAbstractButton::clicked, this, [this] {
    if (continueBelow) continueBelow();
  });
  // Gives the copy button its first icon, tooltip and accessible name, which nothing above has
  // set.
  showCopied(false);
}

void CodeBlockHeader::update(const Block& block, bool canEditBlockControls) {
  const QString title = CodeHeaderRules::languageTitle(block);
  // Refresh passes call this often; the layout depends on the title only through its width, so it
  // is redone just when the title differs.
  if (language_->text() != title) {
    language_->setText(title);
    layOut();
  }
  language_->setToolTip(QStringLiteral("Change code language"));
  language_->setAccessibleName(CodeHeaderRules::languageLabel(title));
  language_->setEnabled(canEditBlockControls);
  continue_->setEnabled(canEditBlockControls);
  // Copying does not change the block, so it depends on there being text and not on whether
  // editing is allowed.
  copy_->setEnabled(!block.text.isEmpty());
}

void CodeBlockHeader::showCopied(bool copied) {
  copied_ = copied;
  const QColor ink = secondaryInk(appearance_);
  copy_->setIcon(blockSymbol(copied ? BlockSymbol::checkmark : BlockSymbol::copy, ink, 14));
  copy_->setToolTip(copied ? QStringLiteral("Copied") : QStringLiteral("Copy code"));
  copy_->setAccessibleName(copied ? QStringLiteral("Code copied") : QStringLiteral("Copy code"));
}

void CodeBlockHeader::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layOut();
}

void CodeBlockHeader::layOut() {
  const CodeHeaderRules::Frames frames = CodeHeaderRules::frames(width(), language_->intrinsicWidth());
  language_->setGeometry(frames.language.toRect());
  copy_->setGeometry(frames.copy.toRect());
  continue_->setGeometry(frames.continueBelow.toRect());
  // New geometry can move a button under or away from a pointer that is standing still, so the
  // hover state is worked out again.
  for (EditorControlButton* button : {static_cast<EditorControlButton*>(language_), copy_, continue_})
    button->refreshHover();
}

} // namespace velmora
