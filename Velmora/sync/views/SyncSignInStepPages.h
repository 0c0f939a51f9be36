#pragma once
// One page per step of the e-mail or Google sign-in, each built once and
// brought up to date in place from the sign-in model: they only show its
// state and call its operations.

#include "Velmora/controls/look/ControlPalette.h"

#ifndef Q_MOC_RUN
#include "Velmora/sync/AccountSignIn.h"
#endif

#include <QWidget>

#include <vector>

class QLabel;
class QLineEdit;
class QProgressBar;
class QShortcut;

namespace velmora {

class ControlButton;
class GoogleSignInButton;
class SettingsIssueText;
class SyncController;

// What every step shows its controls by: whether the model is working on a
// request and whether the sync controller is busy.
struct SignInActivity {
  bool working = false;
  bool busy = false;
};

// The choice of a method: Google in the browser, a code by e-mail, or the
// saved connection unlocked.
class SignInChoicesPage final : public QWidget {
  Q_OBJECT
public:
  SignInChoicesPage(SyncController& sync, AccountSignIn& signIn, Appearance appearance, QWidget* parent);
  void refresh(SignInActivity activity);

  QLabel* intro() const { return intro_; }
  GoogleSignInButton* google() const { return google_; }
  ControlButton* useEmail() const { return useEmail_; }
  ControlButton* unlock() const { return unlock_; }

private:
  void buildMethods(Appearance appearance);

  SyncController& sync_;
  AccountSignIn& signIn_;
  QLabel* intro_ = nullptr;
  GoogleSignInButton* google_ = nullptr;
  QProgressBar* loading_ = nullptr;
  ControlButton* useEmail_ = nullptr;
  ControlButton* unlock_ = nullptr;
};

// The address a code is sent to, with the cooldown between two requests.
class SignInEmailPage final : public QWidget {
  Q_OBJECT
public:
  SignInEmailPage(AccountSignIn& signIn, Appearance appearance, QWidget* parent);
  void refresh(SignInActivity activity);
  void refreshTimeline(Timestamp now);

  ControlButton* back() const { return back_; }
  QLineEdit* field() const { return field_; }
  ControlButton* send() const { return send_; }
  QLabel* cooldown() const { return cooldown_; }

private:
  AccountSignIn& signIn_;
  ControlButton* back_ = nullptr;
  QLineEdit* field_ = nullptr;
  ControlButton* send_ = nullptr;
  QProgressBar* working_ = nullptr;
  QLabel* cooldown_ = nullptr;
};

// The six-digit code from the e-mail, and its resend countdown.
class SignInCodePage final : public QWidget {
  Q_OBJECT
public:
  SignInCodePage(AccountSignIn& signIn, Appearance appearance, QWidget* parent);
  void refresh(SignInActivity activity);
  void refreshTimeline(Timestamp now);

  ControlButton* back() const { return back_; }
  QLineEdit* field() const { return field_; }
  ControlButton* continueButton() const { return continue_; }
  ControlButton* resend() const { return resend_; }

private:
  QLineEdit* buildField();

  AccountSignIn& signIn_;
  ControlButton* back_ = nullptr;
  QLabel* sentTo_ = nullptr;
  QLineEdit* field_ = nullptr;
  ControlButton* continue_ = nullptr;
  QProgressBar* working_ = nullptr;
  ControlButton* resend_ = nullptr;
};

// The wait while the person signs in with Google in the browser.
class SignInBrowserPage final : public QWidget {
  Q_OBJECT
public:
  SignInBrowserPage(AccountSignIn& signIn, Appearance appearance, QWidget* parent);

  ControlButton* cancel() const { return cancel_; }

private:
  ControlButton* cancel_ = nullptr;
};

// The account being looked up, or why it could not be.
class SignInPreviewPage final : public QWidget {
  Q_OBJECT
public:
  SignInPreviewPage(AccountSignIn& signIn, Appearance appearance, QWidget* parent);
  void refresh(SignInActivity activity);

  ControlButton* cancel() const { return cancel_; }
  ControlButton* tryAgain() const { return tryAgain_; }
  SettingsIssueText* issue() const { return issue_; }

private:
  AccountSignIn& signIn_;
  QWidget* checking_ = nullptr;
  SettingsIssueText* issue_ = nullptr;
  ControlButton* cancel_ = nullptr;
  ControlButton* tryAgain_ = nullptr;
};

// The account found and what connecting it does to this library; empty
// until the model holds the preview. While it shows, Return connects and
// Escape cancels wherever the window's keyboard focus is (the sidebar keeps
// it when the page was reached from there), unless a request is working.
class SignInConfirmPage final : public QWidget {
  Q_OBJECT
public:
  SignInConfirmPage(SyncController& sync, AccountSignIn& signIn, Appearance appearance, QWidget* parent);
  void refresh(SignInActivity activity);

  bool holdsPreview() const { return !body_->isHidden(); }
  ControlButton* cancel() const { return cancel_; }
  ControlButton* connectButton() const { return connect_; }

private:
  QWidget* buildAccount(Appearance appearance);

  SyncController& sync_;
  AccountSignIn& signIn_;
  QWidget* body_ = nullptr;
  QLabel* email_ = nullptr;
  QLabel* explanation_ = nullptr;
  QProgressBar* working_ = nullptr;
  ControlButton* cancel_ = nullptr;
  ControlButton* connect_ = nullptr;
  std::vector<QShortcut*> connectKeys_;
  QShortcut* cancelKey_ = nullptr;
};

} // namespace velmora
