/*
 * Reads and writes three tables: attempts, code_sends and inbox_guesses. Its methods prepare a
 * statement, bind it and run or step it, and the first database error goes back to the caller at
 * once. put() and find() turn a record into a row and back, so their column lists must stay in
 * step. recordSend() and recordWrongCode() add the times that ledger() later reads per inbox and
 * share, while purge() clears all three tables of what is out of date.
 */
#include "sync-service/service/AttemptTable.h"

namespace velmora::service {

// OR REPLACE swaps a clashing row out whole rather than merging fields, so a caller changing one
// field passes the full record, as find() returns it.
Stored<void> AttemptTable::put(const AttemptRecord& a) {
  // find() selects these columns in the same order but counts from 0: code_tries is ?10 here and
  // column 9 there. A new column goes at the same place in both.
  auto s = db_.prepare(
      "INSERT OR REPLACE INTO attempts (id, proof, secret, device_name, expected_account, expires, email, code,"
      " code_expires, code_tries, verified, code_sent, source, mailbox, share)"
      " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15)");
  if (!s) return std::unexpected(s.error());
  s->bind(1, a.id).bind(2, a.proofDigest).bind(3, a.secretDigest).bind(4, a.deviceName);
  s->bindOptional(5, a.expectedAccountID).bind(6, a.expiresMs).bindOptional(7, a.email).bind(8, a.codeDigest);
  s->bind(9, a.codeExpiresMs).bind(10, std::int64_t(a.codeTries)).bind(11, std::int64_t(a.verified ? 1 : 0));
  s->bind(12, a.codeSentMs).bind(13, a.source).bindOptional(14, a.mailbox);
  s->bind(15, static_cast<std::int64_t>(a.share));
  return s->run();
}

Stored<std::optional<AttemptRecord>> AttemptTable::find(const QString& id) {
  auto s = db_.prepare("SELECT id, proof, secret, device_name, expected_account, expires, email, code, code_expires,"
                       " code_tries, verified, code_sent, source, mailbox, share FROM attempts WHERE id = ?1");
  if (!s) return std::unexpected(s.error());
  s->bind(1, id);
  auto found = s->step();
  if (!found) return std::unexpected(found.error());
  // No such attempt is a success holding an empty optional, apart from a database error.
  if (!*found) return std::optional<AttemptRecord>();
  AttemptRecord a;
  a.id = s->text(0);
  a.proofDigest = s->blob(1);
  a.secretDigest = s->blob(2);
  a.deviceName = s->text(3);
  a.expectedAccountID = s->optionalText(4);
  a.expiresMs = s->integer(5);
  a.email = s->optionalText(6);
  a.codeDigest = s->blob(7);
  a.codeExpiresMs = s->integer(8);
  a.codeTries = static_cast<int>(s->integer(9));
  a.verified = s->integer(10) != 0;
  a.codeSentMs = s->integer(11);
  a.source = s->text(12);
  a.mailbox = s->optionalText(13);
  // Any number other than that of `known` reads as `strangers`, so an unexpected value never
  // becomes `known`.
  a.share = s->integer(14) == static_cast<std::int64_t>(InboxShare::known) ? InboxShare::known : InboxShare::strangers;
  return std::optional(std::move(a));
}

Stored<void> AttemptTable::remove(const QString& id) {
  auto s = db_.prepare("DELETE FROM attempts WHERE id = ?1");
  if (!s) return std::unexpected(s.error());
  s->bind(1, id);
  return s->run();
}

// An attempt whose end equals `nowMs` counts as expired, which matches ledger(), where a code
// lives only while its end is later than `nowMs`.
Stored<std::int64_t> AttemptTable::purge(std::int64_t nowMs) {
  auto expired = db_.prepare("DELETE FROM attempts WHERE expires <= ?1");
  if (!expired) return std::unexpected(expired.error());
  expired->bind(1, nowMs);
  if (auto ran = expired->run(); !ran) return std::unexpected(ran.error());
  // A day is the longest any of them is counted in.
  for (const char* sql : {"DELETE FROM code_sends WHERE at <= ?1", "DELETE FROM inbox_guesses WHERE at <= ?1"}) {
    auto old = db_.prepare(sql);
    if (!old) return std::unexpected(old.error());
    // The product is 86,400,000 and fits an int. With `nowMs` at 100,000,000, rows at or before
    // 13,600,000 go, so after a purge ledger() and forEachSendSince() can't look back further than
    // a day.
    old->bind(1, nowMs - 24 * 3600 * 1000);
    if (auto ran = old->run(); !ran) return std::unexpected(ran.error());
  }
  auto count = db_.prepare("SELECT COUNT(*) FROM attempts");
  if (!count) return std::unexpected(count.error());
  // COUNT(*) without GROUP BY yields one row even for an empty table, so only the error needs
  // checking.
  if (auto row = count->step(); !row) return std::unexpected(row.error());
  return count->integer(0);
}

// Only chooses; removing the attempt is left to the caller. With three attempts from one source
// and one from another, the first source's earliest to expire is chosen, whatever `expiringBy`
// says. With one from each, the earliest of all is chosen only if it expires by then, else `id`
// stays empty.
Stored<AttemptTable::GivingWay> AttemptTable::givingWay(std::int64_t expiringBy) {
  GivingWay way;
  auto oldest = db_.prepare("SELECT id, expires FROM attempts ORDER BY expires LIMIT 1");
  if (!oldest) return std::unexpected(oldest.error());
  auto found = oldest->step();
  if (!found) return std::unexpected(found.error());
  if (!*found) return way;
  // Set before any choice, so the caller learns when room comes even if no attempt gives way.
  way.oldestExpires = oldest->integer(1);
  // ORDER BY 2 sorts by the count. Sources with equal counts come in no promised order.
  auto heaviest = db_.prepare("SELECT source, COUNT(*) FROM attempts GROUP BY source ORDER BY 2 DESC LIMIT 1");
  if (!heaviest) return std::unexpected(heaviest.error());
  if (auto row = heaviest->step(); !row) return std::unexpected(row.error());
  if (heaviest->integer(1) > 1) {
    auto first = db_.prepare("SELECT id FROM attempts WHERE source = ?1 ORDER BY expires LIMIT 1");
    if (!first) return std::unexpected(first.error());
    first->bind(1, heaviest->text(0));
    if (auto row = first->step(); !row) return std::unexpected(row.error());
    way.id = first->text(0);
  } else if (way.oldestExpires <= expiringBy) {
    way.id = oldest->text(0);
  }
  return way;
}

Stored<ShareLedger> AttemptTable::ledger(const QString& mailbox, InboxShare share, const QString& network,
                                         std::int64_t sinceMs, std::int64_t nowMs) {
  ShareLedger ledger;
  const auto shareNumber = static_cast<std::int64_t>(share);
  // The comparison comes back as 1 or 0 in column 1, so one pass fills both lists, and
  // `mailedToNetwork` is a subset of `mailed`. A send at exactly `sinceMs` is left out.
  auto sent =
      db_.prepare("SELECT at, network = ?4 FROM code_sends WHERE email = ?1 AND share = ?2 AND at > ?3 ORDER BY at");
  if (!sent) return std::unexpected(sent.error());
  sent->bind(1, mailbox).bind(2, shareNumber).bind(3, sinceMs).bind(4, network);
  for (;;) {
    auto row = sent->step();
    if (!row) return std::unexpected(row.error());
    if (!*row) break;
    ledger.mailed.push_back(sent->integer(0));
    if (sent->integer(1) != 0) ledger.mailedToNetwork.push_back(sent->integer(0));
  }
  auto wrong = db_.prepare("SELECT at FROM inbox_guesses WHERE mailbox = ?1 AND share = ?2 AND at > ?3 ORDER BY at");
  if (!wrong) return std::unexpected(wrong.error());
  wrong->bind(1, mailbox).bind(2, shareNumber).bind(3, sinceMs);
  for (;;) {
    auto row = wrong->step();
    if (!row) return std::unexpected(row.error());
    if (!*row) break;
    ledger.wrong.push_back(wrong->integer(0));
  }
  // An empty digest means no code is waiting, which is how forgetCodes() leaves an attempt. The
  // bound here is `nowMs`, not `sinceMs`: a waiting code counts however long ago it was sent.
  auto live = db_.prepare("SELECT code_expires, code_tries FROM attempts WHERE mailbox = ?1 AND share = ?2"
                          " AND length(code) > 0 AND code_expires > ?3");
  if (!live) return std::unexpected(live.error());
  live->bind(1, mailbox).bind(2, shareNumber).bind(3, nowMs);
  for (;;) {
    auto row = live->step();
    if (!row) return std::unexpected(row.error());
    if (!*row) return ledger;
    ledger.live.push_back({live->integer(0), static_cast<int>(live->integer(1))});
  }
}

Stored<void> AttemptTable::recordSend(const QString& mailbox, const QString& source, const QString& network,
                                      InboxShare share, std::int64_t atMs) {
  // The email column takes the mailbox, and ledger() and forgetSend() look it up there, so all of
  // them must be given the same form of it.
  auto s = db_.prepare("INSERT INTO code_sends (email, source, network, share, at) VALUES (?1, ?2, ?3, ?4, ?5)");
  if (!s) return std::unexpected(s.error());
  s->bind(1, mailbox).bind(2, source).bind(3, network).bind(4, static_cast<std::int64_t>(share)).bind(5, atMs);
  return s->run();
}

Stored<void> AttemptTable::recordWrongCode(const QString& mailbox, InboxShare share, std::int64_t atMs) {
  auto s = db_.prepare("INSERT INTO inbox_guesses (mailbox, share, at) VALUES (?1, ?2, ?3)");
  if (!s) return std::unexpected(s.error());
  s->bind(1, mailbox).bind(2, static_cast<std::int64_t>(share)).bind(3, atMs);
  return s->run();
}

// Matches on inbox and exact time, so `atMs` must be the very value given to recordSend().
Stored<void> AttemptTable::forgetSend(const QString& mailbox, std::int64_t atMs) {
  auto s = db_.prepare("DELETE FROM code_sends WHERE email = ?1 AND at = ?2");
  if (!s) return std::unexpected(s.error());
  s->bind(1, mailbox).bind(2, atMs);
  return s->run();
}

Stored<void> AttemptTable::forEachSendSince(std::int64_t sinceMs,
                                            const std::function<void(const QString&, std::int64_t)>& visit) {
  auto s = db_.prepare("SELECT source, at FROM code_sends WHERE at > ?1 ORDER BY at");
  if (!s) return std::unexpected(s.error());
  s->bind(1, sinceMs);
  // `visit` runs while the statement is still being stepped. If a later step fails, the error
  // comes after earlier rows were already visited.
  for (;;) {
    auto row = s->step();
    if (!row) return std::unexpected(row.error());
    if (!*row) return {};
    visit(s->text(0), s->integer(1));
  }
}

Stored<void> AttemptTable::forgetCodes() {
  // The rows in code_sends stay, so codes given up here still count as sent in ledger().
  return db_.exec("UPDATE attempts SET code = X'', code_sent = 0 WHERE length(code) > 0");
}

} // namespace velmora::service
