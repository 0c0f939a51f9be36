/*
 * Shows the store's storage error as a strip with a headline, a sentence, one action button and
 * unfolding details. The wording comes from plain functions over values, and refresh() is where it
 * reaches the widgets. The constructor builds the widgets, connects the store's and the retry
 * controller's change signals to refresh(), and calls it once to fill them. Folding goes the same
 * way, through setShowsDetails(). The details' height depends on their width, so fitDetails() runs
 * after a refresh and after a resize.
 */
#include "Velmora/shell/StorageRecoveryBanner.h"

#include "Velmora/controls/ControlButton.h"
#include "Velmora/controls/SettingsRows.h"
#include "Velmora/controls/ShellLook.h"
#include "Velmora/controls/look/SymbolCatalog.h"
#include "Velmora/store/AppStore.h"
#include "Velmora/store/StorageRecovery.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace velmora {

namespace {

// Plain text is set because a QLabel otherwise guesses the format, and an error containing
// something like a tag would be drawn as markup.
QLabel* label(int pixelSize, QFont::Weight weight, QWidget* parent) {
  auto* text = new QLabel(parent);
  QFont font = text->font();
  font.setPixelSize(pixelSize);
  font.setWeight(weight);
  text->setFont(font);
  text->setTextFormat(Qt::PlainText);
  return text;
}

// Blends channel by channel, with `amount` from 0 (all base) to 1 (all over). With 0.06, a base
// red of 0.10 and an over red of 0.90 give 0.094 + 0.054 = 0.148. The result is opaque, as alpha
// isn't carried over.
QColor mixed(const QColor& base, const QColor& over, double amount) {
  return QColor::fromRgbF(static_cast<float>(base.redF() * (1 - amount) + over.redF() * amount),
                          static_cast<float>(base.greenF() * (1 - amount) + over.greenF() * amount),
                          static_cast<float>(base.blueF() * (1 - amount) + over.blueF() * amount));
}

// The opening's headline and sentence, while the library is read-only for
// that reason.
std::optional<OpeningProblem> openingProblem(const AppStore& store) {
  const std::optional<QString>& headline = store.openingHeadline();
  const std::optional<QString>& sentence = store.saving().error();
  // All three are needed together: a read-only library lacking either text gets the general
  // wording of storageBannerTexts() instead of half a message.
  if (!store.readOnly() || !headline || !sentence) return std::nullopt;
  return OpeningProblem{*headline, *sentence};
}

} // namespace

// Read-only is decided first, so `retrying` matters only for a writable library and `opening` only
// for a read-only one. With readOnly false and retrying true, the button reads "Saving…" even if
// an opening is passed.
StorageBannerTexts storageBannerTexts(bool readOnly, bool retrying, const std::optional<OpeningProblem>& opening) {
  if (readOnly && opening)
    return {opening->headline, opening->sentence, QStringLiteral("Library settings"),
            QStringLiteral("Open library recovery settings")};
  if (readOnly)
    return {QStringLiteral("Library couldn’t open"),
            QStringLiteral("Your saved files are unchanged. Open Library settings to restore a backup."),
            QStringLiteral("Library settings"), QStringLiteral("Open library recovery settings")};
  const QString button = retrying ? QStringLiteral("Saving…") : QStringLiteral("Retry saving");
  return {QStringLiteral("Changes aren’t saved"),
          QStringLiteral("Keep Velmora open so your latest changes aren’t lost."), button, button};
}

int storageDetailsHeight(int textHeight) {
  // A text 10 px tall gives 16, one of 60 stays 60, and one of 250 gives 100 with the rest reached
  // by scrolling.
  return std::min(std::max(textHeight, 16), 100);
}

QString storageErrorText(const AppStore& store) {
  const std::optional<QString>& detail = store.saving().errorDetail();
  QString text = store.saving().error().value_or(QString());
  // An empty detail is skipped so that the sentence doesn't end in a blank line.
  if (detail && !detail->isEmpty()) text += QStringLiteral("\n\n") + *detail;
  return text;
}

// readOnly_ starts from the store's present state, so the first refresh() sees no change. The
// store is kept by reference and must outlive the banner, while the controller is held by a
// QPointer and may go earlier.
StorageRecoveryBanner::StorageRecoveryBanner(AppStore& store, StorageRecoveryController& recovery,
                                             Appearance appearance, std::function<void(SettingsPage)> openSettings,
                                             QWidget* parent)
    : QWidget(parent),
      store_(store),
      recovery_(&recovery),
      appearance_(appearance),
      openSettings_(std::move(openSettings)),
      readOnly_(store.readOnly()) {
  setObjectName(QStringLiteral("storage-banner"));
  fillBackground(
      this, mixed(paletteColor(PaletteColor::shell, appearance), paletteColor(PaletteColor::gold, appearance), 0.06));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 12, 16, 12);
  column->setSpacing(10);

  auto* message = new QWidget(this);
  auto* messageRow = new QHBoxLayout(message);
  messageRow->setContentsMargins(0, 0, 0, 0);
  messageRow->setSpacing(10);
  auto* icon = new QLabel(message);
  icon->setPixmap(symbolIcon(QStringLiteral("exclamationmark.circle"), paletteColor(PaletteColor::gold, appearance))
                      .pixmap(16, 16));
  icon->setAccessibleName(QString());
  messageRow->addWidget(icon, 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(4);
  title_ = label(13, QFont::Medium, message);
  explanation_ = label(12, QFont::Normal, message);
  explanation_->setWordWrap(true);
  QPalette secondary = explanation_->palette();
  secondary.setColor(QPalette::WindowText, settingsSecondaryText(appearance));
  explanation_->setPalette(secondary);
  texts->addWidget(title_);
  texts->addWidget(explanation_);
  messageRow->addLayout(texts, 1);
  column->addWidget(message);

  auto* actions = new QHBoxLayout;
  actions->setSpacing(12);
  ControlButton::Style quiet;
  quiet.textPadding = 8;
  quiet.iconSize = 12;
  details_ = new ControlButton(quiet, this);
  QFont detailsFont = details_->font();
  detailsFont.setPixelSize(12);
  detailsFont.setWeight(QFont::Normal);
  details_->setFont(detailsFont);
  details_->setAppearance(appearance);
  connect(details_, &ControlButton::clicked, this, [this] { setShowsDetails(!showsDetails_); });
  recover_ = makeSettingsActionButton(QString(), ControlEmphasis::secondary, false, appearance);
  recover_->setParent(this);
  connect(recover_, &ControlButton::clicked, this, [this] {
    // The state is read at the click, not remembered from when the title was set, so the button
    // acts on what the store is now.
    if (store_.readOnly()) {
      if (openSettings_) openSettings_(SettingsPage::library);
    } else if (recovery_) {
      recovery_->retry();
    }
  });
  actions->addWidget(details_);
  actions->addStretch(1);
  actions->addWidget(recover_);
  column->addLayout(actions);

  box_ = new QScrollArea(this);
  box_->setFrameShape(QFrame::NoFrame);
  // The label follows the viewport's width and wraps there, which is why only vertical scrolling
  // is needed and why fitDetails() can measure by that width.
  box_->setWidgetResizable(true);
  box_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  box_->setAccessibleName(QStringLiteral("Storage error details"));
  box_->viewport()->setAutoFillBackground(false);
  // Made without a parent because setWidget() below gives it to the scroll area, which then owns
  // it.
  text_ = label(12, QFont::Normal, nullptr);
  text_->setWordWrap(true);
  text_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  text_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  text_->setAutoFillBackground(false);
  box_->setWidget(text_);
  box_->hide();
  column->addWidget(box_);

  // Each of these signals leads to a full re-read of the state, so the order in which they arrive
  // doesn't matter.
  connect(&recovery, &StorageRecoveryController::retryingChanged, this, &StorageRecoveryBanner::refresh);
  connect(&store, &AppStore::storageErrorChanged, this, &StorageRecoveryBanner::refresh);
  connect(&store, &AppStore::readOnlyChanged, this, &StorageRecoveryBanner::refresh);
  refresh();
}

void StorageRecoveryBanner::setShowsDetails(bool shown) {
  showsDetails_ = shown;
  refresh();
}

void StorageRecoveryBanner::refresh() {
  const bool readOnly = store_.readOnly();
  // Only a real change of read-only folds the details. Other refreshes, such as a retry starting
  // or ending, leave them as the user set them.
  if (readOnly != readOnly_) {
    readOnly_ = readOnly;
    showsDetails_ = false;
  }
  // With the controller gone this counts as not retrying, so the button isn't left disabled.
  const bool retrying = recovery_ && recovery_->retrying();
  const StorageBannerTexts texts = storageBannerTexts(readOnly, retrying, openingProblem(store_));
  title_->setText(texts.title);
  explanation_->setText(texts.explanation);
  setSettingsButtonTitle(recover_, texts.button);
  recover_->setAccessibleName(texts.buttonAccessibleName);
  // Disabled only while a writable library is retrying, which prevents a second click from asking
  // again. For a read-only library the button opens the settings and stays usable.
  recover_->setEnabled(readOnly || !retrying);

  details_->setText(showsDetails_ ? QStringLiteral("Hide details") : QStringLiteral("Show details"));
  details_->setAccessibleName(details_->text());
  details_->setIcon(symbolIcon(showsDetails_ ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down"),
                               settingsSecondaryText(appearance_)));
  // Measured after the text and icon are set, since both count in the hint and "Show details" and
  // "Hide details" differ in width.
  QSize size = details_->sizeHint();
  // A pixel of slack: the label is measured in whole pixels but drawn with
  // fractional advances, and would otherwise be cut short.
  size.setWidth(size.width() + 2);
  size.setHeight(std::max(size.height(), 32));
  details_->setFixedSize(size);

  // The text and visibility come before fitDetails(), which measures this text.
  text_->setText(storageErrorText(store_));
  box_->setVisible(showsDetails_);
  fitDetails();
}

void StorageRecoveryBanner::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  fitDetails();
}

void StorageRecoveryBanner::fitDetails() {
  // Nothing is measured while folded; unfolding passes through refresh(), which fits the box then.
  if (!showsDetails_) return;
  // The viewport may have no width before the first layout, so at least 1 is used; the resize that
  // follows fits the box again.
  const int width = std::max(box_->viewport()->width(), 1);
  box_->setFixedHeight(storageDetailsHeight(text_->heightForWidth(width)));
}

} // namespace velmora
