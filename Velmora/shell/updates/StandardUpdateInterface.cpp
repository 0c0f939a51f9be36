/*
 * Shows the update cycle in a single dialog that present() creates once and then refills for each
 * step. The updater calls the show methods, and the buttons answer through the actions or the
 * reply it passed in. An offer and its reply are kept in offer_ and offerReply_ until the user
 * answers, so a scheduled offer can wait unseen until showUpdateInFocus() opens it.
 * finishSession() drops both, hides the dialog and tells the delegate.
 */
#include "Velmora/shell/updates/StandardUpdateInterface.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmora {

StandardUpdateInterface::StandardUpdateInterface(StandardInterfaceDelegate& delegate, QWidget* parent,
                                                 QString installedVersion, QObject* owner)
    : QObject(owner), delegate_(delegate), parent_(parent), installedVersion_(std::move(installedVersion)) {}

StandardUpdateInterface::~StandardUpdateInterface() {
  // The parent widget may have deleted the dialog already; the QPointer is then null and the
  // delete does nothing.
  delete window_.data();
}

// Empty while the window is hidden, even though the labels still hold the last step's text.
QString StandardUpdateInterface::message() const {
  if (!window_ || !window_->isVisible()) return {};
  return text_->text().isEmpty() ? title_->text() : title_->text() + QLatin1Char('\n') + text_->text();
}

// Finds only the current step's buttons, since present() takes the old ones out of buttons_ before
// they are deleted.
QPushButton* StandardUpdateInterface::button(const QString& text) const {
  if (!window_) return nullptr;
  for (QPushButton* button : buttons_->findChildren<QPushButton*>())
    if (button->text() == text) return button;
  return nullptr;
}

// Without a progress value the bar is hidden, a negative value makes it busy, and a fraction fills
// it in thousandths: 0.25 sets 250 of 1000.
void StandardUpdateInterface::present(const QString& title, const QString& text, std::optional<double> progress,
                                      std::vector<Button> buttons) {
  if (!window_) {
    window_ = new QDialog(parent_);
    window_->setWindowTitle(QStringLiteral("Software Update"));
    window_->setMinimumWidth(420);
    auto* column = new QVBoxLayout(window_);
    title_ = new QLabel(window_);
    QFont font = title_->font();
    font.setPixelSize(14);
    font.setWeight(QFont::DemiBold);
    title_->setFont(font);
    text_ = new QLabel(window_);
    text_->setWordWrap(true);
    // Release notes and error texts land in this label; as plain text, any markup in them is shown
    // as typed.
    text_->setTextFormat(Qt::PlainText);
    progress_ = new QProgressBar(window_);
    buttons_ = new QWidget(window_);
    new QHBoxLayout(buttons_);
    column->addWidget(title_);
    column->addWidget(text_);
    column->addWidget(progress_);
    column->addWidget(buttons_);
    // Closing the window answers like its quietest button.
    connect(window_, &QDialog::rejected, this, [this] {
      // The reply is taken out before it is called, so it can't be given a second time, even if
      // the call leads back into this object. In steps without a waiting offer, closing sends no
      // answer.
      if (offerReply_) {
        UpdateReply reply = std::exchange(offerReply_, nullptr);
        reply(UpdateChoice::dismiss);
      }
    });
  }
  title_->setText(title);
  text_->setText(text);
  text_->setVisible(!text.isEmpty());
  progress_->setVisible(progress.has_value());
  if (progress) {
    // A negative fraction is an indeterminate bar.
    progress_->setRange(0, *progress < 0 ? 0 : 1000);
    if (*progress >= 0) progress_->setValue(static_cast<int>(*progress * 1000));
  }
  auto* row = static_cast<QHBoxLayout*>(buttons_->layout());
  // The old buttons go at once from the row; one of them may be running
  // the action that got here, so they are deleted later.
  while (QLayoutItem* old = row->takeAt(0)) {
    if (QWidget* widget = old->widget()) {
      widget->hide();
      // Without a parent the button no longer turns up in button(), although it lives until the
      // event loop deletes it.
      widget->setParent(nullptr);
      widget->deleteLater();
    }
    // takeAt() hands over the layout item, which doesn't own its widget, so the two are disposed
    // of separately.
    delete old;
  }
  row->addStretch(1);
  for (Button& spec : buttons) {
    auto* button = new QPushButton(spec.text, buttons_);
    // The action is copied into the connection because the buttons vector is gone when present()
    // returns.
    connect(button, &QPushButton::clicked, this, [action = spec.action] { action(); });
    row->addWidget(button);
  }
  window_->show();
  window_->raise();
}

// Drops a waiting reply without calling it, so whoever wants to answer has to take the reply out
// first.
void StandardUpdateInterface::finishSession() {
  offer_.reset();
  offerReply_ = nullptr;
  if (window_) window_->hide();
  delegate_.willFinishUpdateSession();
}

void StandardUpdateInterface::showUpdatePermissionRequest(std::function<void(bool)> reply) {
  // Checks are on until the user turns them off in the settings.
  reply(true);
}

void StandardUpdateInterface::showUserInitiatedUpdateCheck(UpdateAction cancel) {
  present(QStringLiteral("Checking for updates…"), {}, -1.0, {{QStringLiteral("Cancel"), [this, cancel] {
                                                                 cancel();
                                                                 finishSession();
                                                               }}});
}

void StandardUpdateInterface::showUpdateFound(const UpdateOffer& offer, UpdateReply reply) {
  // The offer and its reply are stored before the delegate hears of them, so the offer can be
  // opened from then on.
  offer_ = offer;
  offerReply_ = std::move(reply);
  delegate_.willHandleShowingUpdate(offer);
  // AppUpdates returns false here, so a scheduled offer stays hidden with its reply still open,
  // while the delegate has already been told about it.
  if (!offer.userInitiated && !delegate_.shouldHandleShowingScheduledUpdate(offer)) {
    // Shown when the update is brought forward; meanwhile the application
    // shows that it is there.
    if (window_) window_->hide();
    return;
  }
  showOffer();
}

void StandardUpdateInterface::showOffer() {
  if (!offer_) return;
  auto answer = [this](UpdateChoice choice) {
    // finishSession() clears offerReply_, so the reply is moved out beforehand. Choosing install
    // keeps the session and the window open, as the download and install steps go on in it; skip
    // and dismiss end the session before the updater hears the choice.
    UpdateReply reply = std::exchange(offerReply_, nullptr);
    if (choice != UpdateChoice::install) finishSession();
    if (reply) reply(choice);
  };
  QString text =
      QStringLiteral("Velmora %1 is available — you have %2.").arg(offer_->displayVersion, installedVersion_);
  if (!offer_->notes.isEmpty()) text += QStringLiteral("\n\n") + offer_->notes;
  const bool staged = offer_->stage == UpdateOffer::kStaged;
  present(QStringLiteral("A new version of Velmora is available"), text, std::nullopt,
          {{QStringLiteral("Skip This Version"), [answer] { answer(UpdateChoice::skip); }},
           {QStringLiteral("Remind Me Later"), [answer] { answer(UpdateChoice::dismiss); }},
           {staged ? QStringLiteral("Install and Relaunch") : QStringLiteral("Install Update"),
            [answer] { answer(UpdateChoice::install); }}});
}

void StandardUpdateInterface::showReleaseNotes(const QString& notes) {
  // Notes that arrive while a scheduled offer is waiting are included when showOffer() builds its
  // text.
  if (offer_) offer_->notes = notes;
}

void StandardUpdateInterface::showReleaseNotesFailedToDownload(const UpdaterError&) {}

void StandardUpdateInterface::showUpdateNotFound(const UpdaterError&, UpdateAction acknowledge) {
  present(QStringLiteral("You’re up to date."),
          QStringLiteral("Velmora %1 is the newest version available.").arg(installedVersion_), std::nullopt,
          {{QStringLiteral("OK"), [this, acknowledge] {
              acknowledge();
              finishSession();
            }}});
}

void StandardUpdateInterface::showUpdaterError(const UpdaterError& error, UpdateAction acknowledge) {
  present(QStringLiteral("Update error"), error.description, std::nullopt, {{QStringLiteral("OK"), [this, acknowledge] {
                                                                               acknowledge();
                                                                               finishSession();
                                                                             }}});
}

void StandardUpdateInterface::showDownloadInitiated(UpdateAction cancel) {
  // Both counters restart, so a second download doesn't begin with the bytes of the first. The bar
  // stays busy until a length is known.
  expected_ = received_ = 0;
  present(QStringLiteral("Downloading update…"), {}, -1.0, {{QStringLiteral("Cancel"), [cancel] { cancel(); }}});
}

void StandardUpdateInterface::showDownloadExpectedLength(std::uint64_t bytes) {
  expected_ = bytes;
}

void StandardUpdateInterface::showDownloadReceivedData(std::uint64_t bytes) {
  // Each call brings the size of one new piece, not the total. With 1200 bytes expected, 300
  // received set the bar to 250 of 1000; an expected length of zero leaves it busy and avoids the
  // division.
  received_ += bytes;
  if (window_ && expected_ > 0) {
    progress_->setRange(0, 1000);
    progress_->setValue(static_cast<int>(1000.0 * static_cast<double>(received_) / static_cast<double>(expected_)));
  }
}

void StandardUpdateInterface::showExtractionStarted() {
  // The empty list removes the Cancel button, so this step can't be cancelled from the window.
  present(QStringLiteral("Preparing update…"), {}, -1.0, {});
}

void StandardUpdateInterface::showExtractionProgress(double fraction) {
  if (window_) {
    // Setting the range turns the busy bar into a measured one; a fraction of 0.5 then shows as
    // 500.
    progress_->setRange(0, 1000);
    progress_->setValue(static_cast<int>(fraction * 1000));
  }
}

void StandardUpdateInterface::showReadyToInstallAndRelaunch(UpdateReply reply) {
  // Later ends the session, while installing leaves the window open for the next step.
  present(QStringLiteral("Ready to install"), QStringLiteral("Velmora will quit, install the update and open again."),
          std::nullopt,
          {{QStringLiteral("Later"),
            [this, reply] {
              reply(UpdateChoice::dismiss);
              finishSession();
            }},
           {QStringLiteral("Install and Relaunch"), [reply] { reply(UpdateChoice::install); }}});
}

void StandardUpdateInterface::showInstallingUpdate(bool, UpdateAction) {
  present(QStringLiteral("Installing update…"), {}, -1.0, {});
}

void StandardUpdateInterface::showUpdateInstalledAndRelaunched(bool, UpdateAction acknowledge) {
  acknowledge();
  finishSession();
}

void StandardUpdateInterface::showUpdateInFocus() {
  // An unanswered offer whose window is hidden is opened; otherwise a visible window just comes to
  // the front, whatever step it shows. With neither, nothing happens.
  if (offerReply_ && (!window_ || !window_->isVisible())) return showOffer();
  if (window_ && window_->isVisible()) {
    window_->raise();
    window_->activateWindow();
  }
}

void StandardUpdateInterface::dismissUpdateInstallation() {
  // An offer still waiting is discarded here without its reply being called.
  finishSession();
}

} // namespace velmora
