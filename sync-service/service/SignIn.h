#pragma once
// Sign-in: the methods offered, attempts, e-mail codes, and the completion
// that registers a device.
//
// - options: e-mail codes always; Google never (the service holds no Google
//   credentials: see googleSetupSentence()).
// - start {proof, deviceSecret, deviceName, expectedAccountID?}: an attempt
//   that lives `attemptMs`; the proof (43 URL-safe characters) authorises
//   its later steps, and the device secret (32 to 512 of them) becomes the
//   device's token when it completes. Only their digests are kept.
// - email/send {id, proof, email}: a fresh six-digit code for the address,
//   living `codeMs`, mailed to it with its domain's ASCII form
//   (EmailAddress.h); an attempt sends again to the same address only after
//   `resendMs`.
// - email/verify {id, proof, code}: the code of the attempt's address, at
//   most `codeTries` wrong tries (then 429 and the code is spent); on
//   success the preview {email, hasLibrary, linking}. The account knows the
//   address in lower case (EmailAddress.h).
// - preview (a Google grant): 503, Google sign-in isn't set up.
// - complete {id, proof}: a verified attempt makes (or finds) the account
//   of its address and registers the device under the secret; a secret
//   already registered in the same account keeps that device.
//
// Limits fall on whoever spends them, the source address (see
// RequestSource.h), its network (networkOf(): an IPv4 /24, an IPv6 /64) or
// the attempt: in `sourceWindowMs` a source starts at most `startsPerSource`
// attempts, has at most `sendsPerSource` codes sent and types at most
// `wrongCodesPerSource` wrong codes. An inbox (its spellings counted as
// one: EmailAddress.h) is bounded in total, whoever asks, by two shares
// (InboxShares.h): the networks it signed in from (a code for it typed
// right there within `knownNetworkMs`) and the devices of its account get
// `knownCodes` codes and `knownGuesses` guesses in `codeWindowMs`, which
// nobody else can spend; everyone else together gets `strangerCodes` codes,
// `strangerGuesses` guesses in `codeWindowMs` and `strangerGuessesPerDay` in
// a day, one network at most `codesPerNetwork` of the codes in the window
// and `codesPerNetworkPerDay` in a day. A code is charged its `codeTries`
// when mailed, so however many sources and networks join in, strangers
// guess at an inbox only that often, and a code once mailed keeps its
// tries: its owner can sign in after a typo. Where everyone together needs
// a bound, it sheds the heaviest networks first: once `wrongCodesOverall`
// wrong codes were typed in the window, a network that typed more than one
// code's tries and at least its share goes on waiting while the lighter
// ones, the person typing their own code among them, are served; and once
// `liveAttempts` attempts wait, a new one takes the place of the oldest of
// the network holding the most, or, when each holds one, of the oldest that
// has waited a code's life (`codeMs`); while none has, the newcomer is asked
// to wait (503). What a source started, was sent and typed wrong, and what
// each inbox's shares spent, is kept in the database (restoreCounts()), so
// a restart forgets none of it.
//
// Refusals: an unknown attempt or a wrong proof 403, an expired attempt
// 401, a malformed body or a wrong or expired code 400, an account other
// than the library's expected one 409 (as is a secret registered in
// another account), a limit reached 429 with Retry-After saying in seconds
// when it passes, a code that couldn't be sent 503, a database on a full
// disk 507.

#include "sync-service/service/AccountTable.h"
#include "sync-service/service/AttemptTable.h"
#include "sync-service/service/CodeMailer.h"
#include "sync-service/service/InboxShares.h"
#include "sync-service/service/RowTable.h"
#include "sync-service/service/ServiceReply.h"
#include "sync-service/service/SignInEvents.h"
#include "sync-service/service/WindowCounts.h"

#include <QByteArrayView>

#include <cstdint>
#include <functional>

namespace velmora::service {

// Milliseconds since the Unix epoch.
using ServiceClock = std::function<std::int64_t()>;

struct SignInPolicy {
  std::int64_t attemptMs = 15 * 60 * 1000;
  std::int64_t codeMs = 5 * 60 * 1000;
  int codeTries = 3;
  std::int64_t resendMs = 50 * 1000;
  std::int64_t codeWindowMs = 15 * 60 * 1000;
  // Strangers together: six codes of three tries in a window.
  std::int64_t strangerCodes = 6;
  std::int64_t strangerGuesses = 20;
  std::int64_t strangerGuessesPerDay = 100;
  // A third of that to one network.
  std::int64_t codesPerNetwork = 2;
  std::int64_t codesPerNetworkPerDay = 11;
  // The inbox's own networks and devices.
  std::int64_t knownCodes = 5;
  std::int64_t knownGuesses = 15;
  std::int64_t knownNetworkMs = 90LL * 24 * 3600 * 1000;
  std::int64_t liveAttempts = 10'000;
  std::int64_t sourceWindowMs = 15 * 60 * 1000;
  std::int64_t startsPerSource = 30;
  std::int64_t sendsPerSource = 10;
  std::int64_t wrongCodesPerSource = 20;
  std::int64_t wrongCodesOverall = 100;
};

class SignIn {
public:
  // Codes are kept as digests under `codeKey` (the service's key).
  SignIn(ServiceDatabase& db, CodeMailer& mailer, ServiceClock clock, ServiceLog log, QByteArray codeKey,
         SignInPolicy policy = {});

  // Reads back what the window counts of each source hold (after a restart).
  Stored<void> restoreCounts();

  ServiceReply options() const;
  // `source`: who the request came from (sourceOf()).
  ServiceReply start(QByteArrayView body, const QString& source);
  void sendCode(QByteArrayView body, const QString& source, const std::function<void(ServiceReply)>& answer);
  ServiceReply verifyCode(QByteArrayView body, const QString& source);
  ServiceReply previewGrant(QByteArrayView body);
  ServiceReply complete(QByteArrayView body);

  static QString googleSetupSentence();
  // What a step answers (507) when the database finds no room on the disk.
  static QString fullDiskSentence();

private:
  ServiceReply failed(const DatabaseFailure& failure) const;
  // Makes room for one more attempt beside the `waiting` ones: none when
  // it did, else the refusal.
  Stored<std::optional<ServiceReply>> makeRoom(std::int64_t waiting, std::int64_t now);
  QByteArray codeDigest(const QString& attemptID, const QString& code) const;
  // The share of the inbox `attempt` draws a code from, asking from `network`.
  Stored<InboxShare> shareFor(const AttemptRecord& attempt, const QString& mailbox, const QString& network,
                              std::int64_t now);
  ShareLimits limitsOf(InboxShare share) const;

  ServiceDatabase& db_;
  AccountTable accounts_;
  AttemptTable attempts_;
  SignInEvents events_;
  RowTable rows_;
  CodeMailer& mailer_;
  ServiceClock clock_;
  ServiceLog log_;
  QByteArray codeKey_;
  SignInPolicy policy_;
  WindowCounts starts_;
  WindowCounts sends_;
  WindowCounts wrongCodes_;
  WindowCounts wrongByNetwork_;
  WindowCounts wrongCodesOverall_;
};

} // namespace velmora::service
