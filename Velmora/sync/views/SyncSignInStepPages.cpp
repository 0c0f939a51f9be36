/*
 * Builds the controls of the sign-in steps and maps the model's state onto them. Constructors
 * create the controls once and connect them to calls on the sign-in model, or on the controller
 * for unlocking; refresh() later sets texts, visibility and enabled state from the model and the
 * activity flags. Typed text goes into the model as it is edited and is written back to a field
 * only where the two differ. The email and code pages have a second update, refreshTimeline(), for
 * the cooldown and the button that waits for it, since both change with time alone.
 */
#include "Velmora/sync/views/SyncSignInStepPages.h"

#include "Velmora/controls/ControlButton.h"
#include "Velmora/controls/SettingsRows.h"
#include "Velmora/controls/look/ControlSurface.h"
#include "Velmora/controls/look/SymbolCatalog.h"
#include "Velmora/sync/SyncController.h"
#include "Velmora/sync/views/GoogleSignInButton.h"
#include "Velmora/sync/views/SyncSignInPages.h"
#include "Velmora/sync/views/SyncSymbols.h"
#include "Velmora/sync/views/SyncViewParts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QShortcut>
#include <QVBoxLayout>

#include <cmath>

namespace velmora {

namespace {

using Step = AccountSignIn::Step;

// Installs the column as the widget's layout, so the widget must not have one yet. The confirm
// page calls this twice, for itself and for its body.
QVBoxLayout* pageColumn(QWidget* page, int spacing) {
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(spacing);
  return column;
}

ControlButton* compactAction(const QString& title, Appearance appearance, QWidget* parent) {
  ControlButton* button = ControlButton::toolbarAction(title, ControlEmphasis::quiet, true, parent);
  button->setAppearance(appearance);
  return button;
}

ControlButton* primaryAction(const QString& title, Appearance appearance, QWidget* parent) {
  ControlButton* button = ControlButton::toolbarAction(title, ControlEmphasis::primary, false, parent);
  button->setAppearance(appearance);
  return button;
}

// Called each second while the code page shows, so an unchanged title returns at once. The size is
// fixed, not left to the layout, and must be taken again from the new text: otherwise "Resend code
// in 30s" would be squeezed into the width of "Resend code".
void retitle(ControlButton* button, const QString& title) {
  if (button->text() == title) return;
  button->setText(title);
  button->setAccessibleName(title);
  button->setFixedSize(button->sizeHint());
}

void setTextIfChanged(QLabel* label, const QString& text) {
  if (label->text() != text) label->setText(text);
}

// A Back arrow before the step's title; the arrow is handed back.
template <class Action>
ControlButton* addBackHeader(QVBoxLayout* column, const QString& title, Appearance appearance, Action action) {
  // parentWidget() yields the page only once the column is installed on it, so pageColumn() has to
  // run before this. The header is also the context of the click connection, which therefore ends
  // with it.
  auto* header = new QWidget(column->parentWidget());
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  ControlButton* back = ControlButton::quiet(symbolIcon(QStringLiteral("chevron.left"), primaryLabelColor(appearance)),
                                             QStringLiteral("Back"), header);
  back->setAppearance(appearance);
  back->setFixedSize(28, 28);
  QObject::connect(back, &QAbstractButton::clicked, header, action);
  row->addWidget(back);
  row->addWidget(syncLabel(title, 13, QFont::Medium, header));
  row->addStretch(1);
  column->addWidget(header);
  return back;
}

ControlButton* addCancel(QHBoxLayout* actions, AccountSignIn& signIn, Appearance appearance, QWidget* page) {
  ControlButton* cancel =
      makeSettingsActionButton(QStringLiteral("Cancel"), ControlEmphasis::quiet, false, appearance, page);
  // The model is captured by reference and has to outlive the page; the page as context ends the
  // connection when it is destroyed.
  QObject::connect(cancel, &QAbstractButton::clicked, page, [&signIn] { signIn.cancel(); });
  actions->addWidget(cancel);
  return cancel;
}

} // namespace

SignInChoicesPage::SignInChoicesPage(SyncController& sync, AccountSignIn& signIn, Appearance appearance,
                                     QWidget* parent)
    : QWidget(parent), sync_(sync), signIn_(signIn) {
  QVBoxLayout* column = pageColumn(this, 14);
  // Stays empty until refresh(), which picks the text from the controller's state.
  intro_ = syncWrappingLabel(QString(), 12, appearance, true, this);
  column->addWidget(intro_);
  buildMethods(appearance);
  unlock_ = compactAction(QStringLiteral("Unlock saved connection"), appearance, this);
  connect(unlock_, &QAbstractButton::clicked, this, [this] { sync_.restore(true); });
  column->addWidget(unlock_, 0, Qt::AlignLeft);
  column->addWidget(syncSecondaryLabel(QStringLiteral("Your writing stays available offline."), 12, appearance, this));
}

void SignInChoicesPage::buildMethods(Appearance appearance) {
  auto* row = new QHBoxLayout;
  row->setSpacing(16);
  google_ = new GoogleSignInButton(this);
  connect(google_, &QAbstractButton::clicked, this, [this] { signIn_.google(); });
  row->addWidget(google_);
  loading_ = syncProgress(QStringLiteral("Loading sign-in options"), this);
  row->addWidget(loading_);
  useEmail_ = compactAction(QStringLiteral("Use email"), appearance, this);
  connect(useEmail_, &QAbstractButton::clicked, this, [this] {
    // cancel() goes first so that the step set afterwards is the one that stands, whatever step
    // cancelling leaves the model in.
    signIn_.cancel();
    signIn_.setStep(Step::email);
  });
  row->addWidget(useEmail_);
  row->addStretch(1);
  // Relies on the constructor having installed the column already: layout() would be null before
  // that, and the cast holds because pageColumn() creates a QVBoxLayout.
  static_cast<QVBoxLayout*>(layout())->addLayout(row);
}

void SignInChoicesPage::refresh(SignInActivity activity) {
  const bool configured = sync_.configured();
  const bool credential = sync_.credential().has_value();
  // Three cases: no sync set up yet, set up but without a credential, and set up with one. The
  // middle text reassures someone who lost the connection that the library itself is untouched.
  setTextIfChanged(intro_, !configured ? QStringLiteral("Sign in to sync your library across computers.")
                           : !credential
                               ? QStringLiteral("Sign in with the same account to reconnect this library. Your writing "
                                                "is still here.")
                               : QStringLiteral("Sign in to connect this library to your account."));
  const std::optional<SignInOptions>& options = signIn_.options();
  // While the options are still unknown the Google button shows but is disabled, whereas the email
  // button below stays hidden. Each then follows its own flag: with google false and email true,
  // Google remains greyed out and "Use email" appears.
  google_->setEnabled(options && options->google && !activity.working && !activity.busy);
  loading_->setVisible(signIn_.loading());
  useEmail_->setVisible(options && options->email);
  useEmail_->setEnabled(!activity.working && !activity.busy);
  // Offered for a library that is set up but holds no credential, and then only if the controller
  // reports a saved connection it can unlock.
  unlock_->setVisible(configured && !credential && sync_.canUnlockSavedConnection());
  unlock_->setEnabled(!activity.busy);
}

SignInEmailPage::SignInEmailPage(AccountSignIn& signIn, Appearance appearance, QWidget* parent)
    : QWidget(parent), signIn_(signIn) {
  QVBoxLayout* column = pageColumn(this, 12);
  back_ = addBackHeader(column, QStringLiteral("Continue with email"), appearance, [this] { signIn_.cancel(); });
  auto* row = new QHBoxLayout;
  row->setSpacing(10);
  field_ = new QLineEdit(this);
  field_->setObjectName(QStringLiteral("account-email-field"));
  field_->setPlaceholderText(QStringLiteral("name@example.com"));
  field_->setAccessibleName(QStringLiteral("Email address"));
  // Starts from the model's address, so one entered earlier is still there when the page is built.
  field_->setText(signIn_.email());
  field_->setMinimumWidth(240);
  // textEdited fires for the user's edits alone, so the setText() in refresh() is not sent back to
  // the model as if it had been typed.
  connect(field_, &QLineEdit::textEdited, this, [this](const QString& text) { signIn_.setEmail(text); });
  connect(field_, &QLineEdit::returnPressed, this, [this] { signIn_.sendCode(); });
  row->addWidget(field_);
  send_ = primaryAction(QStringLiteral("Send code"), appearance, this);
  connect(send_, &QAbstractButton::clicked, this, [this] { signIn_.sendCode(); });
  row->addWidget(send_);
  working_ = syncProgress(QStringLiteral("Working"), this);
  row->addWidget(working_);
  row->addStretch(1);
  column->addLayout(row);
  column->addWidget(syncSecondaryLabel(QStringLiteral("We’ll email you a six-digit code. No password to remember."), 11,
                                       appearance, this));
  cooldown_ = syncSecondaryLabel(QString(), 11, appearance, this);
  column->addWidget(cooldown_);
}

void SignInEmailPage::refresh(SignInActivity activity) {
  field_->setEnabled(!activity.working);
  // setText() moves the caret to the end, so writing an equal text would disturb someone editing
  // the middle of the address.
  if (field_->text() != signIn_.email()) field_->setText(signIn_.email());
  working_->setVisible(activity.working);
  back_->setEnabled(!activity.working);
}

void SignInEmailPage::refreshTimeline(Timestamp now) {
  const int remaining = signIn_.sendCooldownRemaining(now);
  // Decided here and not in refresh(), because the button must come back when the cooldown runs
  // out even if nothing in the model changes.
  send_->setEnabled(signIn_.validEmail() && remaining == 0 && !signIn_.working());
  // With a valid address and 12 seconds left the label reads "You can request another code in
  // 12s."; with an invalid address it stays empty, as waiting would not enable the button.
  const QString text = signIn_.validEmail() && remaining > 0
                           ? QStringLiteral("You can request another code in %1s.").arg(remaining)
                           : QString();
  setTextIfChanged(cooldown_, text);
  // Hiding the empty label also removes its line and spacing from the column.
  cooldown_->setVisible(!text.isEmpty());
}

SignInCodePage::SignInCodePage(AccountSignIn& signIn, Appearance appearance, QWidget* parent)
    : QWidget(parent), signIn_(signIn) {
  QVBoxLayout* column = pageColumn(this, 12);
  back_ = addBackHeader(column, QStringLiteral("Check your email"), appearance, [this] {
    // Back returns to the email step, so setStep() follows cancel() here as well; the address
    // stays editable there for another try.
    signIn_.cancel();
    signIn_.setStep(Step::email);
  });
  sentTo_ = syncWrappingLabel(QString(), 12, appearance, true, this);
  column->addWidget(sentTo_);
  auto* row = new QHBoxLayout;
  row->setSpacing(10);
  row->addWidget(buildField());
  continue_ = primaryAction(QStringLiteral("Continue"), appearance, this);
  connect(continue_, &QAbstractButton::clicked, this, [this] { signIn_.verifyCode(); });
  row->addWidget(continue_);
  working_ = syncProgress(QStringLiteral("Working"), this);
  row->addWidget(working_);
  row->addStretch(1);
  column->addLayout(row);
  resend_ = compactAction(QStringLiteral("Resend code"), appearance, this);
  // The smaller font is set while building, so the size hints that retitle() takes later are
  // measured with it.
  QFont small = resend_->font();
  small.setPixelSize(11);
  resend_->setFont(small);
  connect(resend_, &QAbstractButton::clicked, this, [this] { signIn_.sendCode(); });
  column->addWidget(resend_, 0, Qt::AlignLeft);
}

QLineEdit* SignInCodePage::buildField() {
  field_ = new QLineEdit(this);
  field_->setObjectName(QStringLiteral("account-code-field"));
  field_->setPlaceholderText(QStringLiteral("6-digit code"));
  field_->setAccessibleName(QStringLiteral("Email sign-in code"));
  QFont mono = field_->font();
  // The style hint lets Qt choose another fixed-width font where no family of that name exists.
  mono.setFamily(QStringLiteral("monospace"));
  mono.setStyleHint(QFont::Monospace);
  mono.setPixelSize(16);
  mono.setWeight(QFont::Medium);
  field_->setFont(mono);
  field_->setFixedWidth(150);
  // Filled before the handler below is connected, so the model's own code is not reported back to
  // it.
  field_->setText(signIn_.code());
  // textChanged also fires for setText(), and the clean-up depends on that. Typing "12a" calls
  // setText("12"), which enters this handler again with clean text and stores "12"; the outer call
  // then returns without storing anything. A pasted "123 456" becomes "123456" in the same way,
  // and a seventh digit is dropped.
  connect(field_, &QLineEdit::textChanged, this, [this](const QString& text) {
    const QString digits = SyncSignInPages::codeDigits(text);
    if (digits != text) {
      field_->setText(digits);
      return;
    }
    signIn_.setCode(digits);
  });
  connect(field_, &QLineEdit::returnPressed, this, [this] { signIn_.verifyCode(); });
  return field_;
}

void SignInCodePage::refresh(SignInActivity activity) {
  setTextIfChanged(sentTo_, QStringLiteral("Enter the code sent to ") + signIn_.email() +
                                QStringLiteral(". It expires in 5 minutes."));
  field_->setEnabled(!activity.working);
  // Written only on a difference, as setText() would move the caret to the end while the user
  // corrects a digit.
  if (field_->text() != signIn_.code()) field_->setText(signIn_.code());
  // Validity is the model's decision; the field itself only limits the input to at most six
  // digits.
  continue_->setEnabled(signIn_.validCode() && !activity.working);
  working_->setVisible(activity.working);
  back_->setEnabled(!activity.working);
}

void SignInCodePage::refreshTimeline(Timestamp now) {
  // Rounds up so the count reaches 0 only when the wait is really over: 29.4 seconds show as 30
  // and 0.2 as 1. A time already past gives a negative difference, which becomes 0.
  const int remaining = static_cast<int>(std::ceil(std::max(0.0, signIn_.resendAt().secondsSince(now))));
  retitle(resend_, remaining > 0 ? QStringLiteral("Resend code in %1s").arg(remaining) : QStringLiteral("Resend code"));
  resend_->setEnabled(remaining == 0 && !signIn_.working());
}

// Has no state to refresh and does not store the model; the Cancel handler alone refers to it.
// Cancel is not disabled here, so the wait for the browser can be ended at any moment.
SignInBrowserPage::SignInBrowserPage(AccountSignIn& signIn, Appearance appearance, QWidget* parent) : QWidget(parent) {
  QVBoxLayout* column = pageColumn(this, 12);
  auto* row = new QHBoxLayout;
  row->setSpacing(12);
  row->addWidget(syncProgress(QStringLiteral("Waiting for the browser"), this));
  row->addWidget(syncSecondaryLabel(QStringLiteral("Finish signing in with Google…"), 12, appearance, this));
  row->addStretch(1);
  column->addLayout(row);
  auto* actions = new QHBoxLayout;
  actions->addStretch(1);
  cancel_ = addCancel(actions, signIn, appearance, this);
  column->addLayout(actions);
}

SignInPreviewPage::SignInPreviewPage(AccountSignIn& signIn, Appearance appearance, QWidget* parent)
    : QWidget(parent), signIn_(signIn) {
  QVBoxLayout* column = pageColumn(this, 12);
  // Spinner and text share a container, so one setVisible() takes both away along with their row.
  checking_ = new QWidget(this);
  auto* row = new QHBoxLayout(checking_);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(12);
  row->addWidget(syncProgress(QStringLiteral("Checking your account"), checking_));
  row->addWidget(syncSecondaryLabel(QStringLiteral("Checking your account…"), 12, appearance, checking_));
  row->addStretch(1);
  column->addWidget(checking_);
  issue_ = new SettingsIssueText(QString(), appearance, this);
  column->addWidget(issue_);
  auto* actions = new QHBoxLayout;
  actions->setSpacing(12);
  actions->addStretch(1);
  cancel_ = addCancel(actions, signIn_, appearance, this);
  tryAgain_ = makeSettingsActionButton(QStringLiteral("Try again"), ControlEmphasis::primary, false, appearance, this);
  connect(tryAgain_, &QAbstractButton::clicked, this, [this] {
    // The model may have left this step before the click is handled; loading a preview then would
    // not belong to the step it is in.
    if (signIn_.step() == Step::preview) signIn_.loadPreview();
  });
  actions->addWidget(tryAgain_);
  column->addLayout(actions);
}

void SignInPreviewPage::refresh(SignInActivity activity) {
  // While the model works, the checking row replaces both the issue text and "Try again";
  // afterwards they swap back, the issue only if there is one.
  checking_->setVisible(activity.working);
  issue_->setVisible(!activity.working && signIn_.issue().has_value());
  // Without an issue the old message is left in place, which does not matter because the text is
  // hidden then.
  if (signIn_.issue()) issue_->setMessage(*signIn_.issue());
  tryAgain_->setVisible(!activity.working);
  tryAgain_->setEnabled(!activity.busy);
}

SignInConfirmPage::SignInConfirmPage(SyncController& sync, AccountSignIn& signIn, Appearance appearance,
                                     QWidget* parent)
    : QWidget(parent), sync_(sync), signIn_(signIn) {
  // The content sits in a body of its own, so it can be hidden when there is no preview while the
  // page stays the shown one.
  body_ = new QWidget(this);
  pageColumn(this, 0)->addWidget(body_);
  QVBoxLayout* column = pageColumn(body_, 12);
  column->addWidget(buildAccount(appearance));
  explanation_ = syncWrappingLabel(QString(), 12, appearance, true, body_);
  column->addWidget(explanation_);
  auto* actions = new QHBoxLayout;
  actions->setSpacing(12);
  working_ = syncProgress(QStringLiteral("Working"), body_);
  actions->addWidget(working_);
  actions->addStretch(1);
  cancel_ = addCancel(actions, signIn_, appearance, body_);
  connect_ =
      makeSettingsActionButton(QStringLiteral("Connect library"), ControlEmphasis::primary, false, appearance, body_);
  connect(connect_, &QAbstractButton::clicked, this, [this] { signIn_.connect(); });
  actions->addWidget(connect_);
  column->addLayout(actions);
  // The window's default and cancel keys: shortcuts of the body, so they
  // answer only while it shows.
  const auto press = [](ControlButton* button) {
    // Keys go through click(), so they run the same handler as the mouse.
    if (button->isEnabled()) button->click();
  };
  // Qt reports the main Return key and the keypad's Enter as different keys, so each needs its own
  // shortcut. They are kept in a list for refresh() to switch on and off.
  for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
    auto* shortcut = new QShortcut(QKeySequence(key), body_);
    connect(shortcut, &QShortcut::activated, this, [this, press] { press(connect_); });
    connectKeys_.push_back(shortcut);
  }
  cancelKey_ = new QShortcut(QKeySequence(Qt::Key_Escape), body_);
  connect(cancelKey_, &QShortcut::activated, this, [this, press] { press(cancel_); });
  // Nothing can be confirmed before a preview exists; refresh() shows the body once it does.
  body_->hide();
}

QWidget* SignInConfirmPage::buildAccount(Appearance appearance) {
  auto* account = new QWidget(body_);
  auto* row = new QHBoxLayout(account);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  auto* icon = new QLabel(account);
  icon->setPixmap(syncSymbol(SyncSymbol::person, primaryLabelColor(appearance)).pixmap(16, 16));
  row->addWidget(icon);
  email_ = syncLabel(QString(), 14, QFont::Medium, account);
  // Lets the user select and copy the address that is about to be connected.
  email_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  row->addWidget(email_);
  row->addStretch(1);
  return account;
}

void SignInConfirmPage::refresh(SignInActivity activity) {
  const std::optional<SignInPreview>& preview = signIn_.preview();
  body_->setVisible(preview.has_value());
  // Everything below reads the preview. The labels keep their last texts, unseen in the hidden
  // body.
  if (!preview) return;
  const bool configured = sync_.configured();
  setTextIfChanged(email_, preview->email);
  // A library already set up here takes precedence: when configured is true, the first text is
  // used whether or not the account has a saved library. hasLibrary decides only for a computer
  // without one, between joining the saved library and starting to sync to the account.
  setTextIfChanged(
      explanation_,
      configured ? QStringLiteral("Connect this account to your existing library. Your thoughts, workspaces, "
                                  "and connections stay together.")
      : preview->hasLibrary
          ? QStringLiteral("Your saved library will appear here. Any writing already on this computer will be added "
                           "to it. A local recovery copy is made first.")
          : QStringLiteral("Your thoughts and workspaces will sync to this account. Sign in with it on your other "
                           "computer to pick up where you left off."));
  // Follows the same condition as the explanation, so the button and the text above it describe
  // the same action.
  setSettingsButtonTitle(connect_, configured ? QStringLiteral("Connect account") : QStringLiteral("Connect library"));
  working_->setVisible(activity.working);
  cancel_->setEnabled(!activity.working && !activity.busy);
  connect_->setEnabled(!activity.working && !activity.busy);
  // A disabled key is left to the focused control.
  for (QShortcut* shortcut : connectKeys_) shortcut->setEnabled(connect_->isEnabled());
  // The keys copy the buttons' state, so this and the loop above must stay after both setEnabled()
  // calls; earlier they would take the state of the previous refresh.
  cancelKey_->setEnabled(cancel_->isEnabled());
}

} // namespace velmora
