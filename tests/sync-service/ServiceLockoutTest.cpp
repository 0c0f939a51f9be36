// Limits fall on the source or the network that spends them, and an
// address's codes and the guesses at them are bounded in total however many
// sources and networks ask for them or guess at them. A stranger asking for
// codes to someone's address from one network, typing wrong codes for
// addresses of their own or filling the waiting sign-ins keeps that person
// signing in; many strangers at one address make its owner wait out a window
// at most from a network it never signed in from, and not at all from one
// it did, or from one of its devices. Where everyone together is bounded,
// the heaviest networks wait first. Every 429 says in Retry-After how long
// its limit lasts.
#include "ServiceFixture.h"

#include "tests/support/TmpfsDisk.h"

#include <span>

namespace velmora::service::testing {
namespace {

using velmora::testing::TmpfsDisk;

struct Step {
  int status = 0;
  int retryAfter = -1; // none
};

class ServiceLockout : public ServiceFixture {
protected:
  // One request from `local`, on a connection of its own.
  Step from(const QString& local, const QString& path, const QByteArray& body) {
    const auto [answer, closed] =
        rawExchange(httpRequest("POST", path, body, std::nullopt, "Connection: close\r\n"), 5000, local);
    Step step;
    const std::vector<int> found = statuses(answer);
    if (!found.empty()) step.status = found.front();
    const qsizetype at = answer.toLower().indexOf("\r\nretry-after: ");
    if (at >= 0) step.retryAfter = answer.mid(at + 15, answer.indexOf("\r\n", at + 2) - at - 15).toInt();
    return step;
  }

  QString startFrom(const QString& local, char fill) {
    const QByteArray body = "{\"proof\":\"" + secret('p').toUtf8() + "\",\"deviceSecret\":\"" + secret(fill).toUtf8() +
                            "\",\"deviceName\":\"Desk\"}";
    const auto [answer, closed] = rawExchange(
        httpRequest("POST", QStringLiteral("v1/auth/start"), body, std::nullopt, "Connection: close\r\n"), 5000, local);
    auto attempt = decodeJson<SignInAttempt>(answer.mid(answer.indexOf("\r\n\r\n") + 4));
    return attempt ? attempt->id : QString();
  }

  Step sendCode(const QString& local, const QString& attempt, const QString& email) {
    return from(local, QStringLiteral("v1/auth/email/send"), attemptBody(attempt, QStringLiteral("email"), email));
  }
  Step verify(const QString& local, const QString& attempt, const QString& code) {
    return from(local, QStringLiteral("v1/auth/email/verify"), attemptBody(attempt, QStringLiteral("code"), code));
  }

public:
  // A new attempt from `local`, and a code asked for `email` in it.
  Step askFor(const QString& local, const QString& email, char fill) {
    return sendCode(local, startFrom(local, fill), email);
  }

protected:
  static QString wrongFor(const QString& code) {
    return code == QStringLiteral("000000") ? QStringLiteral("111111") : QStringLiteral("000000");
  }
};

const QString kPerson = QStringLiteral("127.0.0.1");
// On a network (a /24) of its own.
const QString kStranger = QStringLiteral("127.0.5.2");

TEST_F(ServiceLockout, AStrangerAskingForCodesToAnAddressNeverLocksItsOwnerOut) {
  const QString victim = QStringLiteral("victim@example.com");
  // Every spelling of the address, from new attempts, until the stranger is refused.
  const QString spellings[] = {victim, QStringLiteral("Victim@Example.com"), QStringLiteral(" VICTIM@example.com ")};
  int sent = 0;
  Step refused;
  for (int i = 0; i < 12 && refused.status != 429; ++i) {
    const QString attempt = startFrom(kStranger, char('a' + i));
    const Step step = sendCode(kStranger, attempt, spellings[i % 3]);
    if (step.status == 200)
      ++sent;
    else
      refused = step;
  }
  EXPECT_EQ(sent, int(policy.codesPerNetwork));
  EXPECT_EQ(refused.status, 429);
  EXPECT_EQ(refused.retryAfter, policy.codeWindowMs / 1000) << "the stranger's limit lasts the window";

  // The owner, at their own computer, gets a code and signs in.
  const QString attempt = startFrom(kPerson, 'v');
  EXPECT_EQ(sendCode(kPerson, attempt, victim).status, 200);
  EXPECT_EQ(verify(kPerson, attempt, mailer.codes[victim]).status, 200);
  restart();
  const QString again = startFrom(kPerson, 'w');
  EXPECT_EQ(sendCode(kPerson, again, victim).status, 200) << "nor after a restart";
}

// A stranger from a source and a network of its own for each request.
QString strangerAt(int i) {
  return QStringLiteral("127.1.%1.2").arg(i);
}

// A code asked for in each spelling, each from a stranger of its own, each
// answered 200 or 429: how many were mailed.
int askedInEverySpelling(ServiceLockout& service, std::span<const QString> spellings) {
  int mailed = 0;
  for (int i = 0; i < int(spellings.size()); ++i) {
    const QString source = strangerAt(i);
    const Step step = service.askFor(source, spellings[i], char('a' + i));
    EXPECT_TRUE(step.status == 200 || step.status == 429) << spellings[i].toStdString() << ": " << step.status;
    if (step.status == 200) ++mailed;
  }
  return mailed;
}

TEST_F(ServiceLockout, CodesMailedToOneAddressAreBoundedInTotalHoweverManySourcesAsk) {
  const QString victim = QStringLiteral("victim@example.com");
  constexpr int kSources = 60;
  int sent = 0;
  std::vector<Step> refusals;
  for (int i = 0; i < kSources; ++i) {
    const QString source = strangerAt(i);
    const Step step = sendCode(source, startFrom(source, char('a' + i % 26)), victim);
    ASSERT_TRUE(step.status == 200 || step.status == 429) << i << ": " << step.status;
    if (step.status == 200)
      ++sent;
    else
      refusals.push_back(step);
  }
  EXPECT_EQ(sent, int(policy.strangerCodes)) << "whatever the sources, the address gets only so much mail";
  ASSERT_EQ(refusals.size(), std::size_t(kSources) - std::size_t(policy.strangerCodes));
  for (const Step& refused : refusals) {
    EXPECT_GT(refused.retryAfter, 0);
    EXPECT_LE(refused.retryAfter, policy.codeWindowMs / 1000);
  }

  // The owner waits out the window too, and then a fresh code signs in.
  EXPECT_EQ(sendCode(kPerson, startFrom(kPerson, 'v'), victim).status, 429);
  nowMs += policy.codeWindowMs;
  const QString attempt = startFrom(kPerson, 'w');
  ASSERT_EQ(sendCode(kPerson, attempt, victim).status, 200);
  EXPECT_EQ(verify(kPerson, attempt, mailer.codes[victim]).status, 200);
}

TEST_F(ServiceLockout, GuessesAtOneAddressAreBoundedByTheCodesItIsMailedHoweverManySourcesType) {
  const QString victim = QStringLiteral("victim@example.com");
  // Strangers, each from a source of its own, ask for codes to the address
  // and guess at each until it dies or they are refused.
  int checked = 0;
  int mailed = 0;
  for (int i = 0; i < 40; ++i) {
    const QString source = strangerAt(i);
    const QString attempt = startFrom(source, char('a' + i % 26));
    if (sendCode(source, attempt, victim).status != 200) continue;
    const QString code = mailer.everyCode[victim].back();
    ++mailed;
    for (int k = 0; k < 10; ++k) {
      const Step step = verify(source, attempt, wrongFor(code));
      // Looked at: "not the one sent", or the last try spending the code.
      if (step.status == 400 || (step.status == 429 && step.retryAfter < 0)) ++checked;
      if (step.status != 400) break;
    }
  }
  EXPECT_EQ(mailed, int(policy.strangerCodes)) << "whatever the sources, the address gets only so much mail";
  EXPECT_EQ(checked, int(policy.strangerCodes) * policy.codeTries)
      << "a code dies after its tries: the address is guessed at only that often";
  EXPECT_LE(checked, policy.strangerGuesses);

  // After the window the owner asks for a fresh code, and it signs in.
  nowMs += policy.codeWindowMs;
  const QString attempt = startFrom(kPerson, 'o');
  ASSERT_EQ(sendCode(kPerson, attempt, victim).status, 200);
  EXPECT_EQ(verify(kPerson, attempt, wrongFor(mailer.codes[victim])).status, 400);
  EXPECT_EQ(verify(kPerson, attempt, mailer.codes[victim]).status, 200);
}

TEST_F(ServiceLockout, AStrangerWhoNeverStopsGuessingNeverKeepsTheOwnerFromSigningIn) {
  const QString victim = QStringLiteral("victim@example.com");
  int strangerCodes = 0;
  int strangerGuesses = 0;
  int ownerSignIns = 0;
  char fill = 'a';
  const auto nextFill = [&] { return fill = fill == 'z' ? 'a' : char(fill + 1); };
  // An hour, minute by minute: each minute the stranger spends everything
  // it may (codes to the address, each guessed at until it dies); every
  // seven minutes the owner asks for a code and types it.
  for (int minute = 0; minute < 60; ++minute, nowMs += 60'000) {
    for (;;) {
      const QString attempt = startFrom(kStranger, nextFill());
      if (attempt.isEmpty() || sendCode(kStranger, attempt, victim).status != 200) break;
      ++strangerCodes;
      const QString code = mailer.codes[victim];
      for (Step step{400}; step.status == 400; ++strangerGuesses) step = verify(kStranger, attempt, wrongFor(code));
    }
    if (minute % 7 != 6) continue;
    const QString attempt = startFrom(kPerson, nextFill());
    ASSERT_EQ(sendCode(kPerson, attempt, victim).status, 200) << "minute " << minute;
    EXPECT_EQ(verify(kPerson, attempt, mailer.codes[victim]).status, 200) << "minute " << minute;
    ++ownerSignIns;
  }
  EXPECT_EQ(ownerSignIns, 8);
  EXPECT_EQ(strangerCodes, 4 * int(policy.codesPerNetwork))
      << "the stranger kept at it, its network's share each window";
  EXPECT_GT(strangerGuesses, 0);
}

TEST_F(ServiceLockout, SpellingsOfOneInboxShareItsMailAndUnseenCharactersAreRefused) {
  // One inbox, however it is spelled, each spelling asked for from a source of its own.
  const QString spellings[] = {
      QStringLiteral("victim+1@example.com"),    QStringLiteral("victim+2@example.com"),
      QStringLiteral("v.ictim@example.com"),     QStringLiteral("vi.ct.im@example.com"),
      QStringLiteral("victim@example.com."),     QStringLiteral("VICTIM+x@EXAMPLE.COM"),
      QStringLiteral("Victim@example.com"),      QStringLiteral("victim+3@example.com"),
      QStringLiteral("v.i.c.t.i.m@example.com"), QStringLiteral("victim+4@example.com."),
      QStringLiteral("victim+5@example.com"),    QStringLiteral("victim+6@example.com"),
      QStringLiteral("victim+7@example.com"),    QStringLiteral("victim+8@example.com"),
  };
  const int mailed = askedInEverySpelling(*this, spellings);
  EXPECT_EQ(mailed, int(policy.strangerCodes)) << "the spellings of one inbox share its mail";
  EXPECT_EQ(mailer.everyCode.count(QStringLiteral("victim+1@example.com")), 1u) << "mailed as typed";
  EXPECT_EQ(mailer.everyCode.count(QStringLiteral("VICTIM+x@example.com")), 1u)
      << "mailed as typed, the domain in its ASCII form";

  // Addresses that read as another than they are.
  const QString unseen[] = {
      QStringLiteral("vic\u200btim@example.org"), // zero-width space
      QStringLiteral("vic\ufefftim@example.org"), // byte-order mark
      QStringLiteral("vic\u00adtim@example.org"), // soft hyphen
      QStringLiteral("victim@exa\u2060mple.org"), // word joiner
      QStringLiteral("victim\u00a0@example.org"), // no-break space
      QStringLiteral("v\u0456ctim@example.org"),  // a Cyrillic "і" among Latin letters
      QStringLiteral("victim@\u0435xample.org"),  // a Cyrillic "е" in the domain
  };
  for (int i = 0; i < int(std::size(unseen)); ++i) {
    const QString source = QStringLiteral("127.0.9.%1").arg(2 + i);
    const QByteArray body = "{\"id\":\"" + startFrom(source, char('a' + i)).toUtf8() + "\",\"proof\":\"" +
                            secret('p').toUtf8() + "\",\"email\":\"" + unseen[i].toUtf8() + "\"}";
    EXPECT_EQ(from(source, QStringLiteral("v1/auth/email/send"), body).status, 400) << i;
  }
  EXPECT_TRUE(mailer.everyCode.count(QStringLiteral("v\u0456ctim@example.org")) == 0);
  // Letters of one script, not Latin, are an address like any other.
  const QString source = QStringLiteral("127.0.9.20");
  EXPECT_EQ(sendCode(source, startFrom(source, 'q'),
                     QStringLiteral("\u0438\u0432\u0430\u043d@\u043f\u0440\u0438\u043c\u0435\u0440.\u0440\u0444"))
                .status,
            200);
}

TEST_F(ServiceLockout, WrongCodesFromManyAddressesNeverLockOutThePersonTypingTheirOwn) {
  policy.wrongCodesPerSource = 10;
  policy.wrongCodesOverall = 6;
  restart();
  // The stranger's own attempts, to its own addresses, from two sources of two networks.
  std::vector<std::pair<QString, QString>> guessing; // attempt, source
  for (int i = 0; i < 2; ++i) {
    const QString source = QStringLiteral("127.0.%1.2").arg(2 + i);
    for (int j = 0; j < 2; ++j) {
      const QString attempt = startFrom(source, char('a' + 2 * i + j));
      const QString email = QStringLiteral("own%1@example.net").arg(2 * i + j);
      ASSERT_EQ(sendCode(source, attempt, email).status, 200);
      guessing.push_back({attempt, source});
      for (int k = 0; k < 2; ++k) EXPECT_EQ(verify(source, attempt, wrongFor(mailer.codes[email])).status, 400);
    }
  }
  // Eight wrong codes: past what all may type. Both strangers typed their share.
  const Step heavy = verify(guessing[0].second, guessing[0].first, QStringLiteral("123456"));
  EXPECT_EQ(heavy.status, 429);
  EXPECT_GT(heavy.retryAfter, 0);
  EXPECT_LE(heavy.retryAfter, policy.sourceWindowMs / 1000);

  // The person: a code of their own, typed wrong once and then right.
  const QString person = QStringLiteral("person@example.com");
  const QString attempt = startFrom(kPerson, 'p');
  ASSERT_EQ(sendCode(kPerson, attempt, person).status, 200);
  EXPECT_EQ(verify(kPerson, attempt, wrongFor(mailer.codes[person])).status, 400);
  EXPECT_EQ(verify(kPerson, attempt, mailer.codes[person]).status, 200);
}

TEST_F(ServiceLockout, WaitingSignInsFromManyAddressesMakeRoomForANewOne) {
  policy.liveAttempts = 12;
  policy.startsPerSource = 5;
  restart();
  // Five, three and four from three sources: all the service holds.
  std::vector<QString> strangers;
  const int starts[] = {5, 3, 4};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < starts[i]; ++j) {
      strangers.push_back(startFrom(QStringLiteral("127.0.0.%1").arg(2 + i), char('a' + strangers.size())));
      ASSERT_FALSE(strangers.back().isEmpty());
    }
  // A person still starts, and signs in.
  const QString person = QStringLiteral("person@example.com");
  const QString attempt = startFrom(kPerson, 'z');
  ASSERT_FALSE(attempt.isEmpty());
  EXPECT_EQ(sendCode(kPerson, attempt, person).status, 200);
  EXPECT_EQ(verify(kPerson, attempt, mailer.codes[person]).status, 200);
  // The places came from the source holding the most, oldest first.
  EXPECT_EQ(sendCode(QStringLiteral("127.0.0.2"), strangers[0], QStringLiteral("x@example.net")).status, 403);
  EXPECT_EQ(sendCode(QStringLiteral("127.0.0.3"), strangers[5], QStringLiteral("y@example.net")).status, 200);
  restart();
  EXPECT_FALSE(startFrom(QStringLiteral("127.0.0.9"), 'y').isEmpty()) << "nor after a restart";
}

TEST_F(ServiceLockout, WhatBoundsGuessingOutlivesARestart) {
  // A stranger sends every code its source may, to addresses of its own,
  // and types wrong codes until its source is refused.
  std::vector<std::pair<QString, QString>> codes; // attempt, code
  for (int i = 0; i < int(policy.sendsPerSource); ++i) {
    const QString attempt = startFrom(kStranger, char('a' + i));
    const QString email = QStringLiteral("own%1@example.net").arg(i);
    ASSERT_EQ(sendCode(kStranger, attempt, email).status, 200) << i;
    codes.push_back({attempt, mailer.codes[email]});
  }
  int wrong = 0;
  Step refused;
  for (const auto& [attempt, code] : codes) {
    for (int k = 0; k < policy.codeTries && refused.status != 429; ++k) {
      const Step step = verify(kStranger, attempt, wrongFor(code));
      if (step.status == 429 && step.retryAfter > 0)
        refused = step;
      else
        ++wrong;
    }
  }
  ASSERT_EQ(wrong, int(policy.wrongCodesPerSource));
  const Step sends = sendCode(kStranger, startFrom(kStranger, 'x'), QStringLiteral("more@example.net"));
  ASSERT_EQ(sends.status, 429);

  restart();
  nowMs += 60'000;
  const QString attempt = startFrom(kStranger, 'y');
  const Step sendsAfter = sendCode(kStranger, attempt, QStringLiteral("more@example.net"));
  EXPECT_EQ(sendsAfter.status, 429) << "the codes sent from here are still counted";
  EXPECT_GT(sendsAfter.retryAfter, 0);
  EXPECT_LE(sendsAfter.retryAfter, sends.retryAfter);
  const Step guess = verify(kStranger, codes.back().first, wrongFor(codes.back().second));
  EXPECT_EQ(guess.status, 429) << "the wrong codes typed from here are still counted";
  EXPECT_GT(guess.retryAfter, 0);
}

TEST_F(ServiceLockout, WaitingSignInsOfPeopleAreNeverPushedOutByAStrangerWithManyAddresses) {
  policy.liveAttempts = 12;
  restart();
  // Three people, each on a network of their own, start signing in.
  const QString people[] = {QStringLiteral("127.0.1.1"), QStringLiteral("127.0.2.1"), QStringLiteral("127.0.3.1")};
  std::vector<QString> waiting;
  for (int i = 0; i < 3; ++i) waiting.push_back(startFrom(people[i], char('p' + i)));
  // A stranger with many addresses of one network fills the rest, and goes on starting.
  for (int i = 0; i < 40; ++i)
    EXPECT_FALSE(startFrom(QStringLiteral("127.0.9.%1").arg(2 + i), char('a' + i % 26)).isEmpty()) << i;
  // A stranger with addresses in as many networks: while every waiting
  // sign-in is younger than a code's life, none is pushed out for it.
  int busy = 0;
  for (int i = 0; i < 20; ++i) {
    const Step step =
        from(QStringLiteral("127.1.%1.2").arg(i), QStringLiteral("v1/auth/start"),
             "{\"proof\":\"" + secret('p').toUtf8() + "\",\"deviceSecret\":\"" + secret('s').toUtf8() + "\"}");
    ASSERT_TRUE(step.status == 200 || step.status == 503) << step.status;
    if (step.status == 503) {
      EXPECT_GT(step.retryAfter, 0);
      EXPECT_LE(step.retryAfter, policy.codeMs / 1000);
      ++busy;
    }
  }
  EXPECT_GT(busy, 0) << "a full service asks newcomers to wait rather than push out a person";

  // Every person's sign-in still waits, and signs in.
  nowMs += 60'000;
  for (int i = 0; i < 3; ++i) {
    const QString email = QStringLiteral("person%1@example.com").arg(i);
    ASSERT_EQ(sendCode(people[i], waiting[i], email).status, 200) << i;
    EXPECT_EQ(verify(people[i], waiting[i], mailer.codes[email]).status, 200) << i;
  }
  // Once the oldest waited a code's life, a newcomer takes its place.
  nowMs += policy.codeMs;
  EXPECT_FALSE(startFrom(QStringLiteral("127.2.0.2"), 'n').isEmpty());
}

TEST_F(ServiceLockout, TwoAddressesOfOneNetworkRenewingCodesInManySpellingsNeverKeepTheOwnerFromACode) {
  const QString owner = QStringLiteral("owner@example.com");
  const QString spellings[] = {owner, QStringLiteral("Owner+a@example.com"), QStringLiteral("o.wner@example.com"),
                               QStringLiteral("owner@EXAMPLE.com."), QStringLiteral("ow.ner+z@example.com")};
  const QString pair[] = {QStringLiteral("127.0.5.2"), QStringLiteral("127.0.5.3")};
  char fill = 'a';
  const auto nextFill = [&] { return fill = fill == 'z' ? 'a' : char(fill + 1); };
  int strangerCodes = 0;
  int ownerSignIns = 0;
  // Two hours, minute by minute: the two ask for ten codes in the five
  // spellings each minute, from new attempts, so they renew whatever the
  // window allows the moment it does. Every twenty minutes the owner, on a
  // network it never signed in from, asks for a code and signs in after a typo.
  for (int minute = 0; minute < 120; ++minute, nowMs += 60'000) {
    for (int i = 0; i < 10; ++i) {
      const QString& source = pair[i % 2];
      const QString attempt = startFrom(source, nextFill());
      if (!attempt.isEmpty() && sendCode(source, attempt, spellings[i % 5]).status == 200) ++strangerCodes;
    }
    if (minute % 20 != 10) continue;
    const QString away = QStringLiteral("127.0.%1.1").arg(20 + minute / 20);
    const QString attempt = startFrom(away, nextFill());
    const Step sent = sendCode(away, attempt, owner);
    ASSERT_EQ(sent.status, 200) << "minute " << minute << ", Retry-After " << sent.retryAfter;
    EXPECT_EQ(verify(away, attempt, wrongFor(mailer.codes[owner])).status, 400) << "minute " << minute;
    EXPECT_EQ(verify(away, attempt, mailer.codes[owner]).status, 200) << "minute " << minute;
    ++ownerSignIns;
  }
  EXPECT_EQ(ownerSignIns, 6);
  EXPECT_EQ(strangerCodes, std::min(8 * policy.codesPerNetwork, policy.codesPerNetworkPerDay))
      << "one network's share each window and in the day, and no more";
}

TEST_F(ServiceLockout, ACrowdTypingWrongCodesNeverLocksOutAPersonAfterATypo) {
  // A hundred sources of one network, and a hundred light ones of as many
  // networks, each typing one wrong code at a code mailed to an address of
  // its own: twice what all may type in a window.
  std::vector<QString> crowd;
  for (int i = 0; i < 100; ++i) crowd.push_back(QStringLiteral("127.0.6.%1").arg(2 + i));
  for (int i = 0; i < 100; ++i) crowd.push_back(QStringLiteral("127.2.%1.2").arg(i));
  for (std::size_t i = 0; i < crowd.size(); ++i) {
    const QString attempt = startFrom(crowd[i], char('a' + i % 26));
    const QString own = QStringLiteral("own%1@example.net").arg(i);
    ASSERT_EQ(sendCode(crowd[i], attempt, own).status, 200) << i;
    ASSERT_EQ(verify(crowd[i], attempt, wrongFor(mailer.codes[own])).status, 400) << i;
  }
  ASSERT_GE(int(crowd.size()), 2 * policy.wrongCodesOverall);

  // A person on another network mistypes once, then types the code; and again with a fresh code.
  const QString person = QStringLiteral("person@example.com");
  for (int round = 0; round < 2; ++round, nowMs += policy.resendMs) {
    const QString attempt = startFrom(kPerson, char('p' + round));
    ASSERT_EQ(sendCode(kPerson, attempt, person).status, 200) << round;
    const Step typo = verify(kPerson, attempt, wrongFor(mailer.codes[person]));
    EXPECT_EQ(typo.status, 400) << round << ", Retry-After " << typo.retryAfter;
    EXPECT_EQ(verify(kPerson, attempt, mailer.codes[person]).status, 200) << round;
  }
}

// Sources of a few networks that never stop: each round, each asks for a
// code to `inbox` (on the attempt it has, or a new one) and types wrong
// codes at every code it gets, five at most, as long as the service checks
// them.
struct Crowd {
  std::vector<QString> sources;
  std::map<QString, std::pair<QString, std::int64_t>> attempts; // source: attempt, started
  std::vector<std::int64_t> checked;                            // when each guess was checked
  int codes = 0;
};

// At most how many of `times` (in order) fall within any span of `spanMs`.
int mostWithin(const std::vector<std::int64_t>& times, std::int64_t spanMs) {
  int most = 0;
  for (std::size_t first = 0, last = 0; last < times.size(); ++last) {
    while (times[last] - times[first] >= spanMs) ++first;
    most = std::max(most, int(last - first + 1));
  }
  return most;
}

class ServiceCrowdLockout : public ServiceLockout {
protected:
  void round(Crowd& crowd, const QString& inbox) {
    for (const QString& source : crowd.sources) {
      auto& [attempt, started] = crowd.attempts[source];
      if (attempt.isEmpty() || nowMs - started >= policy.attemptMs - 60'000) {
        attempt = startFrom(source, char('a' + crowd.codes % 26));
        started = nowMs;
      }
      if (sendCode(source, attempt, inbox).status != 200) continue;
      ++crowd.codes;
      const QString code = mailer.codes[inbox];
      for (int k = 0; k < 5; ++k) {
        const Step step = verify(source, attempt, wrongFor(code));
        // Looked at: "not the one sent", or the last try spending the code.
        if (step.status == 400 || (step.status == 429 && step.retryAfter < 0)) crowd.checked.push_back(nowMs);
        if (step.status != 400) break;
      }
    }
  }
  // Three sources in each of three networks.
  static Crowd nineSources() {
    Crowd crowd;
    for (int network = 0; network < 3; ++network)
      for (int k = 0; k < 3; ++k) crowd.sources.push_back(QStringLiteral("127.3.%1.%2").arg(network).arg(2 + k));
    return crowd;
  }
};

TEST_F(ServiceCrowdLockout, StrangersGuessAtAnAddressAtMostTwentyTimesInAQuarterHourAndAHundredADay) {
  const QString victim = QStringLiteral("victim@example.com");
  Crowd crowd = nineSources();
  // A day, every three minutes.
  const std::int64_t start = nowMs;
  for (; nowMs < start + 24 * 3600 * 1000; nowMs += 3 * 60'000) round(crowd, victim);
  const int most = mostWithin(crowd.checked, policy.codeWindowMs);
  std::printf("%d codes mailed to the address and %d guesses checked in a day, at most %d in 15 minutes\n", crowd.codes,
              int(crowd.checked.size()), most);
  EXPECT_LE(most, policy.strangerGuesses);
  EXPECT_LE(int(crowd.checked.size()), policy.strangerGuessesPerDay);
  EXPECT_GT(int(crowd.checked.size()), 4 * policy.strangerGuesses) << "the crowd kept at it";
}

TEST_F(ServiceCrowdLockout, TheOwnerGetsACodeAtOnceFromANetworkOrADeviceThatSignedInBeforeWhateverStrangersSpent) {
  const QString owner = QStringLiteral("owner@example.com");
  const SignedIn desk = signIn(owner, secret('d')); // from the owner's network
  // Strangers spend all they may at the address, for a day's worth of guesses.
  Crowd crowd = nineSources();
  for (int minute = 0; minute < 150; minute += 3, nowMs += 3 * 60'000) round(crowd, owner);
  ASSERT_GE(int(crowd.checked.size()), policy.strangerGuessesPerDay - policy.codeTries);
  const QString stranger = QStringLiteral("127.4.0.2");
  const Step spent = sendCode(stranger, startFrom(stranger, 's'), owner);
  EXPECT_EQ(spent.status, 429) << "a new network finds the strangers' share spent";
  EXPECT_GT(spent.retryAfter, 0);
  restart();

  // From the owner's network, on a new computer: a code at once, and a typo forgiven.
  const QString home = QStringLiteral("127.0.0.9");
  const QString fresh = startFrom(home, 'n');
  ASSERT_EQ(sendCode(home, fresh, owner).status, 200);
  EXPECT_EQ(verify(home, fresh, wrongFor(mailer.codes[owner])).status, 400);
  EXPECT_EQ(verify(home, fresh, mailer.codes[owner]).status, 200);
  // The owner's computer, on a network it never signed in from, signing in again.
  nowMs += policy.resendMs;
  const QString away = QStringLiteral("127.5.0.1");
  const QString again = startFrom(away, 'd');
  ASSERT_EQ(sendCode(away, again, owner).status, 200);
  EXPECT_EQ(verify(away, again, wrongFor(mailer.codes[owner])).status, 400);
  EXPECT_EQ(verify(away, again, mailer.codes[owner]).status, 200);
  EXPECT_EQ(request("POST", QStringLiteral("v1/auth/complete"), attemptBody(again)).status, 200);
  EXPECT_FALSE(desk.accountID.isEmpty());
}

TEST_F(ServiceLockout, UnicodeAsciiAndFullWidthSpellingsOfOneInboxShareItsMailWhichGoesToTheAsciiForm) {
  // One inbox, spelled as it may be typed, each from a network of its own.
  const QString spellings[] = {
      QStringLiteral("owner@b\u00fccher.de"),      QStringLiteral("owner@xn--bcher-kva.de"),
      QStringLiteral("Owner@B\u00dcCHER.DE."),     QStringLiteral("owner@bu\u0308cher.de"),
      QStringLiteral("\uff4fwner@b\u00fccher.de"), QStringLiteral("owner@b\u00fccher\u3002de"),
      QStringLiteral("owner@\uff42\u00fccher.de"), QStringLiteral("ow.ner+x@XN--BCHER-KVA.de"),
  };
  const int mailed = askedInEverySpelling(*this, spellings);
  EXPECT_EQ(mailed, int(policy.strangerCodes)) << "the spellings of one inbox share its mail";
  for (const auto& [to, codes] : mailer.everyCode)
    EXPECT_TRUE(to.endsWith(QStringLiteral("@xn--bcher-kva.de"))) << to.toStdString() << ": mailed to the ASCII form";

  // Invisible marks and an address literal are no inbox at all.
  const QString refused[] = {QStringLiteral("own\u034fer@example.org"), QStringLiteral("owner\ufe0f@example.org"),
                             QStringLiteral("owner@exam\U000E0100ple.org"), QStringLiteral("owner@[93.184.216.34]")};
  for (int i = 0; i < int(std::size(refused)); ++i) {
    const QString source = QStringLiteral("127.0.9.%1").arg(2 + i);
    const QByteArray body = "{\"id\":\"" + startFrom(source, char('a' + i)).toUtf8() + "\",\"proof\":\"" +
                            secret('p').toUtf8() + "\",\"email\":\"" + refused[i].toUtf8() + "\"}";
    EXPECT_EQ(from(source, QStringLiteral("v1/auth/email/send"), body).status, 400) << i;
  }
}

TEST_F(ServiceLockout, SigningInOnAFullDiskSaysSo) {
  if (!TmpfsDisk::inside()) return TmpfsDisk::runInside();
  TmpfsDisk small(2 * 1024 * 1024);
  if (!small.available()) GTEST_SKIP() << "no tmpfs could be mounted here";
  server.reset();
  tuned.dataFolder = small.path() + QStringLiteral("/data");
  start(0);
  // Attempts until the database finds no room.
  small.fill(0);
  Step step;
  for (int i = 0; i < 200 && step.status != 507; ++i) {
    step = from(kPerson, QStringLiteral("v1/auth/start"),
                "{\"proof\":\"" + secret('p').toUtf8() + "\",\"deviceSecret\":\"" + secret('s').toUtf8() +
                    "\",\"deviceName\":\"" + QByteArray(90, char('a' + i % 26)) + "\"}");
    ASSERT_TRUE(step.status == 200 || step.status == 507) << step.status;
    nowMs += 60'000; // past the source's window
  }
  EXPECT_EQ(step.status, 507);
  small.freeUp();
  EXPECT_FALSE(startFrom(kPerson, 'q').isEmpty()) << "room again: signing in goes on";
}

} // namespace
} // namespace velmora::service::testing
