#pragma once
// The model behind the sign-in pages: from the choice of a method to a
// completed sign-in, by a six-digit code sent by e-mail or by Google in the
// desktop's browser. Both work on a server-side attempt ("v1/auth/start",
// reused while it lives) and end on a confirmation of whose account it is;
// connect() hands the account session and the device secret to the sync
// controller, which stores the credential, binds the library and starts
// syncing. Headless: the pages read the published state and call the
// operations; every change is announced by changed().
//
// One operation at a time (`working`); cancel() gives the flow a new
// identity, and every result that arrives after it (a reply, a browser
// callback) changes nothing and shows nothing. Failures end as one sentence
// in issue(), never as alerts.
//
// The proof and the device secret are 43 characters of base64url (32
// bytes of the system's secure random generator); when a credential is
// held its token is the device secret, so a device keeps its secret across
// a new sign-in. The device name is asked of the desktop when an attempt
// starts.

#include <QObject>
#include <QString>

#ifndef Q_MOC_RUN
#include "Velmora/sync/AccountBrowser.h"
#include "Velmora/sync/AccountRecords.h"
#include "Velmora/sync/SyncFailure.h"
#endif

#include "core/foundation/Pending.h"
#include "core/foundation/Timestamp.h"

#include <cstdint>
#include <expected>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace velmora {

class SyncController;
class SyncService;

class AccountSignIn final : public QObject {
  Q_OBJECT
public:
  enum class Step { choices, email, code, browser, preview, confirm };

  static constexpr double kResendSeconds = 60;
  static constexpr int kMaxEmailLength = 254;

  // `sync` and `clock` must outlive the model. `deviceName` is asked when an
  // attempt starts (the desktop's by default).
  AccountSignIn(SyncController& sync, const Clock& clock, AccountBrowser browser,
                std::function<Pending<QString>()> deviceName = {}, QObject* parent = nullptr);
  ~AccountSignIn() override;

  // ---- published ----
  Step step() const { return step_; }
  const QString& email() const { return email_; }
  const QString& code() const { return code_; }
  const std::optional<SignInOptions>& options() const { return options_; }
  bool loading() const { return loading_; }
  bool working() const { return working_; }
  const std::optional<QString>& issue() const { return issue_; }
  const std::optional<SignInPreview>& preview() const { return preview_; }
  Timestamp resendAt() const { return resendAt_; }
  // The pages write these.
  void setStep(Step step);
  void setEmail(const QString& email);
  void setCode(const QString& code);

  // ---- derived ----
  bool validEmail() const;
  bool validCode() const;
  // Whole seconds at `at` until another code may go to the typed address.
  int sendCooldownRemaining(Timestamp at) const;
  const Clock& clock() const { return clock_; }

  // ---- operations ----
  void loadOptions();
  void sendCode();
  void verifyCode();
  void google();
  void loadPreview();
  // Completes the sign-in and connects the library.
  void connect();
  // Abandons everything in flight and returns to the choices.
  void cancel();

  // 43 characters of base64url without padding from 32 secure random bytes.
  static QString randomSecret();
  // The typed address trimmed and in lower case.
  static QString normalizedEmail(const QString& email);

Q_SIGNALS:
  void changed();

private:
  using Finish = std::function<void(std::optional<SyncFailure>)>;
  using Work = std::function<void(std::uint64_t operation, Finish finish)>;
  using Begun = std::function<void(std::expected<SignInAttempt, SyncFailure>)>;

  void perform(Work work);
  void begin(std::uint64_t operation, Begun next);
  std::expected<QByteArray, SyncFailure> body(std::map<QString, QString> extra) const;
  QString message(const SyncFailure& failure) const;
  static QString tooManyAttempts(int retryAfterSeconds);
  bool retireRejectedAttempt(const SyncFailure& failure);
  QString googleRecovery() const;
  void webCallback(std::uint64_t operation, const QString& attemptID, std::optional<QUrl> url,
                   std::optional<AccountBrowserError> error);
  SyncService service() const;
  bool attemptLive() const;

  void setOptions(std::optional<SignInOptions> options);
  void setLoading(bool loading);
  void setWorking(bool working);
  void setIssue(std::optional<QString> issue);
  void setPreview(std::optional<SignInPreview> preview);
  void setResendAt(Timestamp at);
  template <class T>
  void assign(T& field, T value);

  SyncController& sync_;
  const Clock& clock_;
  AccountBrowser browser_;
  std::function<Pending<QString>()> deviceName_;
  std::unique_ptr<QNetworkAccessManager> network_;

  Step step_ = Step::choices;
  QString email_;
  QString code_;
  std::optional<SignInOptions> options_;
  bool loading_ = false;
  bool working_ = false;
  std::optional<QString> issue_;
  std::optional<SignInPreview> preview_;
  Timestamp resendAt_{std::numeric_limits<double>::lowest()};
  std::optional<QString> sentTo_;

  std::optional<SignInAttempt> attempt_;
  std::optional<QString> proof_;
  std::optional<QString> secret_;
  std::optional<QString> grant_;
  std::unique_ptr<AccountBrowserSession> webSession_;
  std::uint64_t operation_ = 1;
};

} // namespace velmora
