#include "Velmora/sync/views/SyncSignInPages.h"

#include "Velmora/controls/ControlButton.h"
#include "Velmora/controls/SettingsRows.h"
#include "Velmora/controls/ShellSymbols.h"
#include "Velmora/controls/look/ControlSurface.h"
#include "Velmora/sync/SyncController.h"
#include "Velmora/sync/views/GoogleSignInButton.h"
#include "Velmora/sync/views/SyncSymbols.h"
#include "Velmora/sync/views/SyncViewParts.h"

#include "core/foundation/NextTurn.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace velmora {

namespace {

using Step = AccountSignIn::Step;

ControlButton* compactAction(const QString& title, Appearance appearance, QWidget* parent) {
  ControlButton* button = ControlButton::toolbarAction(title, ControlEmphasis::quiet, true, parent);
  button->setAppearance(appearance);
  return button;
}

void retitle(ControlButton* button, const QString& title) {
  if (!button || button->text() == title) return;
  button->setText(title);
  button->setAccessibleName(title);
  button->setFixedSize(button->sizeHint());
}

} // namespace

QString SyncSignInPages::codeDigits(const QString& text) {
  QString digits;
  for (const QChar c : text) {
    if (c.unicode() >= '0' && c.unicode() <= '9') digits += c;
    if (digits.size() == 6) break;
  }
  return digits;
}

SyncSignInPages::SyncSignInPages(SyncController& sync, AccountSignIn& signIn, Appearance appearance, QWidget* parent)
    : QWidget(parent), sync_(sync), signIn_(signIn), appearance_(appearance) {
  setObjectName(QStringLiteral("account-sign-in-pages"));
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(0, 0, 0, 0);
  timeline_ = new QTimer(this);
  timeline_->setInterval(1000);
  connect(timeline_, &QTimer::timeout, this, &SyncSignInPages::refreshTimeline);
  timeline_->start();
  refresh();
}

void SyncSignInPages::clearControls() {
  google_ = nullptr;
  loading_ = nullptr;
  useEmail_ = nullptr;
  unlock_ = nullptr;
  intro_ = nullptr;
  back_ = nullptr;
  emailField_ = nullptr;
  send_ = nullptr;
  working_ = nullptr;
  cooldown_ = nullptr;
  codeField_ = nullptr;
  continue_ = nullptr;
  resend_ = nullptr;
  cancel_ = nullptr;
  tryAgain_ = nullptr;
  connect_ = nullptr;
  checking_ = nullptr;
  previewIssue_ = nullptr;
}

QWidget* SyncSignInPages::backHeader(const QString& title, const std::function<void()>& action) {
  auto* header = new QWidget(page_);
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  back_ = ControlButton::quiet(shellSymbol(ShellSymbol::back, primaryLabelColor(appearance_)), QStringLiteral("Back"),
                               header);
  back_->setAppearance(appearance_);
  back_->setFixedSize(28, 28);
  connect(back_, &QAbstractButton::clicked, this, action);
  row->addWidget(back_);
  row->addWidget(syncLabel(title, 13, QFont::Medium, header));
  row->addStretch(1);
  return header;
}

void SyncSignInPages::buildPage() {
  if (page_) {
    page_->hide();
    page_->deleteLater();
  }
  clearControls();
  shown_ = signIn_.step();
  previewShown_ = signIn_.preview().has_value();
  page_ = new QWidget(this);
  auto* column = new QVBoxLayout(page_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(shown_ == Step::choices ? 14 : 12);

  switch (shown_) {
  case Step::choices: {
    intro_ = syncWrappingLabel(QString(), 12, appearance_, true, page_);
    column->addWidget(intro_);
    auto* row = new QHBoxLayout;
    row->setSpacing(16);
    google_ = new GoogleSignInButton(page_);
    connect(google_, &QAbstractButton::clicked, this, [this] { signIn_.google(); });
    row->addWidget(google_);
    loading_ = syncProgress(QStringLiteral("Loading sign-in options"), page_);
    row->addWidget(loading_);
    useEmail_ = compactAction(QStringLiteral("Use email"), appearance_, page_);
    connect(useEmail_, &QAbstractButton::clicked, this, [this] {
      signIn_.cancel();
      signIn_.setStep(Step::email);
    });
    row->addWidget(useEmail_);
    row->addStretch(1);
    column->addLayout(row);
    unlock_ = compactAction(QStringLiteral("Unlock saved connection"), appearance_, page_);
    connect(unlock_, &QAbstractButton::clicked, this, [this] { sync_.restore(true); });
    column->addWidget(unlock_, 0, Qt::AlignLeft);
    column->addWidget(
        syncSecondaryLabel(QStringLiteral("Your writing stays available offline."), 12, appearance_, page_));
    break;
  }
  case Step::email: {
    column->addWidget(backHeader(QStringLiteral("Continue with email"), [this] { signIn_.cancel(); }));
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    emailField_ = new QLineEdit(page_);
    emailField_->setPlaceholderText(QStringLiteral("name@example.com"));
    emailField_->setAccessibleName(QStringLiteral("Email address"));
    emailField_->setText(signIn_.email());
    emailField_->setMinimumWidth(240);
    connect(emailField_, &QLineEdit::textEdited, this, [this](const QString& text) { signIn_.setEmail(text); });
    connect(emailField_, &QLineEdit::returnPressed, this, [this] { signIn_.sendCode(); });
    row->addWidget(emailField_);
    send_ = ControlButton::toolbarAction(QStringLiteral("Send code"), ControlEmphasis::primary, false, page_);
    send_->setAppearance(appearance_);
    connect(send_, &QAbstractButton::clicked, this, [this] { signIn_.sendCode(); });
    row->addWidget(send_);
    working_ = syncProgress(QStringLiteral("Working"), page_);
    row->addWidget(working_);
    row->addStretch(1);
    column->addLayout(row);
    column->addWidget(syncSecondaryLabel(QStringLiteral("We’ll email you a six-digit code. No password to remember."),
                                         11, appearance_, page_));
    cooldown_ = syncSecondaryLabel(QString(), 11, appearance_, page_);
    column->addWidget(cooldown_);
    break;
  }
  case Step::code: {
    column->addWidget(backHeader(QStringLiteral("Check your email"), [this] {
      signIn_.cancel();
      signIn_.setStep(Step::email);
    }));
    column->addWidget(syncWrappingLabel(QStringLiteral("Enter the code sent to ") + signIn_.email() +
                                            QStringLiteral(". It expires in 5 minutes."),
                                        12, appearance_, true, page_));
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    codeField_ = new QLineEdit(page_);
    codeField_->setPlaceholderText(QStringLiteral("6-digit code"));
    codeField_->setAccessibleName(QStringLiteral("Email sign-in code"));
    QFont mono = codeField_->font();
    mono.setFamily(QStringLiteral("monospace"));
    mono.setStyleHint(QFont::Monospace);
    mono.setPixelSize(16);
    mono.setWeight(QFont::Medium);
    codeField_->setFont(mono);
    codeField_->setFixedWidth(150);
    codeField_->setText(signIn_.code());
    connect(codeField_, &QLineEdit::textChanged, this, [this](const QString& text) {
      const QString digits = codeDigits(text);
      if (digits != text) {
        codeField_->setText(digits);
        return;
      }
      signIn_.setCode(digits);
    });
    connect(codeField_, &QLineEdit::returnPressed, this, [this] { signIn_.verifyCode(); });
    row->addWidget(codeField_);
    continue_ = ControlButton::toolbarAction(QStringLiteral("Continue"), ControlEmphasis::primary, false, page_);
    continue_->setAppearance(appearance_);
    connect(continue_, &QAbstractButton::clicked, this, [this] { signIn_.verifyCode(); });
    row->addWidget(continue_);
    working_ = syncProgress(QStringLiteral("Working"), page_);
    row->addWidget(working_);
    row->addStretch(1);
    column->addLayout(row);
    resend_ = compactAction(QStringLiteral("Resend code"), appearance_, page_);
    QFont small = resend_->font();
    small.setPixelSize(11);
    resend_->setFont(small);
    connect(resend_, &QAbstractButton::clicked, this, [this] { signIn_.sendCode(); });
    column->addWidget(resend_, 0, Qt::AlignLeft);
    break;
  }
  case Step::browser: {
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    row->addWidget(syncProgress(QStringLiteral("Waiting for the browser"), page_));
    row->addWidget(syncSecondaryLabel(QStringLiteral("Finish signing in with Google…"), 12, appearance_, page_));
    row->addStretch(1);
    column->addLayout(row);
    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    cancel_ = makeSettingsActionButton(QStringLiteral("Cancel"), ControlEmphasis::quiet, false, appearance_, page_);
    connect(cancel_, &QAbstractButton::clicked, this, [this] { signIn_.cancel(); });
    actions->addWidget(cancel_);
    column->addLayout(actions);
    break;
  }
  case Step::preview: {
    auto* checking = new QWidget(page_);
    auto* row = new QHBoxLayout(checking);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(syncProgress(QStringLiteral("Checking your account"), checking));
    checking_ = syncSecondaryLabel(QStringLiteral("Checking your account…"), 12, appearance_, checking);
    row->addWidget(checking_);
    row->addStretch(1);
    column->addWidget(checking);
    previewIssue_ = new SettingsIssueText(QString(), appearance_, page_);
    column->addWidget(previewIssue_);
    auto* actions = new QHBoxLayout;
    actions->setSpacing(12);
    actions->addStretch(1);
    cancel_ = makeSettingsActionButton(QStringLiteral("Cancel"), ControlEmphasis::quiet, false, appearance_, page_);
    connect(cancel_, &QAbstractButton::clicked, this, [this] { signIn_.cancel(); });
    actions->addWidget(cancel_);
    tryAgain_ =
        makeSettingsActionButton(QStringLiteral("Try again"), ControlEmphasis::primary, false, appearance_, page_);
    connect(tryAgain_, &QAbstractButton::clicked, this, [this] {
      if (signIn_.step() == Step::preview) signIn_.loadPreview();
    });
    actions->addWidget(tryAgain_);
    column->addLayout(actions);
    break;
  }
  case Step::confirm: {
    const std::optional<SignInPreview>& preview = signIn_.preview();
    if (!preview) break;
    auto* account = new QHBoxLayout;
    account->setSpacing(8);
    auto* icon = new QLabel(page_);
    icon->setPixmap(syncSymbol(SyncSymbol::person, primaryLabelColor(appearance_)).pixmap(16, 16));
    account->addWidget(icon);
    QLabel* email = syncLabel(preview->email, 14, QFont::Medium, page_);
    email->setTextInteractionFlags(Qt::TextSelectableByMouse);
    account->addWidget(email);
    account->addStretch(1);
    column->addLayout(account);
    const QString explanation =
        sync_.configured() ? QStringLiteral("Connect this account to your existing library. Your thoughts, workspaces, "
                                            "and connections stay together.")
        : preview->hasLibrary
            ? QStringLiteral("Your saved library will appear here. Any writing already on this computer will be added "
                             "to it. A local recovery copy is made first.")
            : QStringLiteral("Your thoughts and workspaces will sync to this account. Sign in with it on your other "
                             "computer to pick up where you left off.");
    column->addWidget(syncWrappingLabel(explanation, 12, appearance_, true, page_));
    auto* actions = new QHBoxLayout;
    actions->setSpacing(12);
    working_ = syncProgress(QStringLiteral("Working"), page_);
    actions->addWidget(working_);
    actions->addStretch(1);
    cancel_ = makeSettingsActionButton(QStringLiteral("Cancel"), ControlEmphasis::quiet, false, appearance_, page_);
    connect(cancel_, &QAbstractButton::clicked, this, [this] { signIn_.cancel(); });
    actions->addWidget(cancel_);
    connect_ = makeSettingsActionButton(sync_.configured() ? QStringLiteral("Connect account")
                                                           : QStringLiteral("Connect library"),
                                        ControlEmphasis::primary, false, appearance_, page_);
    connect(connect_, &QAbstractButton::clicked, this, [this] { signIn_.connect(); });
    actions->addWidget(connect_);
    column->addLayout(actions);
    break;
  }
  }
  column_->addWidget(page_);
  built_ = true;
}

void SyncSignInPages::refresh() {
  if (!built_ || signIn_.step() != shown_ ||
      (shown_ == Step::confirm && signIn_.preview().has_value() != previewShown_)) {
    const bool stepChanged = built_ && signIn_.step() != shown_;
    buildPage();
    if (stepChanged) focusCurrentField();
  }
  const bool working = signIn_.working();
  const bool busy = sync_.busy();
  const std::optional<SignInOptions>& options = signIn_.options();
  switch (shown_) {
  case Step::choices: {
    const bool configured = sync_.configured();
    const bool credential = sync_.credential().has_value();
    const QString intro = !configured ? QStringLiteral("Sign in to sync your library across computers.")
                          : !credential
                              ? QStringLiteral("Sign in with the same account to reconnect this library. Your writing "
                                               "is still here.")
                              : QStringLiteral("Sign in to connect this library to your account.");
    if (intro_->text() != intro) intro_->setText(intro);
    google_->setEnabled(options && options->google && !working && !busy);
    loading_->setVisible(signIn_.loading());
    useEmail_->setVisible(options && options->email);
    useEmail_->setEnabled(!working && !busy);
    unlock_->setVisible(configured && !credential && sync_.canUnlockSavedConnection());
    unlock_->setEnabled(!busy);
    break;
  }
  case Step::email:
    emailField_->setEnabled(!working);
    if (emailField_->text() != signIn_.email()) emailField_->setText(signIn_.email());
    working_->setVisible(working);
    back_->setEnabled(!working);
    break;
  case Step::code:
    codeField_->setEnabled(!working);
    if (codeField_->text() != signIn_.code()) codeField_->setText(signIn_.code());
    continue_->setEnabled(signIn_.validCode() && !working);
    working_->setVisible(working);
    back_->setEnabled(!working);
    break;
  case Step::browser: break;
  case Step::preview:
    checking_->parentWidget()->setVisible(working);
    previewIssue_->setVisible(!working && signIn_.issue().has_value());
    if (signIn_.issue()) previewIssue_->setMessage(*signIn_.issue());
    tryAgain_->setVisible(!working);
    tryAgain_->setEnabled(!busy);
    break;
  case Step::confirm:
    if (!connect_) break;
    working_->setVisible(working);
    cancel_->setEnabled(!working && !busy);
    connect_->setEnabled(!working && !busy);
    break;
  }
  refreshTimeline();
}

void SyncSignInPages::refreshTimeline() {
  const Timestamp now = signIn_.clock().now();
  const bool working = signIn_.working();
  if (send_) {
    const int remaining = signIn_.sendCooldownRemaining(now);
    send_->setEnabled(signIn_.validEmail() && remaining == 0 && !working);
    const QString text = signIn_.validEmail() && remaining > 0
                             ? QStringLiteral("You can request another code in %1s.").arg(remaining)
                             : QString();
    if (cooldown_->text() != text) cooldown_->setText(text);
    cooldown_->setVisible(!text.isEmpty());
  }
  if (resend_) {
    const int remaining = static_cast<int>(std::ceil(std::max(0.0, signIn_.resendAt().secondsSince(now))));
    retitle(resend_,
            remaining > 0 ? QStringLiteral("Resend code in %1s").arg(remaining) : QStringLiteral("Resend code"));
    resend_->setEnabled(remaining == 0 && !working);
  }
}

void SyncSignInPages::focusCurrentField() {
  QPointer<SyncSignInPages> self(this);
  onNextTurn(this, [self] {
    if (!self) return;
    if (self->emailField_ && self->shown_ == Step::email) self->emailField_->setFocus(Qt::OtherFocusReason);
    if (self->codeField_ && self->shown_ == Step::code) self->codeField_->setFocus(Qt::OtherFocusReason);
  });
}

void SyncSignInPages::keyPressEvent(QKeyEvent* event) {
  // The confirmation answers Return and Escape, unless a request is working.
  if (shown_ == Step::confirm && connect_) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && connect_->isEnabled()) {
      connect_->click();
      return;
    }
    if (event->key() == Qt::Key_Escape && cancel_->isEnabled()) {
      cancel_->click();
      return;
    }
  }
  QWidget::keyPressEvent(event);
}

} // namespace velmora
