/*
 * Keeps six step pages in one column and shows the one for the model's current step. refresh()
 * takes in changes: it turns the page when the model's step differs from shown_, hands the page
 * the working and busy flags, then updates the cooldowns. The step belongs to the model; shown_
 * just remembers which page is up, and the accessors check it so that controls of hidden pages
 * come back as null. A timer repeats the cooldown part each second, because remaining time shrinks
 * without any change in the model.
 */
#include "Velmora/sync/views/SyncSignInPages.h"

#include "Velmora/controls/ControlButton.h"
#include "Velmora/sync/SyncController.h"
#include "Velmora/sync/views/SyncSignInStepPages.h"

#include "core/foundation/NextTurn.h"

#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace velmora {

using Step = AccountSignIn::Step;

QString SyncSignInPages::codeDigits(const QString& text) {
  QString digits;
  for (const QChar c : text) {
    // QChar::isDigit() would also accept digits of other scripts, hence the plain range. "12
    // 34-5678" gives "123456": separators are dropped and the loop ends at the sixth digit.
    if (c.unicode() >= '0' && c.unicode() <= '9') digits += c;
    if (digits.size() == 6) break;
  }
  return digits;
}

SyncSignInPages::SyncSignInPages(SyncController& sync, AccountSignIn& signIn, Appearance appearance, QWidget* parent)
    : QWidget(parent), sync_(sync), signIn_(signIn) {
  setObjectName(QStringLiteral("account-sign-in-pages"));
  // A column of pages with one shown, rather than a stacked layout: that
  // would be as tall as the tallest page.
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  choices_ = new SignInChoicesPage(sync_, signIn_, appearance, this);
  email_ = new SignInEmailPage(signIn_, appearance, this);
  code_ = new SignInCodePage(signIn_, appearance, this);
  browser_ = new SignInBrowserPage(signIn_, appearance, this);
  preview_ = new SignInPreviewPage(signIn_, appearance, this);
  confirm_ = new SignInConfirmPage(sync_, signIn_, appearance, this);
  // Hidden explicitly, since a child that was not would appear together with its parent. The
  // layout gives hidden pages no room.
  for (QWidget* page : std::initializer_list<QWidget*>{choices_, email_, code_, browser_, preview_, confirm_}) {
    page->hide();
    column->addWidget(page);
  }
  // Must come before refresh(), which turns the page only on a difference: shown_ starts at
  // choices, so a model already at that step would leave all pages hidden.
  turnTo(signIn_.step());
  timeline_ = new QTimer(this);
  timeline_->setInterval(1000);
  connect(timeline_, &QTimer::timeout, this, &SyncSignInPages::refreshTimeline);
  timeline_->start();
  refresh();
}

QWidget* SyncSignInPages::pageOf(Step step) const {
  switch (step) {
  case Step::choices: return choices_;
  case Step::email: return email_;
  case Step::code: return code_;
  case Step::browser: return browser_;
  case Step::preview: return preview_;
  case Step::confirm: return confirm_;
  }
  return choices_;
}

// Hiding comes first, so the column does not hold two visible pages, and turning to the step
// already shown still ends with its page visible.
void SyncSignInPages::turnTo(Step step) {
  pageOf(shown_)->hide();
  shown_ = step;
  pageOf(step)->show();
}

void SyncSignInPages::refresh() {
  // Focus moves only when the page turns; doing it on each refresh would pull it away from
  // whatever control the user is in.
  if (signIn_.step() != shown_) {
    turnTo(signIn_.step());
    focusCurrentField();
  }
  const SignInActivity activity{signIn_.working(), sync_.busy()};
  switch (shown_) {
  case Step::choices: choices_->refresh(activity); break;
  case Step::email: email_->refresh(activity); break;
  case Step::code: code_->refresh(activity); break;
  // The browser page has fixed text and a Cancel button, so there is nothing to update.
  case Step::browser: break;
  case Step::preview: preview_->refresh(activity); break;
  case Step::confirm: confirm_->refresh(activity); break;
  }
  // Needed after the page's own refresh too, because the send and resend buttons get their enabled
  // state from the timeline part.
  refreshTimeline();
}

void SyncSignInPages::refreshTimeline() {
  const Timestamp now = signIn_.clock().now();
  if (shown_ == Step::email) email_->refreshTimeline(now);
  if (shown_ == Step::code) code_->refreshTimeline(now);
}

void SyncSignInPages::focusCurrentField() {
  QPointer<SyncSignInPages> self(this);
  // The step is read when the call runs, not when it is queued, so if the page has turned again by
  // then, the field that gets focus is the one now showing.
  onNextTurn(this, [self] {
    if (!self) return;
    if (self->shown_ == Step::email) self->email_->field()->setFocus(Qt::OtherFocusReason);
    if (self->shown_ == Step::code) self->code_->field()->setFocus(Qt::OtherFocusReason);
  });
}

// The confirm page can be up without a preview; its Cancel and Connect buttons then count as
// absent and their accessors return null.
bool SyncSignInPages::confirming() const {
  return shown_ == Step::confirm && confirm_->holdsPreview();
}

GoogleSignInButton* SyncSignInPages::googleButton() const {
  return shown_ == Step::choices ? choices_->google() : nullptr;
}
ControlButton* SyncSignInPages::useEmailButton() const {
  return shown_ == Step::choices ? choices_->useEmail() : nullptr;
}
ControlButton* SyncSignInPages::unlockButton() const {
  return shown_ == Step::choices ? choices_->unlock() : nullptr;
}
QLabel* SyncSignInPages::introLabel() const {
  return shown_ == Step::choices ? choices_->intro() : nullptr;
}
ControlButton* SyncSignInPages::backButton() const {
  return shown_ == Step::email ? email_->back() : shown_ == Step::code ? code_->back() : nullptr;
}
QLineEdit* SyncSignInPages::emailField() const {
  return shown_ == Step::email ? email_->field() : nullptr;
}
ControlButton* SyncSignInPages::sendButton() const {
  return shown_ == Step::email ? email_->send() : nullptr;
}
QLabel* SyncSignInPages::cooldownLabel() const {
  return shown_ == Step::email ? email_->cooldown() : nullptr;
}
QLineEdit* SyncSignInPages::codeField() const {
  return shown_ == Step::code ? code_->field() : nullptr;
}
ControlButton* SyncSignInPages::continueButton() const {
  return shown_ == Step::code ? code_->continueButton() : nullptr;
}
ControlButton* SyncSignInPages::resendButton() const {
  return shown_ == Step::code ? code_->resend() : nullptr;
}
ControlButton* SyncSignInPages::cancelButton() const {
  switch (shown_) {
  case Step::browser: return browser_->cancel();
  case Step::preview: return preview_->cancel();
  case Step::confirm: return confirming() ? confirm_->cancel() : nullptr;
  default: return nullptr;
  }
}
ControlButton* SyncSignInPages::tryAgainButton() const {
  return shown_ == Step::preview ? preview_->tryAgain() : nullptr;
}
ControlButton* SyncSignInPages::connectButton() const {
  return confirming() ? confirm_->connectButton() : nullptr;
}
SettingsIssueText* SyncSignInPages::previewIssue() const {
  return shown_ == Step::preview ? preview_->issue() : nullptr;
}

} // namespace velmora
