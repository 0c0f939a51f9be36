#pragma once
// The sign-in page of the Account settings while the library is not signed
// in: one page per step of the sign-in model, from the choice
// of a method (Google in the desktop's browser, or a six-digit code sent by
// e-mail) through the e-mail and code entry, the wait for the browser and
// the account preview to the confirmation that connects this library. The
// pages hold no flow of their own: they show the model's published state
// and call its operations (and the controller's restore to unlock a saved
// connection). Each page is built once and only the step's page shows (the
// others take no room); every change brings it up to date in place; a
// one-second timer only rewrites the cooldown texts. Every control that would start a request is
// disabled while the model is working or the controller busy.

#include "Velmora/controls/look/ControlPalette.h"

#ifndef Q_MOC_RUN
#include "Velmora/sync/AccountSignIn.h"
#endif

#include <QWidget>

class QLabel;
class QLineEdit;
class QTimer;

namespace velmora {

class ControlButton;
class GoogleSignInButton;
class SettingsIssueText;
class SignInBrowserPage;
class SignInChoicesPage;
class SignInCodePage;
class SignInConfirmPage;
class SignInEmailPage;
class SignInPreviewPage;
class SyncController;

class SyncSignInPages final : public QWidget {
  Q_OBJECT
public:
  SyncSignInPages(SyncController& sync, AccountSignIn& signIn, Appearance appearance, QWidget* parent = nullptr);

  // Brings the shown page up to date (another page when the step changed).
  void refresh();
  // The cooldown texts at the model's clock.
  void refreshTimeline();
  // Gives keyboard focus to the step's field, one turn of the event loop later.
  void focusCurrentField();

  AccountSignIn::Step shownStep() const { return shown_; }
  // The controls of the shown page; null when the page has none.
  GoogleSignInButton* googleButton() const;
  ControlButton* useEmailButton() const;
  ControlButton* unlockButton() const;
  ControlButton* backButton() const;
  QLineEdit* emailField() const;
  ControlButton* sendButton() const;
  QLabel* cooldownLabel() const;
  QLineEdit* codeField() const;
  ControlButton* continueButton() const;
  ControlButton* resendButton() const;
  ControlButton* cancelButton() const;
  ControlButton* tryAgainButton() const;
  ControlButton* connectButton() const;
  QLabel* introLabel() const;
  SettingsIssueText* previewIssue() const;

  // The first six ASCII digits of a text, in order.
  static QString codeDigits(const QString& text);

private:
  void turnTo(AccountSignIn::Step step);
  QWidget* pageOf(AccountSignIn::Step step) const;
  bool confirming() const;

  SyncController& sync_;
  AccountSignIn& signIn_;
  QTimer* timeline_ = nullptr;
  AccountSignIn::Step shown_ = AccountSignIn::Step::choices;

  SignInChoicesPage* choices_ = nullptr;
  SignInEmailPage* email_ = nullptr;
  SignInCodePage* code_ = nullptr;
  SignInBrowserPage* browser_ = nullptr;
  SignInPreviewPage* preview_ = nullptr;
  SignInConfirmPage* confirm_ = nullptr;
};

} // namespace velmora
