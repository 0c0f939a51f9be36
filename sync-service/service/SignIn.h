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
//   living `codeMs`; an attempt sends again to the same address only after
//   `resendMs`.
// - email/verify {id, proof, code}: the code of the attempt's address, at
//   most `codeTries` wrong tries (then 429 and the code is spent); on
//   success the preview {email, hasLibrary, linking}. The address is mailed
//   as typed; its account knows it in lower case (EmailAddress.h).
// - preview (a Google grant): 503, Google sign-in isn't set up.
// - complete {id, proof}: a verified attempt makes (or finds) the account
//   of its address and registers the device under the secret; a secret
//   already registered in the same account keeps that device.
//
// Limits fall on whoever spends them, the source address (see
// RequestSource.h) or the attempt: in `sourceWindowMs` a source starts at
// most `startsPerSource` attempts, has at most `sendsPerSource` codes sent
// (`codesPerWindow` of them to one inbox in `codeWindowMs`) and types at
// most `wrongCodesPerSource` wrong codes. An inbox itself is bounded in
// total, whoever asks: at most `codesPerAddress` codes are mailed to it in
// `codeWindowMs` (its spellings counted as one: EmailAddress.h), and each
// code dies after `codeTries` wrong tries, so however many sources join in,
// the address is guessed at only that often and gets only that much mail,
// and yet nobody's wrong codes keep its owner's fresh code from working.
// Where everyone together needs a bound, it sheds the heaviest sources
// first: once `wrongCodesOverall` wrong codes were typed in the window, a
// source that typed at least its share goes on waiting while the lighter
// ones, the person typing their own code among them, are served; and once
// `liveAttempts` attempts wait, a new one takes the place of the oldest of
// the network (networkOf()) holding the most, or, when each holds one, of
// the oldest that has waited a code's life (`codeMs`); while none has, the
// newcomer is asked to wait (503). What a source started, was sent and
// typed wrong is kept in the database (restoreCounts()), so a restart
// forgets none of it.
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
  std::int64_t codesPerWindow = 5;
  std::int64_t codeWindowMs = 15 * 60 * 1000;
  std::int64_t codesPerAddress = 10;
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
  WindowCounts wrongCodesOverall_;
};

} // namespace velmora::service
