#pragma once
// The Account page of the settings: the user's whole window onto sync.
// While a saved connection is restored it says so; signed in (the library
// holds a replica and a credential is held, whether or not the account's
// e-mail is known yet) it shows the e-mail when known, "Sign out…", the sync
// status, problems with their retry or reconnect action, the entry to the
// review sheet and the account's devices; otherwise the sign-in pages. It
// owns no sync logic: actions call the controller or the sign-in model and
// return at once, and every text is fixed here or published by those two.
// The page follows every change of both in place; the only alerts are the
// sign-out confirmations (and, in the review sheet, keeping a deletion).

#include "Velmora/controls/look/ControlPalette.h"

#ifndef Q_MOC_RUN
#include "Velmora/sync/AccountRecords.h"
#endif

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QProgressBar;
class QVBoxLayout;

namespace velmora {

class AccountPageReport;
class AccountSignIn;
class ControlButton;
class SettingsIssueText;
class SettingsRow;
class SettingsSection;
class SyncController;
class SyncReviewSheet;
class SyncSignInPages;

class SyncSettingsView final : public QWidget {
  Q_OBJECT
public:
  // Asks before signing out and returns; `answered` is told, once the
  // question closes, whether to go on.
  using SignOutConfirmation = std::function<void(QWidget* parent, const QString& title, const QString& message,
                                                 std::function<void(bool)> answered)>;
  enum class Form { restoring, signedIn, signIn };

  SyncSettingsView(SyncController& sync, AccountSignIn& signIn, Appearance appearance, QWidget* parent = nullptr,
                   SignOutConfirmation confirmSignOut = {});

  // Signed in: a replica and a credential (the e-mail may still be unknown).
  bool signedIn() const;
  Form form() const { return form_; }

  // Brings the page up to date with the controller and the sign-in model.
  void refresh();

  SyncSignInPages* signInPages() const { return signInPages_; }
  QLabel* emailLabel() const { return email_; }
  ControlButton* signOutButton() const { return signOut_; }
  SettingsRow* syncRow() const { return syncRow_; }
  SettingsRow* reviewRow() const { return reviewRow_; }
  ControlButton* reviewButton() const { return reviewButton_; }
  QWidget* syncProblem() const { return syncProblem_; }
  ControlButton* syncProblemButton() const { return syncProblemButton_; }
  QWidget* signInProblem() const { return signInProblem_; }
  SettingsSection* devicesSection() const { return devices_; }
  SyncReviewSheet* reviewSheet() const;

  // Opens the review sheet over the page.
  void openReview();
  // Asks, then signs out this computer (none) or another device.
  void confirmSignOut(const std::optional<AccountDevice>& device);
  void signOut(const std::optional<AccountDevice>& device);

protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

private:
  void rebuildConnection();
  void rebuildDevices();
  void loadSignInOptionsIfNeeded();

  SyncController& sync_;
  AccountSignIn& signIn_;
  Appearance appearance_;
  SignOutConfirmation confirm_;
  Form form_ = Form::signIn;
  bool built_ = false;
  bool wasRestoring_ = false;
  bool wasWorking_ = false;
  // The account block's e-mail and devices were asked for since it appeared.
  bool askedAccount_ = false;

  QVBoxLayout* connectionSlot_ = nullptr;
  QWidget* connection_ = nullptr;
  SettingsRow* restoringRow_ = nullptr;
  SyncSignInPages* signInPages_ = nullptr;
  QLabel* email_ = nullptr;
  ControlButton* signOut_ = nullptr;
  SettingsIssueText* signOutIssue_ = nullptr;
  SettingsRow* syncRow_ = nullptr;

  QWidget* signInProblem_ = nullptr;
  SettingsIssueText* signInIssue_ = nullptr;
  ControlButton* tryAgain_ = nullptr;
  SettingsRow* reviewRow_ = nullptr;
  ControlButton* reviewButton_ = nullptr;
  QWidget* syncProblem_ = nullptr;
  SettingsIssueText* syncIssue_ = nullptr;
  ControlButton* syncProblemButton_ = nullptr;
  SettingsSection* devices_ = nullptr;
  QWidget* deviceList_ = nullptr;
  // What the device list was built from; rebuilt only when it changes.
  struct DeviceInputs;
  std::shared_ptr<DeviceInputs> deviceInputs_;
  QPointer<SyncReviewSheet> sheet_;
  AccountPageReport* report_ = nullptr;
};

} // namespace velmora
