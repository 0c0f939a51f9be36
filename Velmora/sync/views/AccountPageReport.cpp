/*
 * Logs what the account page shows a person: its current part, the place of each usable control,
 * problem texts and sync status. Page events reach saySoon(), which gathers them into one say() on
 * the next turn. say() then reads the page afresh, compares it with what it said last and logs the
 * differences, so the remembered values must be updated together with each line.
 */
#include "Velmora/sync/views/AccountPageReport.h"

#include "Velmora/controls/ControlButton.h"
#include "Velmora/controls/SettingsRows.h"
#include "Velmora/sync/views/SyncSettingsView.h"
#include "Velmora/sync/views/SyncSignInPages.h"

#include "core/foundation/NextTurn.h"

#include <QEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QLoggingCategory>

#include <vector>

namespace velmora {

namespace {

// Info lines are off by default, since the threshold is warning; a logging rule has to turn them
// on.
Q_LOGGING_CATEGORY(accountLog, "velmora.window", QtWarningMsg)

QString stepName(AccountSignIn::Step step) {
  switch (step) {
  case AccountSignIn::Step::choices: return QStringLiteral("choices");
  case AccountSignIn::Step::email: return QStringLiteral("email");
  case AccountSignIn::Step::code: return QStringLiteral("code");
  case AccountSignIn::Step::browser: return QStringLiteral("browser");
  case AccountSignIn::Step::preview: return QStringLiteral("preview");
  case AccountSignIn::Step::confirm: return QStringLiteral("confirm");
  }
  return {};
}

// The sentence a problem block shows, or none while it is hidden.
std::optional<QString> shownIssue(QWidget* problem) {
  // isVisible() is also false when a parent is hidden, so a problem on a page not shown counts as
  // none.
  if (!problem || !problem->isVisible()) return std::nullopt;
  const auto* issue = problem->findChild<SettingsIssueText*>();
  if (!issue) return std::nullopt;
  return issue->messageLabel()->text();
}

} // namespace

AccountPageReport::AccountPageReport(SyncSettingsView& page) : QObject(&page), page_(page) {
  // Checked once: if the log is turned on later, page events are not watched and only direct
  // saySoon() calls report.
  if (accountLog().isInfoEnabled()) page.installEventFilter(this);
}

bool AccountPageReport::eventFilter(QObject* watched, QEvent* event) {
  if (watched == &page_ &&
      (event->type() == QEvent::Show || event->type() == QEvent::Resize || event->type() == QEvent::Move))
    saySoon();
  // Watching only: false lets the page handle the event as usual.
  return false;
}

void AccountPageReport::saySoon() {
  if (!accountLog().isInfoEnabled() || due_) return;
  // Further events before the turn comes, such as a run of resizes, add no second report.
  due_ = true;
  onNextTurn(this, [this] {
    // Cleared before say(), whose layout pass may resize the page and ask for another report.
    due_ = false;
    say();
  });
}

void AccountPageReport::sayIfChanged(std::optional<QString>& said, const std::optional<QString>& now,
                                     const char* subject) {
  if (said == now) return;
  said = now;
  if (now)
    qCInfo(accountLog, "%s \"%s\"", subject, qUtf8Printable(*now));
  else
    qCInfo(accountLog, "%s gone", subject);
}

void AccountPageReport::say() {
  if (!page_.isVisible()) {
    // Shown again later, everything is said again.
    shows_.clear();
    places_.clear();
    signInIssue_.reset();
    syncIssue_.reset();
    status_.reset();
    return;
  }
  // Where things are now, not where the next layout pass puts them.
  if (QWidget* top = page_.window(); top && top->layout()) top->layout()->activate();

  QString shows;
  std::vector<std::pair<QString, QWidget*>> controls;
  switch (page_.form()) {
  case SyncSettingsView::Form::restoring: shows = QStringLiteral("the saved connection being restored"); break;
  case SyncSettingsView::Form::signedIn:
    shows = QStringLiteral("the account ") + (page_.emailLabel() && page_.emailLabel()->isVisible()
                                                  ? page_.emailLabel()->text()
                                                  : QStringLiteral("(e-mail unknown)"));
    controls.emplace_back(QString(), page_.signOutButton());
    break;
  case SyncSettingsView::Form::signIn:
    if (SyncSignInPages* pages = page_.signInPages()) {
      shows = QStringLiteral("the sign-in at step ") + stepName(pages->shownStep());
      for (QWidget* control : std::initializer_list<QWidget*>{
               pages->useEmailButton(), pages->backButton(), pages->emailField(), pages->sendButton(),
               pages->codeField(), pages->continueButton(), pages->resendButton(), pages->cancelButton(),
               pages->tryAgainButton(), pages->connectButton()})
        controls.emplace_back(QString(), control);
    }
    break;
  }
  if (shows != shows_) {
    shows_ = shows;
    qCInfo(accountLog, "account page shows %s", qUtf8Printable(shows));
  }
  // May be null, like other entries; the loop below skips those.
  controls.emplace_back(QString(), page_.syncProblemButton());
  if (QWidget* problem = page_.signInProblem()) controls.emplace_back(QString(), problem->findChild<ControlButton*>());

  // Built anew each time, so a control that was hidden drops out and is said again when it
  // returns, even to the same place.
  std::map<QString, QPoint> places;
  for (auto& [name, control] : controls) {
    // A control scrolled or clipped out of view has an empty visible region although isVisible()
    // is true.
    if (!control || !control->isVisible() || !control->isEnabled() || control->visibleRegion().isEmpty()) continue;
    if (auto* field = qobject_cast<QLineEdit*>(control))
      name = field->accessibleName();
    else if (auto* button = qobject_cast<ControlButton*>(control))
      name = button->text().isEmpty() ? button->accessibleName() : button->text();
    // Takes the middle of the part in view, so the point can be clicked: a button 40 high with
    // only its top 20 rows showing gives y 9, not 19, before mapping to the window.
    const QPoint centre = control->mapTo(control->window(), control->visibleRegion().boundingRect().center());
    places[name] = centre;
    if (const auto said = places_.find(name); said != places_.end() && said->second == centre) continue;
    qCInfo(accountLog, "account control \"%s\" at %d,%d in the window", qUtf8Printable(name), centre.x(), centre.y());
  }
  places_ = std::move(places);

  sayIfChanged(signInIssue_, shownIssue(page_.signInProblem()), "account sign-in problem");
  sayIfChanged(syncIssue_, shownIssue(page_.syncProblem()), "account sync problem");
  std::optional<QString> status;
  if (SettingsRow* row = page_.syncRow(); row && row->isVisible()) status = row->detailLabel()->text();
  sayIfChanged(status_, status, "account sync status");
}

} // namespace velmora
