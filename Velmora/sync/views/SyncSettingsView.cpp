/*
 * Builds the account page of the settings and keeps it in step with the sync controller and the
 * sign-in flow. Both objects' changed signals lead to refresh(), which picks one of three forms
 * for the connection block (restoring, signed in, sign in), rebuilds that block only when the form
 * changes, and then fills in texts, problems and the device list from current state. Clicks go the
 * other way: they call the controller or the sign-in, whose next signal brings the result back to
 * the page. Signing out, here or on another device, first passes through a confirmation that
 * answers by callback.
 */
#include "Velmora/sync/views/SyncSettingsView.h"

#include "Velmora/controls/ControlButton.h"
#include "Velmora/controls/QuestionBox.h"
#include "Velmora/controls/SettingsRows.h"
#include "Velmora/controls/WindowQuestion.h"
#include "Velmora/controls/look/ControlSurface.h"
#include "Velmora/store/AppStore.h"
#include "Velmora/sync/AccountSignIn.h"
#include "Velmora/sync/SyncController.h"
#include "Velmora/sync/views/AccountPageReport.h"
#include "Velmora/sync/views/SyncReviewSheet.h"
#include "Velmora/sync/views/SyncSignInPages.h"
#include "Velmora/sync/views/SyncSymbols.h"
#include "Velmora/sync/views/SyncViewParts.h"

#include "core/foundation/NextTurn.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmora {

namespace {

using Step = AccountSignIn::Step;

// Info messages are off by default in this category, so the answers' places are reported only when
// logging rules turn them on.
Q_LOGGING_CATEGORY(questionLog, "velmora.dialogs", QtWarningMsg)

// Says on the screen where the sign-out question's answers are, each time
// it shows or moves (tests of the real program click them).
class SignOutAnswerPlaces final : public QObject {
public:
  // A child of the box, so it is deleted together with the box and the buttons it points at.
  SignOutAnswerPlaces(QMessageBox* box, const QAbstractButton* cancel, const QAbstractButton* signOut)
      : QObject(box), box_(box), cancel_(cancel), signOut_(signOut) {
    box->installEventFilter(this);
  }

protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Show || event->type() == QEvent::Move)
      onNextTurn(this, [this] {
        // Gives the button's centre in screen coordinates. A button of 80 by 30 px with its corner
        // at 200,300 gives 239,314, as QRect rounds the centre down.
        const auto centre = [](const QWidget* widget) { return widget->mapToGlobal(widget->rect().center()); };
        const QPoint cancel = centre(cancel_);
        const QPoint signOut = centre(signOut_);
        // The box may have been closed since the event, and several events can end at the same
        // place; neither case is worth another line in the log.
        if (!box_->isVisible() || (cancel == saidCancel_ && signOut == saidSignOut_)) return;
        saidCancel_ = cancel;
        saidSignOut_ = signOut;
        qCInfo(questionLog, "sign-out question \"%s\": cancel at %d,%d, sign out at %d,%d",
               qUtf8Printable(box_->text()), cancel.x(), cancel.y(), signOut.x(), signOut.y());
      });
    // The filter only watches: returning false lets the box handle the event as usual.
    return false;
  }

private:
  QMessageBox* box_;
  const QAbstractButton* cancel_;
  const QAbstractButton* signOut_;
  QPoint saidCancel_;
  QPoint saidSignOut_;
};

// Serves as the default SignOutConfirmation. Title and message come from the caller, so the same
// question covers this computer and another device.
void askToSignOut(QWidget* parent, const QString& title, const QString& message, std::function<void(bool)> answered) {
  auto* box = new QuestionBox(title, message, parent);
  QPushButton* cancel = box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
  QPushButton* signOut = box->addButton(QStringLiteral("Sign out"), QMessageBox::DestructiveRole);
  // Return keeps the account: signing out takes a deliberate click.
  box->setDefaultButton(cancel);
  box->setEscapeButton(cancel);
  // Created only when its message would be logged; the box owns it, so no pointer is kept.
  if (questionLog().isInfoEnabled()) new SignOutAnswerPlaces(box, cancel, signOut);
  askOverWindow(box, signOut, std::move(answered));
}

// The accessible name starts out as the title. Callers whose title alone is ambiguous, such as the
// device rows, replace it afterwards.
ControlButton* actionButton(const QString& title, Appearance appearance, QWidget* parent) {
  ControlButton* button = makeSettingsActionButton(title, ControlEmphasis::secondary, false, appearance, parent);
  button->setAccessibleName(title);
  return button;
}

// Runs at every refresh, so the title is touched only when it differs. The accessible name is set
// separately because it can say more: "Sign out…" is read as "Sign out on this computer…".
void retitle(ControlButton* button, const QString& title, const QString& accessible) {
  if (button->text() != title) setSettingsButtonTitle(button, title);
  button->setAccessibleName(accessible);
}

} // namespace

// A snapshot of everything the device list is drawn from. rebuildDevices skips its work when two
// snapshots are equal, so any new state shown in the list must be added here, or a change to it
// would not appear.
struct SyncSettingsView::DeviceInputs {
  std::vector<AccountDevice> devices;
  SyncController::DeviceListState state;
  std::optional<SyncController::DeviceActionFailure> failure;
  std::optional<QString> revoking;
  std::optional<QString> thisDevice;
  bool busy = false;
  bool requiresSignIn = false;
  friend bool operator==(const DeviceInputs&, const DeviceInputs&) = default;
};

SyncSettingsView::SyncSettingsView(SyncController& sync, AccountSignIn& signIn, Appearance appearance, QWidget* parent,
                                   SignOutConfirmation confirmSignOut)
    : QWidget(parent),
      sync_(sync),
      signIn_(signIn),
      appearance_(appearance),
      confirm_(confirmSignOut ? std::move(confirmSignOut) : SignOutConfirmation(askToSignOut)) {
  setObjectName(QStringLiteral("account-settings"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(24);

  // Stays empty until refresh runs; it holds the connection block's place at the top when
  // rebuildConnection swaps the block.
  connectionSlot_ = new QVBoxLayout;
  connectionSlot_->setContentsMargins(0, 0, 0, 0);
  column->addLayout(connectionSlot_);

  signInProblem_ = new QWidget(this);
  auto* signInProblem = new QVBoxLayout(signInProblem_);
  signInProblem->setContentsMargins(0, 0, 0, 0);
  signInProblem->setSpacing(8);
  signInIssue_ = new SettingsIssueText(QString(), appearance, signInProblem_);
  signInProblem->addWidget(signInIssue_);
  tryAgain_ = actionButton(QStringLiteral("Try again"), appearance, signInProblem_);
  connect(tryAgain_, &QAbstractButton::clicked, this, [this] { signIn_.loadOptions(); });
  signInProblem->addWidget(tryAgain_, 0, Qt::AlignLeft);
  column->addWidget(signInProblem_);

  reviewButton_ = actionButton(QStringLiteral("Review edits…"), appearance, nullptr);
  connect(reviewButton_, &QAbstractButton::clicked, this, &SyncSettingsView::openReview);
  reviewRow_ = new SettingsRow(QStringLiteral("Writing to review"),
                               QStringLiteral("Both versions are saved. Choose one or keep both."), reviewButton_,
                               appearance, this);
  column->addWidget(reviewRow_);

  syncProblem_ = new QWidget(this);
  auto* syncProblem = new QVBoxLayout(syncProblem_);
  syncProblem->setContentsMargins(0, 0, 0, 0);
  syncProblem->setSpacing(8);
  syncIssue_ = new SettingsIssueText(QString(), appearance, syncProblem_);
  syncProblem->addWidget(syncIssue_);
  syncProblemButton_ = actionButton(QStringLiteral("Retry connection"), appearance, syncProblem_);
  // One button serves two problems, and the controller's state at the time of the click decides
  // which. Sign-in options are loaded only if reconnectExpiredAccess reports true.
  connect(syncProblemButton_, &QAbstractButton::clicked, this, [this] {
    if (sync_.requiresSignIn()) {
      if (sync_.reconnectExpiredAccess()) signIn_.loadOptions();
    } else {
      sync_.retryConnection();
    }
  });
  syncProblem->addWidget(syncProblemButton_, 0, Qt::AlignLeft);
  column->addWidget(syncProblem_);

  devices_ = new SettingsSection(QStringLiteral("Devices"), appearance, this);
  deviceList_ = new QWidget(devices_);
  auto* deviceColumn = new QVBoxLayout(deviceList_);
  deviceColumn->setContentsMargins(0, 0, 0, 0);
  deviceColumn->setSpacing(0);
  devices_->addRow(deviceList_);
  column->addWidget(devices_);

  connect(&sync_, &SyncController::changed, this, &SyncSettingsView::refresh);
  connect(&signIn_, &AccountSignIn::changed, this, &SyncSettingsView::refresh);
  // Both flags start from the current state, so the first refresh does not mistake it for a
  // restore or request that has just ended.
  wasRestoring_ = sync_.restoringSavedConnection();
  wasWorking_ = signIn_.working();
  // Needed before the first refresh, which ends by calling it.
  report_ = new AccountPageReport(*this);
  refresh();
}

SyncReviewSheet* SyncSettingsView::reviewSheet() const {
  return sheet_.data();
}

// Depends on a stored credential, not on whether it still works: when access has expired but the
// credential remains, the account block stays and the problem block offers signing in again.
bool SyncSettingsView::signedIn() const {
  return sync_.configured() && sync_.credential().has_value();
}

void SyncSettingsView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  loadSignInOptionsIfNeeded();
  // Set before the request, so that a changed signal sent during it does not make refresh ask a
  // second time. In the other forms it stays false, and refresh asks once the account block
  // appears.
  askedAccount_ = form_ == Form::signedIn;
  sync_.refreshAccount();
  if (signInPages_) signInPages_->focusCurrentField();
}

void SyncSettingsView::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  // Takes the focus from whichever child the page remembers, so that no field holds it while the
  // page is hidden; showEvent chooses the field anew.
  if (QWidget* focused = focusWidget(); focused && isAncestorOf(focused)) focused->clearFocus();
}

// Asks only when the sign-in choices are what the user would see and nothing has been fetched or
// is on its way. That makes it harmless to call repeatedly, from showEvent and again when a
// restore ends.
void SyncSettingsView::loadSignInOptionsIfNeeded() {
  if (sync_.restoringSavedConnection() || signedIn() || signIn_.options() || signIn_.loading() ||
      signIn_.step() != Step::choices)
    return;
  signIn_.loadOptions();
}

// Makes the block for form_ with mostly empty texts, so refresh must fill it in right afterwards.
// The other blocks on the page are built once and only shown or hidden.
void SyncSettingsView::rebuildConnection() {
  if (connection_) {
    connection_->hide();
    // Deletion waits for the event loop, since the change may have been started by a button inside
    // this block.
    connection_->deleteLater();
  }
  connection_ = new QWidget(this);
  // A new block counts as not yet asked for. The pointers after it led into the old block; each
  // form sets only its own, so a null signInPages_ means the sign-in form is not shown.
  askedAccount_ = false;
  restoringRow_ = nullptr;
  signInPages_ = nullptr;
  email_ = nullptr;
  signOut_ = nullptr;
  signOutIssue_ = nullptr;
  syncRow_ = nullptr;
  auto* column = new QVBoxLayout(connection_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(24);
  switch (form_) {
  case Form::restoring:
    restoringRow_ =
        new SettingsRow(QStringLiteral("Restoring connection…"), QString(),
                        syncProgress(QStringLiteral("Restoring saved connection"), nullptr), appearance_, connection_);
    column->addWidget(restoringRow_);
    break;
  case Form::signedIn: {
    auto* account = new QVBoxLayout;
    account->setSpacing(8);
    auto* row = new QHBoxLayout;
    row->setSpacing(16);
    email_ = syncLabel(QString(), 14, QFont::Medium, connection_);
    email_->setWordWrap(true);
    email_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    row->addWidget(email_, 1);
    row->addStretch(0);
    signOut_ = actionButton(QStringLiteral("Sign out…"), appearance_, connection_);
    // No device means this computer.
    connect(signOut_, &QAbstractButton::clicked, this, [this] { confirmSignOut(std::nullopt); });
    row->addWidget(signOut_, 0, Qt::AlignVCenter);
    account->addLayout(row);
    signOutIssue_ = new SettingsIssueText(QString(), appearance_, connection_);
    account->addWidget(signOutIssue_);
    column->addLayout(account);
    syncRow_ = new SettingsRow(QStringLiteral("Sync"), QString(), nullptr, appearance_, connection_);
    column->addWidget(syncRow_);
    break;
  }
  case Form::signIn:
    signInPages_ = new SyncSignInPages(sync_, signIn_, appearance_, connection_);
    column->addWidget(signInPages_);
    break;
  }
  connectionSlot_->addWidget(connection_);
}

// Restoring comes first, so a connection still being restored does not flash the sign-in form.
// built_ forces the first build even when the wanted form equals the initial value of form_.
void SyncSettingsView::refresh() {
  const Form form = sync_.restoringSavedConnection() ? Form::restoring : signedIn() ? Form::signedIn : Form::signIn;
  if (!built_ || form != form_) {
    form_ = form;
    rebuildConnection();
    built_ = true;
  }
  // The account block shows and nothing was asked yet (a sign-in just
  // completed): its e-mail and devices are asked for once the controller is free.
  if (form_ == Form::signedIn && !askedAccount_ && !sync_.busy() && isVisible()) {
    // Marked before the call for the same reason as in showEvent. While the controller is busy the
    // flag stays false, and a later changed signal tries again; a hidden page leaves the request
    // to showEvent.
    askedAccount_ = true;
    sync_.refreshAccount();
  }
  // Read only after the account request above, which may itself have made the controller busy.
  const bool busy = sync_.busy();
  switch (form_) {
  case Form::restoring:
    restoringRow_->setDetail(sync_.waitingForKeychain()
                                 ? QStringLiteral("Check for a Velmora keyring prompt from your desktop. Your writing "
                                                  "stays available while access is pending.")
                                 : QStringLiteral("Checking this computer’s saved connection. Your writing stays "
                                                  "available."));
    break;
  case Form::signedIn: {
    // The e-mail is optional: a reply without one, or a restored credential,
    // leaves it unknown, and the account is still signed in.
    const std::optional<QString>& email = sync_.accountEmail();
    email_->setText(email.value_or(QString()));
    email_->setVisible(email.has_value());
    if (sync_.signingOut())
      retitle(signOut_, QStringLiteral("Signing out…"), QStringLiteral("Signing out on this computer"));
    else
      retitle(signOut_, QStringLiteral("Sign out…"), QStringLiteral("Sign out on this computer…"));
    signOut_->setEnabled(!busy);
    signOutIssue_->setVisible(sync_.signOutIssue().has_value());
    if (sync_.signOutIssue()) signOutIssue_->setMessage(*sync_.signOutIssue());
    // Set only when it differs, so refreshes that leave the status alone do not touch the row's
    // layout.
    if (syncRow_->detailLabel()->text() != sync_.status()) syncRow_->setDetail(sync_.status());
    syncRow_->setAccessibleName(QStringLiteral("Sync status: ") + sync_.status());
    break;
  }
  case Form::signIn: signInPages_->refresh(); break;
  }

  const std::optional<SignInOptions>& options = signIn_.options();
  const bool showSignInIssue =
      !sync_.restoringSavedConnection() && signIn_.step() != Step::preview && signIn_.issue().has_value();
  signInProblem_->setVisible(showSignInIssue);
  if (showSignInIssue) signInIssue_->setMessage(*signIn_.issue());
  // Offered when the choices step has nothing to choose from: no options were loaded, or the
  // loaded ones contain neither Google nor e-mail. The button sits inside signInProblem_, so it
  // also needs an issue to be visible.
  tryAgain_->setVisible(signIn_.step() == Step::choices && (!options || (!options->google && !options->email)));
  tryAgain_->setEnabled(!signIn_.loading());

  reviewRow_->setVisible(!sync_.reviewKeys().empty());

  const std::optional<QString>& issue = sync_.issue();
  syncProblem_->setVisible(issue.has_value());
  if (issue) {
    syncIssue_->setMessage(*issue);
    // Configured without a credential means the sign-in form is the page's own content, so a
    // second button asking for the same would be redundant. With an expired credential the account
    // block is shown instead, and "Sign in again…" appears here.
    const bool signInPageAsks = sync_.configured() && !sync_.credential();
    if (sync_.requiresSignIn() && !signInPageAsks) {
      retitle(syncProblemButton_, QStringLiteral("Sign in again…"), QStringLiteral("Sign in again…"));
      syncProblemButton_->show();
    } else if (!sync_.requiresSignIn() && sync_.canRetryConnection()) {
      retitle(syncProblemButton_, QStringLiteral("Retry connection"), QStringLiteral("Retry connection"));
      syncProblemButton_->show();
    } else {
      syncProblemButton_->hide();
    }
    syncProblemButton_->setEnabled(!busy);
  }

  devices_->setVisible(form_ == Form::signedIn);
  if (form_ == Form::signedIn) rebuildDevices();

  // Options are asked for once the restore attempt is over; focus returns
  // to the field after a request ends.
  const bool restoring = sync_.restoringSavedConnection();
  // Acts on the change from restoring to not restoring, not on the state itself, so later
  // refreshes do not repeat it.
  if (wasRestoring_ && !restoring) loadSignInOptionsIfNeeded();
  wasRestoring_ = restoring;
  const bool working = signIn_.working();
  if (wasWorking_ && !working && signInPages_) signInPages_->focusCurrentField();
  wasWorking_ = working;
  report_->saySoon();
}

// Redraws the list from scratch, but only when its inputs changed. Otherwise every refresh would
// replace the buttons, and one under the pointer or with keyboard focus would lose that state.
void SyncSettingsView::rebuildDevices() {
  // The values follow the member order of DeviceInputs. The empty one is thisDevice, filled in
  // next if there is a credential.
  DeviceInputs inputs{
      sync_.devices(), sync_.deviceListState(), sync_.deviceActionFailure(), sync_.revokingDeviceID(), std::nullopt,
      sync_.busy(),    sync_.requiresSignIn()};
  if (sync_.credential()) inputs.thisDevice = sync_.credential()->deviceID;
  if (deviceInputs_ && *deviceInputs_ == inputs) return;
  deviceInputs_ = std::make_shared<DeviceInputs>(inputs);

  // The constructor gave deviceList_ a QVBoxLayout, which makes the cast valid.
  auto* column = static_cast<QVBoxLayout*>(deviceList_->layout());
  // takeAt hands over the layout item but not the widget inside it, so both are disposed of: the
  // item at once, the widget later, as one of its buttons may be the source of this change.
  while (QLayoutItem* item = column->takeAt(0)) {
    if (QWidget* widget = item->widget()) {
      widget->hide();
      widget->deleteLater();
    }
    delete item;
  }
  using Kind = SyncController::DeviceListState::Kind;
  // Decides only the wording: with no devices known yet the list is "loading", with some already
  // shown it is "refreshing".
  const bool none = inputs.devices.empty();
  if (inputs.state.kind == Kind::loading) {
    auto* status = new QWidget(deviceList_);
    auto* row = new QHBoxLayout(status);
    row->setContentsMargins(0, 10, 0, 10);
    row->setSpacing(8);
    row->addWidget(syncProgress(QString(), status));
    row->addWidget(syncSecondaryLabel(none ? QStringLiteral("Loading devices…") : QStringLiteral("Refreshing devices…"),
                                      12, appearance_, status));
    row->addStretch(1);
    column->addWidget(status);
  } else if (inputs.state.kind == Kind::failed && !inputs.requiresSignIn) {
    // Reached only while sign-in is not required; an expired sign-in would make a retry of the
    // list pointless, so no retry is offered then.
    auto* status = new QWidget(deviceList_);
    auto* rows = new QVBoxLayout(status);
    rows->setContentsMargins(0, 10, 0, 10);
    rows->setSpacing(8);
    rows->addWidget(new SettingsIssueText(
        (none ? QStringLiteral("Couldn’t load devices. ") : QStringLiteral("Couldn’t refresh devices. ")) +
            inputs.state.detail,
        appearance_, status));
    ControlButton* retry = actionButton(QStringLiteral("Retry devices"), appearance_, status);
    retry->setEnabled(!inputs.busy);
    connect(retry, &QAbstractButton::clicked, this, [this] { sync_.refreshAccount(); });
    rows->addWidget(retry, 0, Qt::AlignLeft);
    column->addWidget(status);
  } else if (inputs.state.kind == Kind::loaded && none) {
    QLabel* empty = syncSecondaryLabel(QStringLiteral("No devices to show."), 12, appearance_, deviceList_);
    empty->setContentsMargins(0, 10, 0, 10);
    column->addWidget(empty);
  }

  // The rows follow in every state, so devices loaded earlier stay visible below a loading or
  // failure message.
  for (const AccountDevice& device : inputs.devices) {
    auto* entry = new QWidget(deviceList_);
    entry->setObjectName(QStringLiteral("account-device-") + device.id);
    entry->setAccessibleName(device.name);
    auto* rows = new QVBoxLayout(entry);
    rows->setContentsMargins(0, 10, 0, 10);
    rows->setSpacing(8);
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    auto* icon = new QLabel(entry);
    icon->setPixmap(syncSymbol(SyncSymbol::laptop, settingsSecondaryText(appearance_)).pixmap(16, 16));
    icon->setFixedWidth(24);
    row->addWidget(icon, 0, Qt::AlignTop);
    QLabel* name = syncLabel(device.name, 12, QFont::Normal, entry);
    name->setWordWrap(true);
    row->addWidget(name, 1);
    // An empty optional equals no string, so without a credential no row is marked. This
    // computer's row gets no button, because the account block already has one for it.
    if (inputs.thisDevice == device.id) {
      QLabel* here = syncSecondaryLabel(QStringLiteral("This computer"), 12, appearance_, entry);
      here->setObjectName(QStringLiteral("account-device-this-computer"));
      row->addWidget(here, 0, Qt::AlignTop);
    } else {
      // Only the row being signed out changes its title, while the controller's busy state
      // disables the buttons of all rows.
      const bool revoking = inputs.revoking == device.id;
      ControlButton* signOut =
          actionButton(revoking ? QStringLiteral("Signing out…") : QStringLiteral("Sign out…"), appearance_, entry);
      signOut->setAccessibleName((revoking ? QStringLiteral("Signing out ") : QStringLiteral("Sign out ")) +
                                 device.name);
      signOut->setEnabled(!inputs.busy && !inputs.requiresSignIn);
      // The device is captured by value: the loop's reference points into a local snapshot that is
      // gone by the time of a click.
      connect(signOut, &QAbstractButton::clicked, this, [this, device] { confirmSignOut(device); });
      row->addWidget(signOut, 0, Qt::AlignTop);
    }
    rows->addLayout(row);
    // The failure names its device, so the message appears under that row and not under the
    // others.
    if (inputs.failure && inputs.failure->deviceID == device.id)
      rows->addWidget(new SettingsIssueText(inputs.failure->message, appearance_, entry));
    column->addWidget(entry);
  }
}

void SyncSettingsView::openReview() {
  AppStore* store = sync_.store();
  // Needs an open store to review, and a second click while a sheet exists must not stack another
  // on top.
  if (!store || sheet_) return;
  auto* sheet = new SyncReviewSheet(sync_, *store, appearance_, window());
  // The sheet deletes itself however it is closed, so nothing here has to free it.
  sheet->setAttribute(Qt::WA_DeleteOnClose);
  sheet_ = sheet;
  // open() returns at once and blocks only the parent window; the sheet reports nothing back, as
  // its work reaches this page through the controller's signals.
  sheet->open();
}

// The question only gathers consent; signOut does the work. The device travels by value in the
// callback, so a list rebuilt in the meantime does not change which one is signed out.
void SyncSettingsView::confirmSignOut(const std::optional<AccountDevice>& device) {
  const QString title = device ? QStringLiteral("Sign out this device?") : QStringLiteral("Sign out on this computer?");
  const QString message =
      device
          ? device->name + QStringLiteral(" will need to sign in again. Its local writing remains on that computer.")
          : QStringLiteral("Your writing stays on this computer, including any unsynced edits. Sign back in with the "
                           "same account to reconnect this library. Other computers keep syncing.");
  // The page may be made again, or closed, while the question is open.
  confirm_(this, title, message, [self = QPointer<SyncSettingsView>(this), device](bool confirmed) {
    if (confirmed && self) self->signOut(device);
  });
}

// Another device is revoked through the controller, and progress or failure returns as
// revokingDeviceID and deviceActionFailure, which rebuildDevices draws.
void SyncSettingsView::signOut(const std::optional<AccountDevice>& device) {
  if (device) {
    sync_.revokeDevice(*device);
    return;
  }
  QPointer<SyncSettingsView> self(this);
  // Continues once the controller has finished. Options are fetched only if the credential is
  // really gone; if it is still there, the page stays on the account block and shows the sign-out
  // issue when there is one.
  sync_.signOut().then(this, [self] {
    if (self && self->sync_.configured() && !self->sync_.credential()) self->signIn_.loadOptions();
  });
}

} // namespace velmora
