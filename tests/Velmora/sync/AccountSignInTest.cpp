// The sign-in model against the test service, on a clock the test moves:
// e-mail sign-in from the offered methods to a stored credential and
// polling, the sentences of refused and failed requests, the resend
// cooldown, Google through a browser the test plays, and the callback
// addresses the flow refuses.
#include "SyncEngineFixture.h"

#include "tests/support/SyncTestServer.h"

#include "Velmora/sync/AccountSignIn.h"
#include "core/foundation/Pending.h"

#include <QDateTime>
#include <QUrlQuery>

namespace velmora::testing {
namespace {

using SignInStep = AccountSignIn::Step;

const QString kGrant = QStringLiteral("Abcdefghijklmnopqrstuvwxyz0123456789_-ABCDE");

// A browser the test plays: it records what it was asked to open and keeps
// the completion for the test to call.
class FakeBrowser {
public:
  class Session final : public AccountBrowserSession {
  public:
    explicit Session(FakeBrowser& browser) : browser_(browser) {}
    bool start() override { return browser_.starts; }
    void cancel() override { ++browser_.cancels; }

  private:
    FakeBrowser& browser_;
  };

  AccountBrowser browser() {
    return {[this](const QUrl& start, AccountBrowser::Completion done) -> std::unique_ptr<AccountBrowserSession> {
      opened.push_back(start);
      completion = std::move(done);
      return std::make_unique<Session>(*this);
    }};
  }

  bool starts = true;
  int cancels = 0;
  std::vector<QUrl> opened;
  AccountBrowser::Completion completion;
};

Archive unboundLibrary() {
  Archive archive;
  archive.collection = smallLibrary();
  return archive;
}

class AccountSignInFixture : public ::testing::Test {
protected:
  AccountSignInFixture() {
    // The service dates its attempts by the real clock.
    device.clock.set(Timestamp::fromUnixSeconds(double(QDateTime::currentSecsSinceEpoch())));
    server.setAttemptLifetime(600);
  }

  QCoreApplication& app = syncTestApplication();
  SyncTestServer server;
  SyncDevice device{unboundLibrary()};
  SyncController& controller = device.makeController({}, server.url());
  FakeBrowser browser;
  AccountSignIn signIn{controller, device.clock, browser.browser(),
                       [] { return fulfilled(QStringLiteral("Test computer")); }};

  bool settled() {
    return runUntil([&] { return !signIn.working() && !signIn.loading(); });
  }
  void loadOptions() {
    signIn.loadOptions();
    ASSERT_TRUE(settled());
    ASSERT_TRUE(signIn.options());
  }
  // From the choices to the code page with a code sent.
  void sendCodeTo(const QString& address) {
    loadOptions();
    signIn.setStep(SignInStep::email);
    signIn.setEmail(address);
    signIn.sendCode();
    ASSERT_TRUE(settled());
    ASSERT_EQ(signIn.step(), SignInStep::code) << signIn.issue().value_or(QString()).toStdString();
  }
  void verify(const QString& code) {
    signIn.setCode(code);
    signIn.verifyCode();
    ASSERT_TRUE(settled());
  }
  // Google as far as the open browser.
  void openGoogle() {
    loadOptions();
    signIn.google();
    ASSERT_TRUE(runUntil([&] { return signIn.step() == SignInStep::browser && !signIn.working(); }))
        << signIn.issue().value_or(QString()).toStdString();
    ASSERT_EQ(browser.opened.size(), 1u);
  }
  QString attemptID() const { return server.attempts().back().id; }
  QUrl callback(const QString& query) const { return QUrl(QStringLiteral("com.velmora.auth://complete?") + query); }
  void answer(std::optional<QUrl> url, std::optional<AccountBrowserError> error = std::nullopt) {
    ASSERT_TRUE(browser.completion);
    browser.completion(std::move(url), std::move(error));
    QCoreApplication::processEvents();
    ASSERT_TRUE(settled());
  }
  int requestsTo(const QByteArray& path) const { return server.count(path); }
};

TEST_F(AccountSignInFixture, EmailSignInEndsWithTheCredentialStoredAndPolling) {
  sendCodeTo(QStringLiteral("  Writer@Example.COM \n"));
  EXPECT_EQ(signIn.email(), QStringLiteral("writer@example.com")) << "the address is written back normalised";
  EXPECT_EQ(signIn.sendCooldownRemaining(device.clock.now()), 60);

  // The start body of a library never connected: exactly these keys.
  const auto starts = server.requests();
  const auto start = std::ranges::find_if(starts, [](const auto& r) { return r.path == "v1/auth/start"; });
  ASSERT_NE(start, starts.end());
  auto document = JsonDocument::parse(start->body);
  ASSERT_TRUE(document);
  QStringList keys;
  document->root().forEachMember(
      [&](std::string_view key, const JsonValue&) { keys << QString::fromUtf8(key.data(), qsizetype(key.size())); });
  EXPECT_EQ(keys, (QStringList{QStringLiteral("proof"), QStringLiteral("deviceSecret"), QStringLiteral("deviceName")}));
  const SyncTestServer::Attempt attempt = server.attempts().back();
  EXPECT_EQ(attempt.deviceName, QStringLiteral("Test computer"));
  EXPECT_EQ(attempt.proof.size(), 43);
  EXPECT_EQ(attempt.deviceSecret.size(), 43);
  EXPECT_NE(attempt.proof, attempt.deviceSecret);

  verify(server.emailCode());
  ASSERT_EQ(signIn.step(), SignInStep::confirm);
  ASSERT_TRUE(signIn.preview());
  EXPECT_EQ(signIn.preview()->email, QStringLiteral("writer@example.com"));
  EXPECT_EQ(signIn.code(), QString());

  signIn.connect();
  ASSERT_TRUE(runUntil([&] { return signIn.step() == SignInStep::choices && !signIn.working(); }));
  EXPECT_FALSE(signIn.issue());
  ASSERT_TRUE(controller.credential());
  EXPECT_EQ(controller.credential()->token, attempt.deviceSecret) << "the secret sent at the start is the token";
  EXPECT_EQ(device.credentials->load(false).value()->token, attempt.deviceSecret);
  EXPECT_TRUE(controller.polling());
  EXPECT_EQ(requestsTo("v1/auth/start"), 1);
}

TEST_F(AccountSignInFixture, TheAddressAndCodeRules) {
  const QString local254 = QString(248, QLatin1Char('a')) + QStringLiteral("@b.com"); // 254
  const struct {
    QString email;
    bool valid;
  } addresses[] = {
      {QStringLiteral(" Someone@Example.org "), true},
      {local254, true},
      {QStringLiteral("a") + local254, false},
      {QStringLiteral("someone@example"), false},
      {QStringLiteral("some one@example.org"), false},
      {QStringLiteral("a@b@example.org"), false},
      {QString(), false},
  };
  for (const auto& [email, valid] : addresses) {
    signIn.setEmail(email);
    EXPECT_EQ(signIn.validEmail(), valid) << email.size();
  }
  const struct {
    QString code;
    bool valid;
  } codes[] = {
      {QStringLiteral("123456"), true},   {QStringLiteral("12345"), false},        {QStringLiteral("1234567"), false},
      {QStringLiteral(" 123456"), false}, {QStringLiteral("１２３４５６"), false}, {QStringLiteral("12345a"), false},
  };
  for (const auto& [code, valid] : codes) {
    signIn.setCode(code);
    EXPECT_EQ(signIn.validCode(), valid) << code.toStdString();
  }
  // Nothing is asked for an address the rules refuse.
  signIn.setEmail(QStringLiteral("nobody"));
  signIn.sendCode();
  EXPECT_FALSE(signIn.working());
  EXPECT_EQ(requestsTo("v1/auth/"), 0);
}

TEST_F(AccountSignInFixture, TheResendCooldownFollowsTheAddress) {
  sendCodeTo(QStringLiteral("writer@example.com"));
  const Timestamp sent = device.clock.now();
  EXPECT_EQ(signIn.sendCooldownRemaining(sent), 60);
  EXPECT_EQ(signIn.sendCooldownRemaining(sent.adding(59.5)), 1);
  EXPECT_EQ(signIn.sendCooldownRemaining(sent.adding(60)), 0);
  EXPECT_EQ(signIn.sendCooldownRemaining(sent.adding(61)), 0);
  signIn.setEmail(QStringLiteral("other@example.com"));
  EXPECT_EQ(signIn.sendCooldownRemaining(sent), 0) << "another address may have a code now";
  signIn.setEmail(QStringLiteral("Writer@example.com "));
  EXPECT_EQ(signIn.sendCooldownRemaining(sent), 60) << "the first address has its wait back";

  // A resend while the attempt lives reuses it: no second start.
  signIn.sendCode();
  EXPECT_FALSE(signIn.working()) << "the cooldown refuses it";
  device.clock.advance(60);
  signIn.sendCode();
  ASSERT_TRUE(settled());
  EXPECT_EQ(requestsTo("v1/auth/email/send"), 2);
  EXPECT_EQ(requestsTo("v1/auth/start"), 1);
}

TEST_F(AccountSignInFixture, TwoQuickPressesSendOneRequestAndCancelDropsTheLateReply) {
  loadOptions();
  signIn.setEmail(QStringLiteral("writer@example.com"));
  signIn.sendCode();
  signIn.sendCode();
  ASSERT_TRUE(settled());
  EXPECT_EQ(requestsTo("v1/auth/email/send"), 1);

  // Cancelling while the attempt's start is on its way: working ends at
  // once and the late reply changes nothing.
  signIn.cancel();
  signIn.setStep(SignInStep::email);
  device.clock.advance(61);
  server.inject("v1/auth/start", {SyncTestServer::Fault::slow, 200, 1500});
  signIn.sendCode();
  ASSERT_TRUE(signIn.working());
  ASSERT_TRUE(runUntil([&] { return requestsTo("v1/auth/start") == 2; }));
  signIn.cancel();
  EXPECT_FALSE(signIn.working());
  QElapsedTimer waited;
  waited.start();
  runUntil([&] { return waited.elapsed() > 2000; });
  EXPECT_EQ(signIn.step(), SignInStep::choices);
  EXPECT_FALSE(signIn.issue());
  EXPECT_FALSE(signIn.working());
  EXPECT_EQ(requestsTo("v1/auth/email/send"), 1) << "nothing was sent on the dropped attempt";
}

TEST_F(AccountSignInFixture, RefusalsAndFailuresBecomeTheirSentences) {
  // A wrong code leaves the code page and its attempt.
  sendCodeTo(QStringLiteral("writer@example.com"));
  verify(QStringLiteral("000000"));
  EXPECT_EQ(signIn.step(), SignInStep::code);
  EXPECT_EQ(signIn.issue(), QStringLiteral("That code is incorrect or has expired. Try again, or request a new code."));

  // 429 on the code page: its sentence with the advice about the latest
  // e-mail, and the cooldown as after a success.
  device.clock.advance(60);
  server.inject("v1/auth/email/send", {SyncTestServer::Fault::status, 429});
  signIn.sendCode();
  ASSERT_TRUE(settled());
  EXPECT_EQ(signIn.issue(), QStringLiteral("Too many sign-in attempts. Wait before trying again. If you requested a "
                                           "new code, use the latest email."));
  EXPECT_EQ(signIn.sendCooldownRemaining(device.clock.now()), 60);
  EXPECT_EQ(requestsTo("v1/auth/start"), 1) << "the attempt is kept after failures";

  // The same on the e-mail page, without the advice.
  signIn.cancel();
  signIn.setStep(SignInStep::email);
  signIn.setEmail(QStringLiteral("second@example.com"));
  server.inject("v1/auth/email/send", {SyncTestServer::Fault::status, 429});
  signIn.sendCode();
  ASSERT_TRUE(settled());
  EXPECT_EQ(signIn.issue(), QStringLiteral("Too many sign-in attempts. Wait before trying again."));
  EXPECT_EQ(signIn.sendCooldownRemaining(device.clock.now()), 60);

  // A service that says its limit lasts longer: the sentence says how long,
  // and the cooldown lasts as long.
  signIn.setEmail(QStringLiteral("waiting@example.com"));
  server.inject("v1/auth/email/send", {SyncTestServer::Fault::status, 429, 0, "Retry-After: 841"});
  signIn.sendCode();
  ASSERT_TRUE(settled());
  EXPECT_EQ(signIn.issue(), QStringLiteral("Too many sign-in attempts. Wait 15 minutes before trying again."));
  EXPECT_EQ(signIn.sendCooldownRemaining(device.clock.now()), 841);
  server.inject("v1/auth/email/send", {SyncTestServer::Fault::status, 429, 0, "Retry-After: 30"});
  signIn.setEmail(QStringLiteral("soon@example.com"));
  signIn.sendCode();
  ASSERT_TRUE(settled());
  EXPECT_EQ(signIn.issue(), QStringLiteral("Too many sign-in attempts. Wait before trying again."))
      << "a wait within the cooldown";
  EXPECT_EQ(signIn.sendCooldownRemaining(device.clock.now()), 60);

  // 503 and an unreachable service.
  signIn.setEmail(QStringLiteral("third@example.com"));
  server.inject("v1/auth/email/send", {SyncTestServer::Fault::status, 503});
  signIn.sendCode();
  ASSERT_TRUE(settled());
  EXPECT_EQ(signIn.issue(),
            QStringLiteral("Sign-in is temporarily unavailable. Please try again later. You can keep writing."));
  signIn.setEmail(QStringLiteral("fourth@example.com"));
  // The network layer tries a dropped request once more on its own.
  server.inject("v1/auth/email/send", {SyncTestServer::Fault::drop}, 2);
  signIn.sendCode();
  ASSERT_TRUE(settled());
  EXPECT_EQ(signIn.issue(),
            QStringLiteral("Sign-in couldn’t be reached. Check your connection and try again. You can keep writing."));
}

TEST_F(AccountSignInFixture, CompletingTheConfirmationTable) {
  const struct {
    std::optional<int> status; // none: the attempt expired before connecting
    SignInStep after;
    QString issue;
  } cases[] = {
      {409, SignInStep::choices,
       QStringLiteral("This account belongs to a different library. Use the account originally connected to this "
                      "computer. Nothing has been combined.")},
      {403, SignInStep::choices, QStringLiteral("This sign-in couldn’t be verified. Please start again.")},
      {500, SignInStep::confirm,
       QStringLiteral("The sync service couldn’t complete the request (HTTP 500). Sync will try again.")},
      {std::nullopt, SignInStep::choices, QStringLiteral("This sign-in expired. Please start again.")},
  };
  for (const auto& [status, after, issue] : cases) {
    SCOPED_TRACE(status.value_or(0));
    signIn.cancel();
    device.clock.set(Timestamp::fromUnixSeconds(double(QDateTime::currentSecsSinceEpoch())));
    signIn.setEmail(QStringLiteral("writer%1@example.com").arg(status.value_or(0)));
    sendCodeTo(signIn.email());
    verify(server.emailCode());
    ASSERT_EQ(signIn.step(), SignInStep::confirm);
    const int completions = requestsTo("v1/auth/complete");
    if (status)
      server.inject("v1/auth/complete", {SyncTestServer::Fault::status, *status});
    else
      device.clock.advance(601);
    signIn.connect();
    ASSERT_TRUE(settled());
    EXPECT_EQ(signIn.step(), after);
    EXPECT_EQ(signIn.issue(), issue);
    EXPECT_EQ(requestsTo("v1/auth/complete"), completions + (status ? 1 : 0));
    EXPECT_FALSE(controller.credential()) << "nothing is signed in";
    EXPECT_FALSE(device.credentials->item());
  }
}

TEST_F(AccountSignInFixture, ServerOptionsAndTheirFailures) {
  server.setOptions(false, false);
  signIn.loadOptions();
  ASSERT_TRUE(settled());
  EXPECT_EQ(signIn.options(), (SignInOptions{false, false}));
  EXPECT_EQ(
      signIn.issue(),
      QStringLiteral("Sign-in is temporarily unavailable. Your writing and existing sync connection keep working."));
  signIn.google();
  EXPECT_EQ(requestsTo("v1/auth/start"), 0) << "Google is not offered";

  server.inject("v1/auth/options", {SyncTestServer::Fault::status, 500});
  signIn.loadOptions();
  ASSERT_TRUE(settled());
  EXPECT_FALSE(signIn.options());
  EXPECT_EQ(signIn.issue(),
            QStringLiteral("Sign-in couldn’t be reached. Check your connection and try again. You can keep writing."));
}

TEST_F(AccountSignInFixture, GoogleThroughTheBrowserEndsSignedIn) {
  openGoogle();
  EXPECT_EQ(browser.opened[0], QUrl(server.url().toString() + QStringLiteral("/browser/") + attemptID()));
  EXPECT_FALSE(signIn.working()) << "nothing runs while the browser is open";

  answer(callback(QStringLiteral("attempt=%1&grant=%2").arg(attemptID(), kGrant)));
  ASSERT_EQ(signIn.step(), SignInStep::confirm) << signIn.issue().value_or(QString()).toStdString();
  EXPECT_EQ(signIn.preview()->email, QStringLiteral("writer@example.com"));
  const auto previews = server.requests();
  const auto preview = std::ranges::find_if(previews, [](const auto& r) { return r.path == "v1/auth/preview"; });
  ASSERT_NE(preview, previews.end());
  EXPECT_TRUE(preview->body.contains(kGrant.toUtf8())) << "the grant travels with the attempt";

  signIn.connect();
  ASSERT_TRUE(runUntil([&] { return signIn.step() == SignInStep::choices && !signIn.working(); }));
  EXPECT_FALSE(signIn.issue());
  EXPECT_TRUE(controller.polling());

  // A second callback of the finished flow changes nothing.
  answer(callback(QStringLiteral("attempt=%1&grant=%2").arg(attemptID(), kGrant)));
  EXPECT_EQ(signIn.step(), SignInStep::choices);
  EXPECT_EQ(requestsTo("v1/auth/preview"), 1);
}

TEST_F(AccountSignInFixture, CallbackAddressesTheFlowRefuses) {
  const QString recovery = QStringLiteral("Try again, or continue with email.");
  const QString unfinished = QStringLiteral("Google sign-in didn’t finish. Please try again.");
  const QString unverified = QStringLiteral("Google sign-in couldn’t be verified. Please try again.");
  // %1 is the attempt's id.
  const struct {
    QString address;
    std::optional<QString> issue;
  } cases[] = {
      {QStringLiteral("com.velmora.auth://other?attempt=%1&grant=") + kGrant, unfinished},
      {QStringLiteral("https://complete?attempt=%1&grant=") + kGrant, unfinished},
      {QStringLiteral("com.velmora.auth://complete?attempt=%1&attempt=%1&grant=") + kGrant, unfinished},
      {QStringLiteral("com.velmora.auth://complete?attempt=earlier&grant=") + kGrant, unfinished},
      {QStringLiteral("com.velmora.auth://complete?Attempt=%1&grant=") + kGrant, unfinished},
      {QStringLiteral("com.velmora.auth://complete?attempt=%1&error=denied&grant=") + kGrant,
       QStringLiteral("Google sign-in didn’t finish. ") + recovery},
      {QStringLiteral("com.velmora.auth://complete?attempt=%1&error&grant=") + kGrant,
       QStringLiteral("Google sign-in didn’t finish. ") + recovery},
      {QStringLiteral("com.velmora.auth://complete?attempt=%1"), unverified},
      {QStringLiteral("com.velmora.auth://complete?attempt=%1&grant=") + kGrant.left(42), unverified},
      {QStringLiteral("com.velmora.auth://complete?attempt=%1&grant=") + kGrant + QLatin1Char('x'), unverified},
      {QStringLiteral("com.velmora.auth://complete?attempt=%1&grant=") + kGrant.left(42) + QStringLiteral("%2B"),
       unverified},
      {QStringLiteral("com.velmora.auth://complete?attempt=%1&grant=%2&grant=%2").replace(QStringLiteral("%2"), kGrant),
       unverified},
  };
  for (const auto& [address, issue] : cases) {
    SCOPED_TRACE(address.toStdString());
    signIn.cancel();
    browser.opened.clear();
    openGoogle();
    answer(QUrl(QString(address).replace(QStringLiteral("%1"), attemptID())));
    EXPECT_EQ(signIn.step(), SignInStep::choices);
    EXPECT_EQ(signIn.issue(), issue);
  }
  EXPECT_EQ(requestsTo("v1/auth/preview"), 0);

  // The person closed the sign-in: back to the choices, no sentence; any
  // other browser error has one.
  signIn.cancel();
  browser.opened.clear();
  openGoogle();
  answer(std::nullopt, AccountBrowserError{true, {}});
  EXPECT_EQ(signIn.step(), SignInStep::choices);
  EXPECT_FALSE(signIn.issue());
  browser.opened.clear();
  openGoogle();
  answer(std::nullopt, AccountBrowserError{false, QStringLiteral("broken")});
  EXPECT_EQ(signIn.issue(), unfinished);
}

TEST_F(AccountSignInFixture, GoogleEdgesCancelExpiryAndTheBrowserAddress) {
  // A callback after cancel() changes nothing, and the session was closed.
  openGoogle();
  const AccountBrowser::Completion late = browser.completion;
  signIn.cancel();
  EXPECT_EQ(browser.cancels, 1);
  late(callback(QStringLiteral("attempt=%1&grant=%2").arg(attemptID(), kGrant)), std::nullopt);
  QCoreApplication::processEvents();
  ASSERT_TRUE(settled());
  EXPECT_EQ(signIn.step(), SignInStep::choices);
  EXPECT_FALSE(signIn.issue());

  // A valid grant after the attempt expired asks nothing.
  browser.opened.clear();
  openGoogle();
  device.clock.advance(601);
  answer(callback(QStringLiteral("attempt=%1&grant=%2").arg(attemptID(), kGrant)));
  EXPECT_EQ(signIn.step(), SignInStep::choices);
  EXPECT_EQ(signIn.issue(), QStringLiteral("This sign-in expired. Please start again."));
  EXPECT_EQ(requestsTo("v1/auth/preview"), 0);

  // A refused preview retires the attempt; another failure offers a retry.
  device.clock.set(Timestamp::fromUnixSeconds(double(QDateTime::currentSecsSinceEpoch())));
  browser.opened.clear();
  openGoogle();
  server.inject("v1/auth/preview", {SyncTestServer::Fault::status, 500});
  answer(callback(QStringLiteral("attempt=%1&grant=%2").arg(attemptID(), kGrant)));
  EXPECT_EQ(signIn.step(), SignInStep::preview);
  EXPECT_EQ(signIn.issue(), QStringLiteral("Couldn’t check your account. Try again, or cancel to start over."));
  signIn.loadPreview();
  ASSERT_TRUE(settled());
  EXPECT_EQ(signIn.step(), SignInStep::confirm);

  // A session that doesn't start leaves nothing open.
  signIn.cancel();
  browser.starts = false;
  browser.opened.clear();
  loadOptions();
  signIn.google();
  ASSERT_TRUE(runUntil([&] { return signIn.issue().has_value(); }));
  EXPECT_EQ(signIn.step(), SignInStep::choices);
  EXPECT_EQ(signIn.issue(), QStringLiteral("Google sign-in couldn’t open. Try again, or continue with email."));
  EXPECT_FALSE(signIn.working());
}

TEST(AccountCallbacks, OneWaitingSessionTakesTheAddressOthersAreDropped) {
  syncTestApplication();
  AccountCallbacks callbacks;
  const QUrl address(QStringLiteral("com.velmora.auth://complete?attempt=a&grant=g"));
  EXPECT_FALSE(callbacks.deliver(address)) << "nobody waits";
  std::vector<QUrl> first, second;
  const auto a = callbacks.listen([&](const QUrl& url) { first.push_back(url); });
  const auto b = callbacks.listen([&](const QUrl& url) { second.push_back(url); });
  callbacks.stopListening(a); // the replaced listener's id stops nothing
  EXPECT_TRUE(callbacks.deliver(address));
  EXPECT_TRUE(first.empty());
  EXPECT_EQ(second, std::vector<QUrl>{address});
  EXPECT_FALSE(callbacks.deliver(address)) << "a taken address ends the wait";
  callbacks.listen([&](const QUrl& url) { first.push_back(url); });
  callbacks.stopListening(b + 1);
  EXPECT_FALSE(callbacks.listening());

  for (const auto& [argument, callback] :
       {std::pair{"com.velmora.auth://complete?attempt=a", true}, std::pair{"https://example.com", false},
        std::pair{"--help", false}, std::pair{"com.velmora.authx://complete", false}})
    EXPECT_EQ(AccountCallbacks::isCallback(QString::fromLatin1(argument)), callback) << argument;
}

} // namespace
} // namespace velmora::testing
