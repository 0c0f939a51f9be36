#pragma once
// The sign-in page of the Account settings while the library is not signed
// in: one page per step of the sign-in model, from the choice of a method
// (Google in the desktop's browser, or a six-digit code sent by e-mail)
// through the e-mail and code entry, the wait for the browser and the
// account preview to the confirmation that connects this library. The pages
// hold no flow of their own: they show the model's published state and call
// its operations (and the controller's restore to unlock a saved
// connection). A page is built when its step comes and brought up to date
// in place on every change; a one-second timer only rewrites the cooldown
// texts. Every control that would start a request is disabled while the
// model is working or the controller busy.

#include "Velmora/controls/look/ControlPalette.h"

#ifndef Q_MOC_RUN
#include "Velmora/sync/AccountSignIn.h"
#endif

#include <QPointer>
#include <QWidget>

class QLabel;
class QLineEdit;
class QProgressBar;
class QTimer;
class QVBoxLayout;

namespace velmora {

class ControlButton;
class GoogleSignInButton;
class SettingsIssueText;
class SyncController;

class SyncSignInPages final : public QWidget {
  Q_OBJECT
public:
  SyncSignInPages(SyncController& sync, AccountSignIn& signIn, Appearance appearance, QWidget* parent = nullptr);

  // Brings the shown page up to date (a new page when the step changed).
  void refresh();
  // The cooldown texts at the model's clock.
  void refreshTimeline();
  // Gives keyboard focus to the step's field, one turn of the event loop later.
  void focusCurrentField();

  AccountSignIn::Step shownStep() const { return shown_; }
  // The controls of the shown page; null when the page has none.
  GoogleSignInButton* googleButton() const { return google_; }
  ControlButton* useEmailButton() const { return useEmail_; }
  ControlButton* unlockButton() const { return unlock_; }
  ControlButton* backButton() const { return back_; }
  QLineEdit* emailField() const { return emailField_; }
  ControlButton* sendButton() const { return send_; }
  QLabel* cooldownLabel() const { return cooldown_; }
  QLineEdit* codeField() const { return codeField_; }
  ControlButton* continueButton() const { return continue_; }
  ControlButton* resendButton() const { return resend_; }
  ControlButton* cancelButton() const { return cancel_; }
  ControlButton* tryAgainButton() const { return tryAgain_; }
  ControlButton* connectButton() const { return connect_; }
  QLabel* introLabel() const { return intro_; }
  SettingsIssueText* previewIssue() const { return previewIssue_; }

  // The first six ASCII digits of a text, in order.
  static QString codeDigits(const QString& text);

protected:
  void keyPressEvent(QKeyEvent* event) override;

private:
  void buildPage();
  QWidget* backHeader(const QString& title, const std::function<void()>& action);
  void clearControls();

  SyncController& sync_;
  AccountSignIn& signIn_;
  Appearance appearance_;
  QTimer* timeline_ = nullptr;
  QVBoxLayout* column_ = nullptr;
  QWidget* page_ = nullptr;
  AccountSignIn::Step shown_ = AccountSignIn::Step::choices;
  bool built_ = false;
  bool previewShown_ = false;

  GoogleSignInButton* google_ = nullptr;
  QProgressBar* loading_ = nullptr;
  ControlButton* useEmail_ = nullptr;
  ControlButton* unlock_ = nullptr;
  QLabel* intro_ = nullptr;
  ControlButton* back_ = nullptr;
  QLineEdit* emailField_ = nullptr;
  ControlButton* send_ = nullptr;
  QProgressBar* working_ = nullptr;
  QLabel* cooldown_ = nullptr;
  QLineEdit* codeField_ = nullptr;
  ControlButton* continue_ = nullptr;
  ControlButton* resend_ = nullptr;
  ControlButton* cancel_ = nullptr;
  ControlButton* tryAgain_ = nullptr;
  ControlButton* connect_ = nullptr;
  QLabel* checking_ = nullptr;
  SettingsIssueText* previewIssue_ = nullptr;
};

} // namespace velmora
