/*
 * Signs a device in with an e-mailed code, in steps over one stored attempt. start() stores the
 * attempt, sendCode() mails a code for it, verifyCode() marks it verified, and complete() turns it
 * into an account and a device and removes it; the later steps find it again through
 * liveAttempt(). Limits per source and network are counted in memory, refilled from the database
 * by restoreCounts(), while those per inbox come from the attempts table's ledger. Writes that
 * belong together share a transaction, and the counts in memory go up only after it succeeded.
 */
#include "sync-service/service/SignIn.h"

#include "sync-service/service/EmailAddress.h"
#include "sync-service/service/ServiceSecrets.h"
#include "sync-service/service/SourceNetwork.h"

#include "core/foundation/JsonCoding.h"
#include "core/foundation/JsonReader.h"
#include "core/foundation/JsonWriter.h"

#include <QUuid>

#include <map>
#include <variant>

namespace velmora::service {

namespace {

// The string members of a JSON object; none when the body is no object.
std::optional<std::map<std::string, QString>> stringMembers(QByteArrayView body) {
  auto document = JsonDocument::parse(body);
  if (!document || !document->root().isObject()) return std::nullopt;
  std::map<std::string, QString> members;
  document->root().forEachMember([&](std::string_view key, const JsonValue& value) {
    // Members of other types are left out, so a number given as "code" is treated as if it were
    // absent.
    if (value.type() == JsonType::String) members[std::string(key)] = value.toString();
  });
  return members;
}

std::optional<QString> member(const std::map<std::string, QString>& members, const char* key) {
  auto found = members.find(key);
  if (found == members.end()) return std::nullopt;
  return found->second;
}

// What the person called this computer, without control characters, at
// most 100 characters.
QString deviceName(const std::optional<QString>& given) {
  QString name;
  for (QChar c : given.value_or(QString()))
    if (c.category() != QChar::Other_Control) name += c;
  // Trimmed after the control characters are gone and before the cut, so blanks at the ends don't
  // use up the 100. A name with nothing left becomes "Computer".
  name = name.trimmed().left(100);
  return name.isEmpty() ? QStringLiteral("Computer") : name;
}

ServiceReply badBody() {
  return ServiceReply::error(400, QStringLiteral("The request body must be a JSON object."));
}

} // namespace

SignIn::SignIn(ServiceDatabase& db, CodeMailer& mailer, ServiceClock clock, ServiceLog log, QByteArray codeKey,
               SignInPolicy policy)
    : db_(db),
      accounts_(db),
      attempts_(db),
      events_(db),
      rows_(db),
      mailer_(mailer),
      clock_(std::move(clock)),
      log_(std::move(log)),
      codeKey_(std::move(codeKey)),
      policy_(policy),
      starts_(policy.sourceWindowMs),
      sends_(policy.sourceWindowMs),
      wrongCodes_(policy.sourceWindowMs),
      wrongByNetwork_(policy.sourceWindowMs),
      wrongCodesOverall_(policy.sourceWindowMs) {}

// The attempt's id is part of the hashed text, so the same six digits give another digest in
// another attempt, and a code mailed for one attempt can't confirm a different one.
QByteArray SignIn::codeDigest(const QString& attemptID, const QString& code) const {
  return keyedDigest(codeKey_, attemptID + u':' + code);
}

QString SignIn::googleSetupSentence() {
  return QStringLiteral("Google sign-in isn’t set up on this sync service: it would need a Google OAuth client (its "
                        "id and secret) whose redirect address is this service’s public https address. Sign in "
                        "with an e-mail code instead.");
}

// The detail goes to the log only; the client gets a general sentence, with 507 for a full disk
// and 500 for anything else.
ServiceReply SignIn::failed(const DatabaseFailure& failure) const {
  log_(QStringLiteral("The database failed: ") + failure.detail);
  if (failure.full) return ServiceReply::error(507, fullDiskSentence());
  return ServiceReply::error(500, QStringLiteral("The service’s database failed. Try again."));
}

QString SignIn::fullDiskSentence() {
  return QStringLiteral("The sync service has no room left on its disk. Try again later.");
}

namespace {
// The key that counts every source's wrong codes together.
const QString kEveryone = QStringLiteral("*");
// The longest any sign-in count is kept: a day.
constexpr std::int64_t kDayMs = 24 * 3600 * 1000;
} // namespace

// Carries the limits over a restart; without it each source would begin again from zero. It adds
// to the counts and clears nothing, so it should run once, before requests are counted.
Stored<void> SignIn::restoreCounts() {
  const std::int64_t since = clock_() - policy_.sourceWindowMs;
  auto started = events_.forEachSince(SignInEvent::started, since,
                                      [this](const QString& source, std::int64_t at) { starts_.add(source, at); });
  if (!started) return started;
  auto wrong = events_.forEachSince(SignInEvent::wrongCode, since, [this](const QString& source, std::int64_t at) {
    wrongCodes_.add(source, at);
    // Events are stored by source, so the network is worked out again here. These three counts
    // must match those verifyCode() adds for a wrong code.
    wrongByNetwork_.add(networkOf(source), at);
    wrongCodesOverall_.add(kEveryone, at);
  });
  if (!wrong) return wrong;
  return attempts_.forEachSendSince(since, [this](const QString& source, std::int64_t at) { sends_.add(source, at); });
}

ServiceReply SignIn::options() const {
  // Google is off here in step with previewGrant() and complete(), which answer a grant with 503.
  return ServiceReply::json("{\"email\":true,\"google\":false}");
}

namespace {

// A limit reached: the sentence, and in Retry-After the whole seconds until it passes.
ServiceReply tooMany(const QString& sentence, std::int64_t waitMs = 0) {
  ServiceReply reply = ServiceReply::error(429, sentence);
  // Rounded up so the client doesn't come back too early: 1,500 ms gives 2 seconds. A wait of 0
  // sends no field, for limits that waiting doesn't lift.
  if (waitMs > 0) reply.extraFields.push_back({"Retry-After", QByteArray::number((waitMs + 999) / 1000)});
  return reply;
}

// Whether a network that spent `ours` of what `total` spent over `networks`
// networks holds at least its share, and so waits while the guard is on.
bool atLeastItsShare(std::int64_t ours, std::int64_t total, std::int64_t networks) {
  // Multiplied out to avoid a rounded division: 7 of 20 over 3 networks is 21 >= 20 and holds,
  // though 20 / 3 would have been cut to 6. The floor of 1 covers a count of no networks.
  return ours > 0 && ours * std::max<std::int64_t>(networks, 1) >= total;
}

} // namespace

// Checks run from cheap to costly: the shape of the body, then the count in memory, and only then
// the database.
ServiceReply SignIn::start(QByteArrayView body, const QString& source) {
  const auto members = stringMembers(body);
  if (!members) return badBody();
  const QString proof = member(*members, "proof").value_or(QString());
  const QString secret = member(*members, "deviceSecret").value_or(QString());
  if (!isUrlSafeText(proof, 43, 43))
    return ServiceReply::error(400, QStringLiteral("A sign-in needs a proof of 43 characters."));
  if (!isUrlSafeText(secret, 32, 512))
    return ServiceReply::error(400, QStringLiteral("A sign-in needs a device secret of 32 to 512 characters."));
  std::optional<QString> expected = member(*members, "expectedAccountID");
  if (expected && expected->size() > 100)
    return ServiceReply::error(400, QStringLiteral("The expected account isn’t an account id."));

  const std::int64_t now = clock_();
  if (starts_.count(source, now) >= policy_.startsPerSource)
    return tooMany(QStringLiteral("Too many sign-ins were started from here. Try again in a few minutes."),
                   starts_.waitMs(source, now, policy_.startsPerSource));
  // The value is used below as the number of attempts still waiting, which is why the purge has to
  // come before makeRoom().
  auto live = attempts_.purge(now);
  if (!live) return failed(live.error());
  // Events older than a day and networks past their time are pruned on each start; if a prune
  // fails, the start is refused.
  if (auto forgotten = events_.forgetBefore(now - kDayMs); !forgotten) return failed(forgotten.error());
  if (auto forgotten = accounts_.forgetNetworksBefore(now - policy_.knownNetworkMs); !forgotten)
    return failed(forgotten.error());
  AttemptRecord attempt;
  attempt.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
  attempt.proofDigest = secretDigest(proof);
  // This digest later becomes the device's token in complete(), and deviceWithToken() looks
  // devices up by it, so it has to be made the same way everywhere.
  attempt.secretDigest = secretDigest(secret);
  attempt.deviceName = deviceName(member(*members, "deviceName"));
  attempt.expectedAccountID = std::move(expected);
  attempt.expiresMs = now + policy_.attemptMs;
  // The attempt keeps the network, while the event recorded below keeps the full source, which
  // restoreCounts() needs.
  attempt.source = networkOf(source);
  // Room made and the attempt kept in one write.
  auto kept = db_.transaction<std::optional<ServiceReply>>([&]() -> Stored<std::optional<ServiceReply>> {
    auto room = makeRoom(*live, now);
    if (!room || *room) return room;
    if (auto put = attempts_.put(attempt); !put) return std::unexpected(put.error());
    if (auto recorded = events_.record(SignInEvent::started, source, now); !recorded)
      return std::unexpected(recorded.error());
    return std::nullopt;
  });
  if (!kept) return failed(kept.error());
  if (*kept) return **kept;
  // Counted only now, so a start that failed or was refused uses up nothing of the source's
  // allowance.
  starts_.add(source, now);

  JsonWriter writer;
  writer.beginObject();
  writer.field("id", attempt.id);
  writer.field("expiresAt", isoDate(attempt.expiresMs));
  writer.endObject();
  return ServiceReply::json(writer.take());
}

Stored<std::optional<ServiceReply>> SignIn::makeRoom(std::int64_t waiting, std::int64_t now) {
  // Goes on until the new attempt fits as well: with a limit of 100 and 101 waiting, two are
  // removed, and the new one makes 100 again.
  for (; waiting >= policy_.liveAttempts; --waiting) {
    // An attempt that has waited a code's life expires by then.
    auto way = attempts_.givingWay(now - policy_.codeMs + policy_.attemptMs);
    if (!way) return std::unexpected(way.error());
    // No attempt has waited long enough to give way, so the newcomer is turned down instead of an
    // attempt whose code may still be in use.
    if (!way->id) {
      ServiceReply busy = ServiceReply::error(
          503, QStringLiteral("Too many sign-ins are waiting on this service. Try again in a few minutes."));
      // The oldest attempt began at oldestExpires - attemptMs and may give way codeMs later. If
      // attempts lasted 30 minutes and codes 10, one begun 4 minutes ago would expire in 26, so
      // the wait is 26 - 30 + 10 = 6 minutes, sent as 360 seconds.
      const std::int64_t waitMs = way->oldestExpires - policy_.attemptMs + policy_.codeMs - now;
      busy.extraFields.push_back({"Retry-After", QByteArray::number(std::max<std::int64_t>((waitMs + 999) / 1000, 1))});
      return busy;
    }
    if (auto removed = attempts_.remove(*way->id); !removed) return std::unexpected(removed.error());
  }
  return std::nullopt;
}

namespace {

// The attempt a step names with its id and proof, or the refusal.
std::variant<AttemptRecord, ServiceReply> liveAttempt(AttemptTable& attempts,
                                                      const std::map<std::string, QString>& members, std::int64_t now,
                                                      const std::function<ServiceReply(DatabaseFailure)>& failed) {
  const std::optional<QString> id = member(members, "id");
  const std::optional<QString> proof = member(members, "proof");
  // One reply serves for a missing member, an unknown id and a wrong proof, so the answer doesn't
  // reveal which ids exist.
  const ServiceReply unknown =
      ServiceReply::error(403, QStringLiteral("This sign-in isn’t one this service started. Start again."));
  if (!id || !proof) return unknown;
  auto found = attempts.find(*id);
  if (!found) return failed(found.error());
  if (!*found || !sameDigest((*found)->proofDigest, secretDigest(*proof))) return unknown;
  // Looked at only after the proof matched, so that only the attempt's owner learns it expired. It
  // is removed at once, without waiting for the next purge.
  if ((*found)->expiresMs <= now) {
    if (auto removed = attempts.remove(*id); !removed) return failed(removed.error());
    return ServiceReply::error(401, QStringLiteral("This sign-in expired. Start again."));
  }
  return std::move(**found);
}

} // namespace

// Answers through a callback because the mailer reports later; each refusal before the mailing
// answers at once. The limits run from the attempt to the source to the inbox, and no code is made
// until all of them have passed.
void SignIn::sendCode(QByteArrayView body, const QString& source, const std::function<void(ServiceReply)>& answer) {
  const auto members = stringMembers(body);
  if (!members) return answer(badBody());
  const std::int64_t now = clock_();
  auto found = liveAttempt(attempts_, *members, now, [this](DatabaseFailure f) { return failed(f); });
  if (auto* refusal = std::get_if<ServiceReply>(&found)) return answer(*refusal);
  AttemptRecord attempt = std::get<AttemptRecord>(std::move(found));
  const std::optional<EmailAddress> address = readEmailAddress(member(*members, "email").value_or(QString()));
  if (!address) return answer(ServiceReply::error(400, QStringLiteral("That isn’t an e-mail address.")));
  // Holds back only a repeat to the same address, so a mistyped one can be corrected at once. With
  // a resendMs of 60,000 and a code sent 20 seconds ago, the wait is 40 seconds.
  if (attempt.email == address->account && now - attempt.codeSentMs < policy_.resendMs)
    return answer(tooMany(QStringLiteral("A code went to this address a moment ago. Use it, or wait a minute."),
                          attempt.codeSentMs + policy_.resendMs - now));
  if (sends_.count(source, now) >= policy_.sendsPerSource)
    return answer(tooMany(QStringLiteral("Many codes were sent from here lately. Wait a few minutes."),
                          sends_.waitMs(source, now, policy_.sendsPerSource)));
  const QString network = networkOf(source);
  // The share chooses which limits apply and which part of the inbox's ledger is read and charged,
  // so it is stored with the attempt for verifyCode() to charge wrong codes to the same one.
  auto share = shareFor(attempt, address->mailbox, network, now);
  if (!share) return answer(failed(share.error()));
  auto ledger = attempts_.ledger(address->mailbox, *share, network, now - kDayMs, now);
  if (!ledger) return answer(failed(ledger.error()));
  if (const std::int64_t wait = waitForCode(*ledger, limitsOf(*share), now); wait > 0)
    return answer(tooMany(QStringLiteral("Many codes went to this address lately. Wait a few minutes."), wait));

  const QString code = sixDigitCode();
  // An address is used in three forms: account to find the account, mailbox to count limits, and
  // mailed to send to.
  attempt.email = address->account;
  attempt.mailbox = address->mailbox;
  attempt.share = *share;
  attempt.codeSentMs = now;
  attempt.codeDigest = codeDigest(attempt.id, code);
  attempt.codeExpiresMs = now + policy_.codeMs;
  // A new code replaces the one before, with its tries starting over. The verified mark must fall
  // too, because complete() signs in to attempt.email on the strength of it, and the address may
  // just have changed.
  attempt.codeTries = 0;
  attempt.verified = false;
  // The code and what it spends of the inbox's share, in one write.
  auto kept = db_.transaction<bool>([&]() -> Stored<bool> {
    if (auto put = attempts_.put(attempt); !put) return std::unexpected(put.error());
    if (auto sent = attempts_.recordSend(address->mailbox, source, network, *share, now); !sent)
      return std::unexpected(sent.error());
    return true;
  });
  if (!kept) return answer(failed(kept.error()));
  sends_.add(source, now);
  const int minutes = static_cast<int>(policy_.codeMs / 60'000);
  // The plain code goes only to the mailer; the attempt holds its digest. The callback captures
  // this, so the object must outlive a mailing under way, while the address and id are copied
  // because the locals are gone by then.
  mailer_.send(address->mailed, code, minutes,
               [this, answer, address = *address, now, id = attempt.id](std::optional<QString> failure) {
                 if (!failure) return answer(ServiceReply::ok());
                 log_(QStringLiteral("The sign-in code for %1 couldn’t be sent: %2").arg(address.mailed, *failure));
                 // Not sent: asking again at once is allowed, and the code spends nothing.
                 (void)attempts_.forgetSend(address.mailbox, now);
                 // Read again, since the attempt may have changed or gone while the mail was under
                 // way. Only if codeSentMs is still this send's time is the code withdrawn; a
                 // later code stays as it is. Zero lifts the resend wait, and the empty digest
                 // makes verifyCode() say that no code is waiting.
                 if (auto unsent = attempts_.find(id); unsent && *unsent && (*unsent)->codeSentMs == now) {
                   (*unsent)->codeSentMs = 0;
                   (*unsent)->codeDigest.clear();
                   (void)attempts_.put(**unsent);
                 }
                 answer(
                     ServiceReply::error(503, QStringLiteral("The sign-in e-mail couldn’t be sent. Try again later.")));
               });
}

// A try is spent only when a code was compared and found wrong; every refusal before the
// comparison leaves the attempt as it was.
ServiceReply SignIn::verifyCode(QByteArrayView body, const QString& source) {
  const auto members = stringMembers(body);
  if (!members) return badBody();
  const std::int64_t now = clock_();
  auto found = liveAttempt(attempts_, *members, now, [this](DatabaseFailure f) { return failed(f); });
  if (auto* refusal = std::get_if<ServiceReply>(&found)) return *refusal;
  AttemptRecord attempt = std::get<AttemptRecord>(std::move(found));
  // An empty digest means there is no usable code: none was sent, its mailing failed, it was
  // spent, or its tries ran out.
  if (!attempt.email || attempt.codeDigest.isEmpty())
    return ServiceReply::error(400, QStringLiteral("No code is waiting for this sign-in. Request one."));
  if (attempt.codeExpiresMs <= now)
    return ServiceReply::error(400, QStringLiteral("This code has expired. Request a new one."));
  if (attempt.codeTries >= policy_.codeTries)
    return tooMany(QStringLiteral("Too many wrong codes. Request a new one."));
  const QString typedTooMany = QStringLiteral("Too many wrong codes were typed lately. Wait a few minutes.");
  const std::int64_t mine = wrongCodes_.count(source, now);
  if (mine >= policy_.wrongCodesPerSource)
    return tooMany(typedTooMany, wrongCodes_.waitMs(source, now, policy_.wrongCodesPerSource));
  // Held by networks, so many addresses of one count as one; and never a
  // network that typed no more than one code's tries (a person after a typo).
  const QString network = networkOf(source);
  const std::int64_t ours = wrongByNetwork_.count(network, now);
  const std::int64_t everyone = wrongCodesOverall_.count(kEveryone, now);
  // Suppose the overall limit is 100, codeTries is 5 and four networks typed 100 wrong codes
  // together. One with 30 of them waits (30 * 4 >= 100), one with 20 goes on (80 < 100), and one
  // with 5 isn't held, whatever the total.
  if (everyone >= policy_.wrongCodesOverall && ours > policy_.codeTries &&
      atLeastItsShare(ours, everyone, wrongByNetwork_.keys(now)))
    return tooMany(typedTooMany, wrongByNetwork_.waitMs(network, now, ours));
  // A missing code is compared as empty text, so it fails and spends a try like any other wrong
  // one.
  const QString typed = member(*members, "code").value_or(QString());
  if (!sameDigest(attempt.codeDigest, codeDigest(attempt.id, typed))) {
    // A code dies after its tries, so an address is guessed at only as
    // often as it is mailed, whoever types.
    ++attempt.codeTries;
    // With codeTries at 5, the fifth wrong code clears the digest and is answered with 429 below;
    // after that even the right digits find no code waiting.
    if (attempt.codeTries >= policy_.codeTries) attempt.codeDigest.clear();
    // The try, the event and the inbox's guess are written together, so a failure can't leave a
    // guess counted in one place and missing in another.
    auto kept = db_.transaction<bool>([&]() -> Stored<bool> {
      if (auto put = attempts_.put(attempt); !put) return std::unexpected(put.error());
      if (auto recorded = events_.record(SignInEvent::wrongCode, source, now); !recorded)
        return std::unexpected(recorded.error());
      if (attempt.mailbox)
        if (auto guessed = attempts_.recordWrongCode(*attempt.mailbox, attempt.share, now); !guessed)
          return std::unexpected(guessed.error());
      return true;
    });
    if (!kept) return failed(kept.error());
    wrongCodes_.add(source, now);
    wrongByNetwork_.add(network, now);
    wrongCodesOverall_.add(kEveryone, now);
    if (attempt.codeTries >= policy_.codeTries)
      return tooMany(QStringLiteral("Too many wrong codes. Request a new one."));
    return ServiceReply::error(400, QStringLiteral("That code isn’t the one sent."));
  }

  auto account = accounts_.withEmail(*attempt.email);
  if (!account) return failed(account.error());
  // An address without an account is refused too, so a library tied to an account can't end up
  // creating a new one. Returning here leaves the code unspent.
  if (attempt.expectedAccountID && (!*account || (*account)->id != *attempt.expectedAccountID))
    return ServiceReply::error(409, QStringLiteral("This address’s account isn’t the one this library syncs with."));
  bool hasLibrary = false;
  bool linking = false;
  // Both flags only inform the client. Linking means the secret already belongs to a device of
  // this same account; complete() looks it up again for itself.
  if (*account) {
    auto any = rows_.any((*account)->id, RowSpace::library);
    if (!any) return failed(any.error());
    hasLibrary = *any;
    auto device = accounts_.deviceWithToken(attempt.secretDigest);
    if (!device) return failed(device.error());
    linking = *device && (*device)->accountID == (*account)->id;
  }
  // Spent: a code signs in once. Its inbox now knows this network.
  attempt.codeDigest.clear();
  attempt.verified = true;
  auto kept = db_.transaction<bool>([&]() -> Stored<bool> {
    if (auto put = attempts_.put(attempt); !put) return std::unexpected(put.error());
    if (attempt.mailbox)
      if (auto remembered = accounts_.rememberNetwork(*attempt.mailbox, networkOf(source), now); !remembered)
        return std::unexpected(remembered.error());
    return true;
  });
  if (!kept) return failed(kept.error());

  JsonWriter writer;
  writer.beginObject();
  writer.field("email", *attempt.email);
  writer.field("hasLibrary", hasLibrary);
  writer.field("linking", linking);
  writer.endObject();
  return ServiceReply::json(writer.take());
}

Stored<InboxShare> SignIn::shareFor(const AttemptRecord& attempt, const QString& mailbox, const QString& network,
                                    std::int64_t now) {
  // An inbox counts as known from a network where one of its codes was confirmed within
  // knownNetworkMs; verifyCode() records that.
  auto knownNetwork = accounts_.knowsNetwork(mailbox, network, now - policy_.knownNetworkMs);
  if (!knownNetwork) return std::unexpected(knownNetwork.error());
  if (*knownNetwork) return InboxShare::known;
  // A device of the inbox's account signing in again: its secret is its token.
  auto device = accounts_.deviceWithToken(attempt.secretDigest);
  if (!device) return std::unexpected(device.error());
  if (!*device) return InboxShare::strangers;
  auto account = accounts_.withID((*device)->accountID);
  if (!account) return std::unexpected(account.error());
  // An account that is gone or whose address can't be read counts as a stranger's. Mailboxes are
  // compared, not whole addresses, because the limits are kept per mailbox.
  const std::optional<EmailAddress> its = *account ? readEmailAddress((*account)->email) : std::nullopt;
  return its && its->mailbox == mailbox ? InboxShare::known : InboxShare::strangers;
}

ShareLimits SignIn::limitsOf(InboxShare share) const {
  ShareLimits limits;
  limits.windowMs = policy_.codeWindowMs;
  limits.dayMs = kDayMs;
  limits.codeTries = policy_.codeTries;
  // For a known share only the window's limits are set; the daily and per-network fields keep
  // their defaults.
  if (share == InboxShare::known) {
    limits.codesPerWindow = policy_.knownCodes;
    limits.guessesPerWindow = policy_.knownGuesses;
    return limits;
  }
  limits.codesPerWindow = policy_.strangerCodes;
  limits.guessesPerWindow = policy_.strangerGuesses;
  limits.guessesPerDay = policy_.strangerGuessesPerDay;
  limits.codesPerNetwork = policy_.codesPerNetwork;
  limits.codesPerNetworkPerDay = policy_.codesPerNetworkPerDay;
  return limits;
}

ServiceReply SignIn::previewGrant(QByteArrayView) {
  return ServiceReply::error(503, googleSetupSentence());
}

ServiceReply SignIn::complete(QByteArrayView body) {
  const auto members = stringMembers(body);
  if (!members) return badBody();
  const std::int64_t now = clock_();
  auto found = liveAttempt(attempts_, *members, now, [this](DatabaseFailure f) { return failed(f); });
  if (auto* refusal = std::get_if<ServiceReply>(&found)) return *refusal;
  const AttemptRecord attempt = std::get<AttemptRecord>(std::move(found));
  // A grant is refused only while the attempt is unverified; one confirmed by code goes on even if
  // the body carries a grant.
  if (members->contains("grant") && !attempt.verified) return ServiceReply::error(503, googleSetupSentence());
  if (!attempt.verified || !attempt.email)
    return ServiceReply::error(403, QStringLiteral("This sign-in hasn’t been confirmed with a code."));

  // The transaction can fail only with a DatabaseFailure, so a refusal is left here and an empty
  // failure returned to abandon the writes.
  std::optional<ServiceReply> refused;
  auto completed = db_.transaction<ServiceReply>([&]() -> Stored<ServiceReply> {
    // Looked up again because things may have changed since verifyCode(): another computer may
    // have completed a sign-in with this address meanwhile, and its account must be used instead
    // of adding a second.
    auto existing = accounts_.withEmail(*attempt.email);
    if (!existing) return std::unexpected(existing.error());
    if (attempt.expectedAccountID && (!*existing || (*existing)->id != *attempt.expectedAccountID)) {
      refused =
          ServiceReply::error(409, QStringLiteral("This address’s account isn’t the one this library syncs with."));
      return std::unexpected(DatabaseFailure{});
    }
    AccountRecord account;
    if (*existing) {
      account = **existing;
    } else {
      auto added = accounts_.add(*attempt.email, now);
      if (!added) return std::unexpected(added.error());
      account = *added;
    }
    auto device = accounts_.deviceWithToken(attempt.secretDigest);
    if (!device) return std::unexpected(device.error());
    QString deviceID;
    // A secret names one device, so it can't move to another account; the whole sign-in is
    // abandoned, including an account just added.
    if (*device && (*device)->accountID != account.id) {
      refused = ServiceReply::error(409, QStringLiteral("This computer’s access belongs to another account."));
      return std::unexpected(DatabaseFailure{});
    }
    // The same secret signing in again keeps its device id and takes the new name, so no second
    // device appears.
    if (*device) {
      deviceID = (*device)->id;
      if (auto renamed = accounts_.renameDevice(deviceID, attempt.deviceName); !renamed)
        return std::unexpected(renamed.error());
    } else {
      deviceID = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
      if (auto added = accounts_.addDevice({deviceID, account.id, attempt.deviceName, now}, attempt.secretDigest);
          !added)
        return std::unexpected(added.error());
    }
    // Removed in the same transaction, so an attempt yields one sign-in: a repeat gets 403, while
    // a failed transaction leaves the attempt for another go.
    if (auto removed = attempts_.remove(attempt.id); !removed) return std::unexpected(removed.error());
    JsonWriter writer;
    writer.beginObject();
    writer.field("accountID", account.id);
    writer.field("deviceID", deviceID);
    writer.field("email", account.email);
    writer.endObject();
    return ServiceReply::json(writer.take());
  });
  // Must come before the check of completed: a refusal also leaves a failure there, an empty one,
  // which would be logged and answered as a database error.
  if (refused) return *refused;
  if (!completed) return failed(completed.error());
  log_(QStringLiteral("%1 signed in on “%2”.").arg(*attempt.email, attempt.deviceName));
  return *completed;
}

} // namespace velmora::service
