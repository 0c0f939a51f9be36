/*
 * Runs the sign-in as a series of steps. By email it goes from sendCode() to verifyCode(); by
 * Google from google() through the browser and webCallback() to loadPreview(). Both arrive at the
 * confirm step, where connect() completes the sign-in. The attempt, its proof, the device secret
 * and the grant are kept between requests and dropped together by cancel(). cancel() also raises
 * operation_, and asynchronous replies compare the number they started with, so a late reply to an
 * abandoned flow changes nothing.
 */
#include "Velmora/sync/AccountSignIn.h"

#include "Velmora/sync/DeviceName.h"
#include "Velmora/sync/SyncController.h"
#include "Velmora/sync/transport/SyncService.h"
#include "core/foundation/Pending.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUrlQuery>

#include <algorithm>
#include <array>
#include <cmath>

namespace velmora {

namespace {

const QString kExpired = QStringLiteral("This sign-in expired. Please start again.");
const QString kUnreachable =
    QStringLiteral("Sign-in couldn’t be reached. Check your connection and try again. You can keep writing.");
const QString kNothingOffered =
    QStringLiteral("Sign-in is temporarily unavailable. Your writing and existing sync connection keep working.");
const QString kGoogleCouldNotOpen = QStringLiteral("Google sign-in couldn’t open. ");
const QString kGoogleUnfinished = QStringLiteral("Google sign-in didn’t finish. Please try again.");
const QString kGoogleUnverified = QStringLiteral("Google sign-in couldn’t be verified. Please try again.");
const QString kPreviewFailed = QStringLiteral("Couldn’t check your account. Try again, or cancel to start over.");

// A JSON string literal for `text`.
QByteArray jsonString(const QString& text) {
  // Qt writes the text as a one-element array, which takes care of the escaping, and the two
  // brackets are cut off: ["a"] becomes "a" with its quotes.
  QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
  return array.mid(1, array.size() - 2);
}

bool sameOrigin(const QUrl& a, const QUrl& b) {
  // QUrl gives -1 for an address that names no port. Absent ports equal each other, but an absent
  // port doesn't equal a written one, even the scheme's default.
  auto port = [](const QUrl& url) { return url.port() < 0 ? std::nullopt : std::optional(url.port()); };
  return a.scheme() == b.scheme() && a.host() == b.host() && port(a) == port(b);
}

// The single value of query item `name`, none when it is absent or repeated.
std::optional<QString> onlyItem(const QList<std::pair<QString, QString>>& items, const QString& name, int& count) {
  count = 0;
  std::optional<QString> value;
  for (const auto& [key, item] : items) {
    if (key != name) continue;
    ++count;
    value = item;
  }
  return count == 1 ? value : std::nullopt;
}

} // namespace

AccountSignIn::AccountSignIn(SyncController& sync, const Clock& clock, AccountBrowser browser,
                             std::function<Pending<QString>()> deviceName, QObject* parent)
    : QObject(parent),
      sync_(sync),
      clock_(clock),
      browser_(std::move(browser)),
      deviceName_(std::move(deviceName)),
      network_(std::make_unique<QNetworkAccessManager>()) {
  if (!deviceName_) deviceName_ = lookUpDeviceName;
  // Sign-in requests carry no cookies of their own and never a cached reply.
  network_->setCookieJar(nullptr);
}

AccountSignIn::~AccountSignIn() {
  // Outdates replies that are still on their way. Unlike cancel(), this path emits no changed()
  // while the object is being destroyed.
  ++operation_;
  if (webSession_) webSession_->cancel();
}

// Stores first and signals after, so a listener reads the new value, and an equal value gives no
// signal. Listeners can run between two setter calls, which makes the order of setters in the
// methods below matter.
template <class T>
void AccountSignIn::assign(T& field, T value) {
  if (field == value) return;
  field = std::move(value);
  Q_EMIT changed();
}

void AccountSignIn::setStep(Step step) {
  assign(step_, step);
}
void AccountSignIn::setEmail(const QString& email) {
  assign(email_, email);
}
void AccountSignIn::setCode(const QString& code) {
  assign(code_, code);
}
void AccountSignIn::setOptions(std::optional<SignInOptions> options) {
  assign(options_, std::move(options));
}
void AccountSignIn::setLoading(bool loading) {
  assign(loading_, loading);
}
void AccountSignIn::setWorking(bool working) {
  assign(working_, working);
}
void AccountSignIn::setIssue(std::optional<QString> issue) {
  assign(issue_, std::move(issue));
}
void AccountSignIn::setPreview(std::optional<SignInPreview> preview) {
  assign(preview_, std::move(preview));
}
void AccountSignIn::setResendAt(Timestamp at) {
  assign(resendAt_, at);
}

// ---- values ----

QString AccountSignIn::randomSecret() {
  // Eight 32-bit words from the system's generator are 32 bytes, which become 43 base64url
  // characters once the padding is left off.
  std::array<quint32, 8> words{};
  QRandomGenerator::system()->fillRange(words.data(), words.size());
  const QByteArray bytes(reinterpret_cast<const char*>(words.data()), sizeof(words));
  return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString AccountSignIn::normalizedEmail(const QString& email) {
  return email.trimmed().toLower();
}

bool AccountSignIn::validEmail() const {
  static const QRegularExpression pattern(QStringLiteral("^[^\\s@]+@[^\\s@]+\\.[^\\s@]+$"),
                                          QRegularExpression::UseUnicodePropertiesOption);
  const QString trimmed = email_.trimmed();
  return trimmed.size() <= kMaxEmailLength && pattern.match(trimmed).hasMatch();
}

bool AccountSignIn::validCode() const {
  // Compares with the characters 0 to 9 rather than asking for digits in general, so digits of
  // other scripts are refused.
  return code_.size() == 6 && std::ranges::all_of(code_, [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// The wait belongs to the address last sent to, so another address may be used at once. Part
// seconds are rounded up: 0.2 seconds left counts as 1, and 0 is returned only when the wait is
// really over.
int AccountSignIn::sendCooldownRemaining(Timestamp at) const {
  if (!sentTo_ || *sentTo_ != normalizedEmail(email_)) return 0;
  const double remaining = std::ceil(resendAt_.secondsSince(at));
  return remaining <= 0 ? 0 : static_cast<int>(remaining);
}

bool AccountSignIn::attemptLive() const {
  return attempt_ && attempt_->expiresAt > clock_.now();
}

// Made anew for each request, so it uses the endpoint and credential of that moment. The token is
// added only when there is a credential.
SyncService AccountSignIn::service() const {
  std::optional<QString> token;
  if (sync_.credential()) token = sync_.credential()->token;
  return SyncService(*network_, sync_.endpoint().url(), token);
}

QString AccountSignIn::googleRecovery() const {
  return options_ && options_->email ? QStringLiteral("Try again, or continue with email.")
                                     : QStringLiteral("Please try again.");
}

QString AccountSignIn::tooManyAttempts(int retryAfterSeconds) {
  // A wait longer than the resend cooldown is said, in whole minutes.
  if (retryAfterSeconds <= kResendSeconds)
    return QStringLiteral("Too many sign-in attempts. Wait before trying again.");
  // Rounds up to whole minutes: 600 seconds give 659 / 60 = 10, and 601 give 660 / 60 = 11.
  return QStringLiteral("Too many sign-in attempts. Wait %1 minutes before trying again.")
      .arg((retryAfterSeconds + 59) / 60);
}

QString AccountSignIn::message(const SyncFailure& failure) const {
  if (failure.service && failure.service->kind == SyncServiceError::Kind::network) return kUnreachable;
  if (!failure.service || failure.service->kind != SyncServiceError::Kind::http) return failure.description;
  switch (failure.service->status) {
  case 400:
  // The same status means a wrong code while a code is being entered and an expired sign-in
  // elsewhere, so the sentence depends on step_ at the time of the call.
  case 401:
    return step_ == Step::code
               ? QStringLiteral("That code is incorrect or has expired. Try again, or request a new code.")
               : kExpired;
  case 403: return QStringLiteral("This sign-in couldn’t be verified. Please start again.");
  case 409:
    return QStringLiteral("This account belongs to a different library. Use the account originally connected to "
                          "this computer. Nothing has been combined.");
  case 429:
    return tooManyAttempts(failure.service->retryAfterSeconds) +
           (step_ == Step::code ? QStringLiteral(" If you requested a new code, use the latest email.") : QString());
  case 503: return QStringLiteral("Sign-in is temporarily unavailable. Please try again later. You can keep writing.");
  default: return failure.description;
  }
}

// Takes these four statuses as the end of the attempt and returns true when it has dealt with the
// failure. For others, such as a network error or 429, it returns false and keeps the attempt, so
// the same request can be tried again.
bool AccountSignIn::retireRejectedAttempt(const SyncFailure& failure) {
  if (!(failure.isHttp(400) || failure.isHttp(401) || failure.isHttp(403) || failure.isHttp(409))) return false;
  // The sentence is made before cancel(), which resets the step it depends on, and is set after
  // it, because cancel() also clears the issue.
  const QString sentence = message(failure);
  cancel();
  setIssue(sentence);
  return true;
}

// Adds what identifies the attempt to the fields of one request. The grant exists only after a
// Google callback, so email requests go without it. Without an attempt and its proof there is
// nothing to send and the result is invalidData.
std::expected<QByteArray, SyncFailure> AccountSignIn::body(std::map<QString, QString> extra) const {
  if (!attempt_ || !proof_) return std::unexpected(SyncFailure::of(SyncUIError::invalidData));
  extra[QStringLiteral("id")] = attempt_->id;
  extra[QStringLiteral("proof")] = *proof_;
  if (grant_) extra[QStringLiteral("grant")] = *grant_;
  QJsonObject object;
  for (const auto& [key, value] : extra) object.insert(key, value);
  return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// ---- running operations ----

void AccountSignIn::perform(Work work) {
  if (working_) return;
  setWorking(true);
  setIssue(std::nullopt);
  const std::uint64_t operation = operation_;
  QPointer<AccountSignIn> self(this);
  work(operation, [self, operation](std::optional<SyncFailure> failure) {
    if (!self || self->operation_ != operation) return;
    if (failure) self->setIssue(self->message(*failure));
    self->setWorking(false);
  });
}

// Gives next an attempt to work with: the present one while it is live, so that a resent code
// belongs to the same attempt, or a new one from the service. The service binding is checked in
// both cases.
void AccountSignIn::begin(std::uint64_t operation, Begun next) {
  if (auto valid = sync_.validateServiceBinding(); !valid) return next(std::unexpected(valid.error()));
  if (attemptLive()) return next(*attempt_);
  const QString proof = randomSecret();
  // A device that already has a credential offers its token again as the secret; otherwise a new
  // one is made.
  const QString secret = sync_.credential() ? sync_.credential()->token : randomSecret();
  const std::optional<QString> expected = sync_.expectedAccountID();
  deviceName_().then(this, [this, operation, next, proof, secret, expected](QString deviceName) {
    if (operation != operation_) return;
    QByteArray start = "{\"proof\":" + jsonString(proof) + ",\"deviceSecret\":" + jsonString(secret) +
                       ",\"deviceName\":" + jsonString(deviceName);
    if (expected) start += ",\"expectedAccountID\":" + jsonString(*expected);
    start += "}";
    using Reply = std::expected<SignInAttempt, SyncServiceError>;
    service()
        .requestAs<SignInAttempt>(QStringLiteral("v1/auth/start"), "POST", start)
        .then(this, [this, operation, next, proof, secret](Reply reply) {
          if (operation != operation_) return;
          if (!reply) return next(std::unexpected(SyncFailure::of(reply.error())));
          // Kept only once the service has accepted the start, and all three together, so an
          // attempt is always stored with the proof and secret it was started with.
          attempt_ = *reply;
          proof_ = proof;
          secret_ = secret;
          next(*reply);
        });
  });
}

void AccountSignIn::loadOptions() {
  // Must come before operation_ is read below, since cancel() raises it and the reply would
  // otherwise be taken as outdated.
  cancel();
  setLoading(true);
  setOptions(std::nullopt);
  const std::uint64_t operation = operation_;
  using Reply = std::expected<SignInOptions, SyncServiceError>;
  // Built without a token, unlike service(), so the question about sign-in methods carries no
  // credential.
  SyncService client(*network_, sync_.endpoint().url(), std::nullopt);
  client.requestAs<SignInOptions>(QStringLiteral("v1/auth/options"), "GET").then(this, [this, operation](Reply reply) {
    if (operation != operation_) return;
    if (reply) {
      setOptions(*reply);
      if (!reply->google && !reply->email) setIssue(kNothingOffered);
    } else {
      setIssue(kUnreachable);
    }
    setLoading(false);
  });
}

void AccountSignIn::sendCode() {
  // The cooldown is checked here as well as shown, so a call during the wait sends nothing.
  if (!validEmail() || sendCooldownRemaining(clock_.now()) != 0 || working_) return;
  const QString address = normalizedEmail(email_);
  setEmail(address);
  perform([this, address](std::uint64_t operation, Finish finish) {
    auto failed = [this, operation, address, finish](const SyncFailure& failure) {
      if (operation != operation_) return;
      if (failure.isHttp(429)) {
        // A refused send starts the wait too. The address has to be recorded for this, because the
        // cooldown counts only for sentTo_.
        sentTo_ = address;
        // No sooner than the service says its limit passes.
        setResendAt(clock_.now().adding(std::max<double>(kResendSeconds, failure.service->retryAfterSeconds)));
      }
      finish(failure);
    };
    begin(operation, [this, operation, address, finish, failed](std::expected<SignInAttempt, SyncFailure> begun) {
      if (!begun) return failed(begun.error());
      auto request = body({{QStringLiteral("email"), address}});
      if (!request) return failed(request.error());
      using Reply = std::expected<AccountOK, SyncServiceError>;
      service()
          .requestAs<AccountOK>(QStringLiteral("v1/auth/email/send"), "POST", *request)
          .then(this, [this, operation, address, finish, failed](Reply reply) {
            if (operation != operation_) return;
            if (!reply) return failed(SyncFailure::of(reply.error()));
            // A code typed earlier was for the previous email, so the field is emptied before the
            // code step shows.
            setCode(QString());
            sentTo_ = address;
            setResendAt(clock_.now().adding(kResendSeconds));
            setStep(Step::code);
            finish(std::nullopt);
          });
    });
  });
}

// A failure leaves the step and the attempt as they are, even for 400 or 401, so another code can
// be entered or a new one requested.
void AccountSignIn::verifyCode() {
  if (!validCode() || !attempt_) return;
  perform([this](std::uint64_t operation, Finish finish) {
    auto request = body({{QStringLiteral("code"), code_}});
    if (!request) return finish(request.error());
    using Reply = std::expected<SignInPreview, SyncServiceError>;
    service()
        .requestAs<SignInPreview>(QStringLiteral("v1/auth/email/verify"), "POST", *request)
        .then(this, [this, operation, finish](Reply reply) {
          if (operation != operation_) return;
          if (!reply) return finish(SyncFailure::of(reply.error()));
          // The preview is in place before the step changes, so a listener that sees the confirm
          // step also finds whose account it is.
          setPreview(*reply);
          setCode(QString());
          setStep(Step::confirm);
          finish(std::nullopt);
        });
  });
}

void AccountSignIn::google() {
  if (!options_ || !options_->google || step_ != Step::choices) return;
  perform([this](std::uint64_t operation, Finish finish) {
    begin(operation, [this, operation, finish](std::expected<SignInAttempt, SyncFailure> begun) {
      if (!begun) return finish(begun.error());
      if (operation != operation_) return;
      const std::optional<QUrl> start = begun->browserURL;
      // The address comes from a reply, so the browser is opened only when scheme, host and port
      // are those of the sync endpoint.
      if (!start || !sameOrigin(*start, sync_.endpoint().url())) {
        // cancel() ends the working state and goes back to the choices, so finish isn't called
        // here. The issue is set afterwards or it would be cleared.
        cancel();
        setIssue(kGoogleCouldNotOpen + googleRecovery());
        return;
      }
      QPointer<AccountSignIn> self(this);
      const QString attemptID = begun->id;
      webSession_ = browser_.make(
          *start, [self, operation, attemptID](std::optional<QUrl> url, std::optional<AccountBrowserError> error) {
            // Whatever thread the browser calls from, the flow goes on on a later
            // turn of the GUI thread.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, operation, attemptID, url = std::move(url), error = std::move(error)] {
                  if (self) self->webCallback(operation, attemptID, url, error);
                },
                Qt::QueuedConnection);
          });
      setStep(Step::browser);
      // webSession_ can be empty if the factory returned none, or if a listener of the step change
      // has cancelled in the meantime.
      if (!webSession_ || !webSession_->start()) {
        cancel();
        setIssue(kGoogleCouldNotOpen + googleRecovery());
        return;
      }
      // Working ends once the browser is open; from here the browser step stands for the waiting,
      // and webCallback() carries on.
      finish(std::nullopt);
    });
  });
}

void AccountSignIn::webCallback(std::uint64_t operation, const QString& attemptID, std::optional<QUrl> url,
                                std::optional<AccountBrowserError> error) {
  // Accepts one callback for the session in progress. The session is released right after, so a
  // second callback finds none and is dropped.
  if (operation != operation_ || step_ != Step::browser || !webSession_) return;
  webSession_.reset();
  // loadPreview() returns at once while working_ is set, so it has to be cleared before the call
  // at the end.
  setWorking(false);
  if (error) {
    const bool closedByUser = error->userCancelled;
    cancel();
    // Closing the sign-in on purpose goes back to the choices without a message; other errors are
    // told.
    if (!closedByUser) setIssue(kGoogleUnfinished);
    return;
  }
  auto fail = [this](const QString& sentence) {
    cancel();
    setIssue(sentence);
  };
  if (!url || !url->isValid() || url->scheme() != AccountCallbacks::scheme() || url->host() != u"complete")
    return fail(kGoogleUnfinished);
  const QList<std::pair<QString, QString>> items = QUrlQuery(*url).queryItems(QUrl::FullyDecoded);
  int count = 0;
  const std::optional<QString> attempt = onlyItem(items, QStringLiteral("attempt"), count);
  // The attempt must be named exactly once and be the one this session was opened for; a missing,
  // repeated or different one ends the flow.
  if (!attempt || *attempt != attemptID) return fail(kGoogleUnfinished);
  if (std::ranges::any_of(items, [](const auto& item) { return item.first == u"error"; }))
    return fail(QStringLiteral("Google sign-in didn’t finish. ") + googleRecovery());
  // The grant must have the form randomSecret() produces: 43 characters of the base64url alphabet
  // without padding. A repeated grant is refused like a missing one.
  static const QRegularExpression grantPattern(QStringLiteral("^[A-Za-z0-9_-]{43}$"));
  const std::optional<QString> grant = onlyItem(items, QStringLiteral("grant"), count);
  if (!grant || !grantPattern.match(*grant).hasMatch()) return fail(kGoogleUnverified);
  // From now on body() adds the grant to each request of this attempt.
  grant_ = *grant;
  loadPreview();
}

// Can be called again after a failed check: unless the service rejected the attempt, the preview
// step, attempt and grant are all still there.
void AccountSignIn::loadPreview() {
  if (working_ || !attempt_ || !grant_) return;
  if (!attemptLive()) {
    cancel();
    setIssue(kExpired);
    return;
  }
  setStep(Step::preview);
  perform([this](std::uint64_t operation, Finish finish) {
    // Sets the issue itself rather than calling finish, which would show the sentence from
    // message() instead of the one about checking the account.
    auto failed = [this, operation](const SyncFailure& failure) {
      if (operation != operation_) return;
      if (retireRejectedAttempt(failure)) return;
      setIssue(kPreviewFailed);
      setWorking(false);
    };
    auto request = body({});
    if (!request) return failed(request.error());
    using Reply = std::expected<SignInPreview, SyncServiceError>;
    service()
        .requestAs<SignInPreview>(QStringLiteral("v1/auth/preview"), "POST", *request)
        .then(this, [this, operation, finish, failed](Reply reply) {
          if (operation != operation_) return;
          if (!reply) return failed(SyncFailure::of(reply.error()));
          setPreview(*reply);
          setStep(Step::confirm);
          finish(std::nullopt);
        });
  });
}

void AccountSignIn::connect() {
  if (step_ != Step::confirm || working_) return;
  if (!attempt_ || !secret_ || !preview_) return;
  // An expired attempt is ended here without asking the service, and the person starts over from
  // the choices.
  if (!attemptLive()) {
    cancel();
    setIssue(kExpired);
    return;
  }
  // The request and finishSignIn() use this copy, which doesn't depend on secret_ staying set
  // until the reply.
  const QString secret = *secret_;
  perform([this, secret](std::uint64_t operation, Finish finish) {
    auto failed = [this, operation, finish](const SyncFailure& failure) {
      if (operation != operation_) return;
      if (retireRejectedAttempt(failure)) return;
      finish(failure);
    };
    auto request = body({});
    if (!request) return failed(request.error());
    using Reply = std::expected<AccountSession, SyncServiceError>;
    service()
        .requestAs<AccountSession>(QStringLiteral("v1/auth/complete"), "POST", *request)
        .then(this, [this, operation, finish, failed, secret](Reply reply) {
          if (operation != operation_) return;
          if (!reply) return failed(SyncFailure::of(reply.error()));
          using Finished = std::expected<void, SyncFailure>;
          // The service's reply alone doesn't end the flow: the session and secret go to the sync
          // controller first. If that fails, the confirm step stays and shows the reason.
          sync_.finishSignIn(*reply, secret).then(this, [this, operation, finish](Finished done) {
            if (operation != operation_) return;
            if (!done) return finish(done.error());
            // Success clears up through cancel() as well, which forgets the proof and secret, ends
            // the working state and returns to the choices.
            cancel();
          });
        });
  });
}

void AccountSignIn::cancel() {
  // Raised before anything else, so whatever the browser session or a listener of changed() sets
  // off below already counts as outdated.
  ++operation_;
  if (webSession_) {
    webSession_->cancel();
    webSession_.reset();
  }
  // The email, the offered options and the resend wait are left alone, so cancelling doesn't
  // shorten the cooldown for an address.
  attempt_.reset();
  proof_.reset();
  secret_.reset();
  grant_.reset();
  setWorking(false);
  setLoading(false);
  setIssue(std::nullopt);
  setPreview(std::nullopt);
  setCode(QString());
  setStep(Step::choices);
}

} // namespace velmora
