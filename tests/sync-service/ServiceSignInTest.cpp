// Signing in to the sync service by e-mail code: the whole path as the
// program walks it (its own reply records decode every answer), the token
// that results, and every refusal a person or a stranger can meet: wrong,
// expired and exhausted codes, a code asked again too soon, stale attempts,
// wrong proofs, another library's account, Google without its setup, and a
// relay that couldn't send.
#include "ServiceFixture.h"

#include <QUuid>

namespace velmora::service::testing {
namespace {

using ServiceSignIn = ServiceFixture;

// The first device signs in through the fixture's helper. The second is walked through step by
// step, because the preview between the code and the completion is checked too.
TEST_F(ServiceSignIn, AnEmailCodeMakesAnAccountAndADeviceWhoseTokenOpensIt) {
  const Reply options = request("GET", QStringLiteral("v1/auth/options"));
  auto offered = decodeJson<SignInOptions>(options.body);
  ASSERT_TRUE(offered);
  EXPECT_TRUE(offered->email);
  EXPECT_FALSE(offered->google);

  const SignedIn desk = signIn(QStringLiteral("  Writer@Example.com "), secret('d'));
  ASSERT_FALSE(desk.accountID.isEmpty());
  EXPECT_FALSE(QUuid::fromString(desk.accountID).isNull());
  EXPECT_FALSE(QUuid::fromString(desk.deviceID).isNull());
  EXPECT_EQ(mailer.codes.count(QStringLiteral("Writer@example.com")), 1u)
      << "mailed as typed, the domain in its ASCII form";

  auto details = decodeJson<AccountDetails>(request("GET", QStringLiteral("v1/account"), {}, desk.token).body);
  ASSERT_TRUE(details);
  EXPECT_EQ(details->email, QStringLiteral("writer@example.com"));
  ASSERT_EQ(details->devices.size(), 1u);
  EXPECT_EQ(details->devices[0].id, desk.deviceID);
  EXPECT_EQ(details->devices[0].name, QStringLiteral("Desk"));

  // A second computer joins the same account and sees both; the first one's
  // library shows in its preview once it holds rows.
  ASSERT_EQ(exchange(desk, {row(QStringLiteral("trash:B1"), QStringLiteral("D"), 1, QStringLiteral("12.5"))},
                     QStringLiteral("0"))
                .status,
            200);
  // The lower-case spelling is used this time, and it must lead to the account that the
  // capitalised one made.
  const QString id = startAttempt(secret('l'));
  ASSERT_EQ(request("POST", QStringLiteral("v1/auth/email/send"),
                    attemptBody(id, QStringLiteral("email"), QStringLiteral("writer@example.com")))
                .status,
            200);
  auto preview = decodeJson<SignInPreview>(
      request("POST", QStringLiteral("v1/auth/email/verify"),
              attemptBody(id, QStringLiteral("code"), mailer.codes[QStringLiteral("writer@example.com")]))
          .body);
  ASSERT_TRUE(preview);
  EXPECT_TRUE(preview->hasLibrary);
  EXPECT_FALSE(preview->linking);
  // The answer carries the account and a new device. The secret given when the attempt started is
  // from now on the device's bearer token, as the next request with secret('l') shows.
  auto laptop = decodeJson<AccountSession>(request("POST", QStringLiteral("v1/auth/complete"), attemptBody(id)).body);
  ASSERT_TRUE(laptop);
  EXPECT_EQ(laptop->accountID, desk.accountID);
  EXPECT_NE(laptop->deviceID, desk.deviceID);
  EXPECT_EQ(
      decodeJson<AccountDetails>(request("GET", QStringLiteral("v1/account"), {}, secret('l')).body)->devices.size(),
      2u);

  // The token is never stored as it is.
  QFile database(folder.filePath(QStringLiteral("service.sqlite")));
  // The file is searched as raw bytes, so the secret would be found in whatever table or column it
  // had been written to.
  ASSERT_TRUE(database.open(QIODevice::ReadOnly));
  EXPECT_FALSE(database.readAll().contains(secret('d').toUtf8()));
}

// One attempt goes through four mailed codes: the first is replaced, the second is spent by wrong
// tries, the third expires, and the fourth signs in. Time passes only where nowMs is moved.
TEST_F(ServiceSignIn, ACodeIsRefusedWhenWrongExpiredSpentOrTriedTooOften) {
  // The four codes go out at 0, 51, 102 and 453 seconds, all inside the quarter of an hour over
  // which a network's share is counted, so the share has to be larger than four.
  policy.codesPerNetwork = 5; // the codes of one attempt, not a network's share of them, are tried here
  restart();
  const QString email = QStringLiteral("writer@example.com");
  const QString id = startAttempt(secret('d'));
  const auto send = [&] {
    return request("POST", QStringLiteral("v1/auth/email/send"), attemptBody(id, QStringLiteral("email"), email));
  };
  const auto verify = [&](const QString& code) {
    return request("POST", QStringLiteral("v1/auth/email/verify"), attemptBody(id, QStringLiteral("code"), code));
  };
  ASSERT_EQ(send().status, 200);
  // The code is copied now because the mailer keeps one code for each address, and the next one
  // takes its place.
  const QString first = mailer.codes[email];
  EXPECT_EQ(send().status, 429) << "another code to the same address at once";
  nowMs += 51'000;
  ASSERT_EQ(send().status, 200);
  const QString second = mailer.codes[email];
  int tries = 0;
  // Two random codes can happen to be equal. The old one would then be the valid one and sign in,
  // so this try is skipped and not counted.
  if (first != second) {
    EXPECT_EQ(verify(first).status, 400) << "only the latest code counts";
    ++tries;
  }
  // The wrong code must differ from the real one, whatever that turned out to be.
  const QString wrong = second == QStringLiteral("000000") ? QStringLiteral("000001") : QStringLiteral("000000");
  while (++tries < policy.codeTries) EXPECT_EQ(verify(wrong).status, 400);
  // The loop stops one short of the limit, so this is the last try allowed. With a limit of 5 and
  // the replaced code already tried, the loop makes tries 2, 3 and 4, and this is the fifth.
  EXPECT_EQ(verify(wrong).status, 429) << "the last wrong try spends the code";
  // The right code is sent here, which shows that the wrong tries used up the code itself and
  // aren't merely refused one by one.
  EXPECT_EQ(verify(second).status, 400) << "a spent code no longer signs in";

  nowMs += 51'000;
  ASSERT_EQ(send().status, 200);
  // The clock moves after the mail has gone out, so the code is exactly five minutes old when it
  // is tried, and that age already counts as expired.
  nowMs += 5 * 60'000;
  EXPECT_EQ(verify(mailer.codes[email]).status, 400) << "five minutes later the code has expired";

  nowMs += 51'000;
  ASSERT_EQ(send().status, 200);
  ASSERT_EQ(verify(mailer.codes[email]).status, 200);
  EXPECT_EQ(verify(mailer.codes[email]).status, 400) << "a code signs in once";
  // The repeated code was refused, yet the attempt stays verified from the first use and can still
  // be completed.
  EXPECT_EQ(request("POST", QStringLiteral("v1/auth/complete"), attemptBody(id)).status, 200);
}

TEST_F(ServiceSignIn, AttemptsRefuseStrangersLateComersAndAnotherLibrarysAccount) {
  const QString email = QStringLiteral("writer@example.com");
  const SignedIn desk = signIn(email, secret('d'));

  struct Case {
    const char* name;
    QByteArray path;
    QByteArray body;
    int status;
  };
  // The cases below share this attempt and rely on it staying without a code and unverified. That
  // holds because both sends made for it are refused, one for its proof and one for its address.
  const QString id = startAttempt(secret('x'));
  // An unknown attempt and a wrong proof get the same 403, so the status doesn't tell a stranger
  // whether an attempt of that id exists.
  const Case cases[] = {
      {"not JSON", "v1/auth/start", "proof=1", 400},
      {"a short proof", "v1/auth/start", "{\"proof\":\"abc\",\"deviceSecret\":\"" + secret('s').toUtf8() + "\"}", 400},
      {"a secret with spaces", "v1/auth/start",
       "{\"proof\":\"" + secret('p').toUtf8() + "\",\"deviceSecret\":\"a b c d e f g h i j k l m n o p q\"}", 400},
      {"an unknown attempt", "v1/auth/email/send",
       attemptBody(QStringLiteral("nobody"), QStringLiteral("email"), email), 403},
      {"the wrong proof", "v1/auth/email/send", attemptBody(id, QStringLiteral("email"), email, secret('q')), 403},
      {"no address", "v1/auth/email/send", attemptBody(id, QStringLiteral("email"), QStringLiteral("writer@example")),
       400},
      {"no code sent yet", "v1/auth/email/verify", attemptBody(id, QStringLiteral("code"), QStringLiteral("123456")),
       400},
      {"completing unverified", "v1/auth/complete", attemptBody(id), 403},
      {"a Google grant", "v1/auth/preview", attemptBody(id, QStringLiteral("grant"), secret('g')), 503},
  };
  for (const Case& c : cases) {
    const Reply reply = request("POST", QString::fromLatin1(c.path), c.body);
    EXPECT_EQ(reply.status, c.status) << c.name;
    EXPECT_FALSE(reply.error().isEmpty()) << c.name << ": a JSON error";
  }
  // The status alone wouldn't tell the person running the service what to set up, so the message
  // has to name it.
  EXPECT_TRUE(request("POST", QStringLiteral("v1/auth/preview"), attemptBody(id, QStringLiteral("grant"), secret('g')))
                  .error()
                  .contains(QStringLiteral("Google OAuth client")));

  // A library bound to another account: refused at the code and at the end.
  const QString bound = startAttempt(secret('y'), secret('p'), QStringLiteral("11111111-2222-3333-4444-555555555555"));
  ASSERT_EQ(
      request("POST", QStringLiteral("v1/auth/email/send"), attemptBody(bound, QStringLiteral("email"), email)).status,
      200);
  // The code itself is right. The 409 comes from the account it leads to, which isn't the one this
  // library is bound to.
  EXPECT_EQ(request("POST", QStringLiteral("v1/auth/email/verify"),
                    attemptBody(bound, QStringLiteral("code"), mailer.codes[email]))
                .status,
            409);
  nowMs += 60'000;
  // The same steps with the library bound to the desk's own account go through, so being bound is
  // no obstacle by itself.
  const QString same = startAttempt(secret('z'), secret('p'), desk.accountID);
  ASSERT_EQ(
      request("POST", QStringLiteral("v1/auth/email/send"), attemptBody(same, QStringLiteral("email"), email)).status,
      200);
  EXPECT_EQ(request("POST", QStringLiteral("v1/auth/email/verify"),
                    attemptBody(same, QStringLiteral("code"), mailer.codes[email]))
                .status,
            200);

  // Fifteen minutes on, the attempt is gone.
  nowMs += 15 * 60'000;
  // The first request finds an attempt that is too old and gets 401; the second gets 403, the
  // answer for an unknown attempt. The order of these two lines therefore matters.
  EXPECT_EQ(request("POST", QStringLiteral("v1/auth/complete"), attemptBody(same)).status, 401);
  EXPECT_EQ(request("POST", QStringLiteral("v1/auth/complete"), attemptBody(same)).status, 403);
}

TEST_F(ServiceSignIn, SigningInAgainWithTheSameSecretKeepsTheDeviceAndRemovingItRevokesTheToken) {
  const SignedIn first = signIn(QStringLiteral("writer@example.com"), secret('d'));
  // The service knows a device by its secret, so signing in again with it gives back the same
  // device rather than adding another to the account.
  const SignedIn again = signIn(QStringLiteral("writer@example.com"), secret('d'));
  EXPECT_EQ(again.deviceID, first.deviceID);
  const SignedIn other = signIn(QStringLiteral("other@example.com"), secret('o'));
  EXPECT_NE(other.accountID, first.accountID);

  // A secret registered in one account can't join another.
  const QString id = startAttempt(secret('d'));
  ASSERT_EQ(request("POST", QStringLiteral("v1/auth/email/send"),
                    attemptBody(id, QStringLiteral("email"), QStringLiteral("other@example.com")))
                .status,
            200);
  // The code is right for the other address, so this step passes. The secret is weighed against
  // the account only on completion, where it meets the device it already belongs to.
  ASSERT_EQ(request("POST", QStringLiteral("v1/auth/email/verify"),
                    attemptBody(id, QStringLiteral("code"), mailer.codes[QStringLiteral("other@example.com")]))
                .status,
            200);
  EXPECT_EQ(request("POST", QStringLiteral("v1/auth/complete"), attemptBody(id)).status, 409);

  // The device still exists at this point, so the 404 is due to the asking account alone. Once the
  // next line has removed the device, this check would prove nothing.
  EXPECT_EQ(request("DELETE", QStringLiteral("v1/devices/") + first.deviceID, {}, other.token).status, 404)
      << "another account's device";
  EXPECT_EQ(request("DELETE", QStringLiteral("v1/devices/") + first.deviceID, {}, first.token).status, 200);
  // The token stops working with the very next request, while the other account's token is
  // untouched.
  EXPECT_EQ(request("GET", QStringLiteral("v1/account"), {}, first.token).status, 401);
  EXPECT_EQ(request("GET", QStringLiteral("v1/account"), {}, other.token).status, 200);
}

TEST_F(ServiceSignIn, TheLogSaysWhenADeviceSignsOutOrIsRemoved) {
  const SignedIn desk = signIn(QStringLiteral("writer@example.com"), secret('d'), QStringLiteral("Desk"));
  const SignedIn laptop = signIn(QStringLiteral("writer@example.com"), secret('l'), QStringLiteral("Laptop"));
  // The desk removes another device, so the log names both. Further down it removes itself, and
  // the same kind of request is logged as signing out.
  ASSERT_EQ(request("DELETE", QStringLiteral("v1/devices/") + laptop.deviceID, {}, desk.token).status, 200);
  EXPECT_TRUE(log.contains(QStringLiteral("writer@example.com removed “Laptop” from the account on “Desk”.")))
      << log.join(u'\n').toStdString();
  // The number of lines is taken before the removal is repeated, so that any line written for the
  // failed request shows.
  const qsizetype lines = log.size();
  EXPECT_EQ(request("DELETE", QStringLiteral("v1/devices/") + laptop.deviceID, {}, desk.token).status, 404);
  EXPECT_EQ(log.size(), lines) << "nothing removed, nothing said";
  // The desk goes last because its token is needed for the requests above.
  ASSERT_EQ(request("DELETE", QStringLiteral("v1/devices/") + desk.deviceID, {}, desk.token).status, 200);
  EXPECT_TRUE(log.contains(QStringLiteral("writer@example.com signed out on “Desk”.")))
      << log.join(u'\n').toStdString();
}

// A second computer may ask for a code right after the first; from a
// network the address never signed in from, it still gets only that
// network's share of its codes in a quarter of an hour.
TEST_F(ServiceSignIn, CodesToOneAddressAreRationedAcrossAttempts) {
  const QByteArray email = "writer@example.com";
  // A fresh attempt for each code leaves out the wait between two codes of one attempt, so only
  // the ration for the address can refuse. None of these attempts is completed, so the address
  // never becomes one that has signed in.
  const auto sendFromNewAttempt = [&](char fill) {
    const QString id = startAttempt(secret(fill));
    return request("POST", QStringLiteral("v1/auth/email/send"),
                   attemptBody(id, QStringLiteral("email"), QString::fromUtf8(email)))
        .status;
  };
  // The clock stands still here, so these codes all count in the same quarter of an hour, and the
  // next one is over the share.
  for (int i = 0; i < policy.codesPerNetwork; ++i) EXPECT_EQ(sendFromNewAttempt(char('a' + i)), 200) << i;
  EXPECT_EQ(sendFromNewAttempt('f'), 429);
  nowMs += 15 * 60'000;
  // Fifteen minutes after the earlier codes were sent they no longer count, and the address can be
  // mailed again.
  EXPECT_EQ(sendFromNewAttempt('g'), 200);
}

TEST_F(ServiceSignIn, AnAccountKeptUnderAnEarlierSpellingOfItsAddressIsFoundByTodays) {
  // Kept by a service that took addresses as they were typed, lower case.
  AccountTable accounts(server->database());
  // The rows are put straight into the table, past the sign-in that would bring the addresses into
  // today's form. The first has the domain bücher.de in its ASCII form; the second ends in a dot,
  // which names the same domain as without it.
  const auto ace = accounts.add(QStringLiteral("writer@xn--bcher-kva.de"), nowMs);
  const auto dotted = accounts.add(QStringLiteral("editor@example.com."), nowMs);
  // Both ids are read further down, so a failed insert has to end the test here.
  ASSERT_TRUE(ace && dotted);
  restart();
  // Equal ids mean that the kept account was found. A lookup by today's spelling alone would have
  // made a second, empty account for the same person.
  EXPECT_EQ(signIn(QStringLiteral("Writer@B\u00fccher.de"), secret('d')).accountID, ace->id);
  EXPECT_EQ(signIn(QStringLiteral("editor@example.com"), secret('e')).accountID, dotted->id);
}

TEST_F(ServiceSignIn, ACodeThatCouldNotBeSentCanBeAskedForAgainAtOnce) {
  mailer.failing = true;
  const QString id = startAttempt(secret('d'));
  const QByteArray body = attemptBody(id, QStringLiteral("email"), QStringLiteral("writer@example.com"));
  // The same attempt asks again below without nowMs having moved. After a code that was really
  // sent, that would be refused with 429, so a failed send must not start the wait.
  EXPECT_EQ(request("POST", QStringLiteral("v1/auth/email/send"), body).status, 503);
  // The person is answered with a 503, and the log keeps the reason the relay gave.
  EXPECT_TRUE(log.join(u'\n').contains(QStringLiteral("couldn’t be sent: the relay is down")));
  mailer.failing = false;
  EXPECT_EQ(request("POST", QStringLiteral("v1/auth/email/send"), body).status, 200);
}

} // namespace
} // namespace velmora::service::testing
