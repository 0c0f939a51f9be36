/*
 * Reads and writes accounts, their devices and the networks their inboxes signed in from, one
 * prepared SQL statement per step. Each method passes a failed prepare or step on as the error of
 * its Stored result, so a lookup that finds nothing is a success with an empty value, apart from
 * an error. Tokens come in as digests and e-mail addresses as text to be matched as it stands;
 * only foldEmails() rewrites addresses already kept.
 */
#include "sync-service/service/AccountTable.h"

#include "sync-service/service/EmailAddress.h"

#include <QUuid>

namespace velmora::service {

namespace {

// Reads columns by position, so a SELECT handed to it must list id, account, name, created in that
// order, as the ones in deviceWithToken() and devices() do.
DeviceRecord deviceAt(const Statement& s) {
  return {s.text(0), s.text(1), s.text(2), s.integer(3)};
}

} // namespace

Stored<std::optional<DeviceRecord>> AccountTable::deviceWithToken(const QByteArray& tokenDigest) {
  auto s = db_.prepare("SELECT id, account, name, created FROM devices WHERE token = ?1");
  if (!s) return std::unexpected(s.error());
  s->bind(1, tokenDigest);
  // The result has two layers: the outer says whether the step worked, the inner whether there is
  // a row. Columns may be read only when both hold.
  auto found = s->step();
  if (!found) return std::unexpected(found.error());
  if (!*found) return std::optional<DeviceRecord>();
  return std::optional(deviceAt(*s));
}

// The address is compared as given, with no folding here, so the caller passes the same normalised
// form that add() was given.
Stored<std::optional<AccountRecord>> AccountTable::withEmail(const QString& email) {
  auto s = db_.prepare("SELECT id, email FROM accounts WHERE email = ?1");
  if (!s) return std::unexpected(s.error());
  s->bind(1, email);
  auto found = s->step();
  if (!found) return std::unexpected(found.error());
  if (!*found) return std::optional<AccountRecord>();
  return std::optional(AccountRecord{s->text(0), s->text(1)});
}

Stored<std::optional<AccountRecord>> AccountTable::withID(const QString& id) {
  auto s = db_.prepare("SELECT id, email FROM accounts WHERE id = ?1");
  if (!s) return std::unexpected(s.error());
  s->bind(1, id);
  auto found = s->step();
  if (!found) return std::unexpected(found.error());
  if (!*found) return std::optional<AccountRecord>();
  return std::optional(AccountRecord{s->text(0), s->text(1)});
}

Stored<AccountRecord> AccountTable::add(const QString& email, std::int64_t nowMs) {
  // The id is a random UUID as 36 upper-case characters with hyphens. Lookups by id compare text,
  // so this spelling has to be kept wherever the id travels.
  const AccountRecord account{QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(), email};
  auto s = db_.prepare("INSERT INTO accounts (id, email, created) VALUES (?1, ?2, ?3)");
  if (!s) return std::unexpected(s.error());
  s->bind(1, account.id).bind(2, account.email).bind(3, nowMs);
  if (auto ran = s->run(); !ran) return std::unexpected(ran.error());
  return account;
}

// Works in two passes: it first collects the accounts whose address reads differently now, then
// updates them one by one. Changing the table while the SELECT still walks it could make SQLite
// skip a row or return it twice.
Stored<void> AccountTable::foldEmails() {
  std::vector<std::pair<QString, QString>> refolded; // id, address
  auto all = db_.prepare("SELECT id, email FROM accounts");
  if (!all) return std::unexpected(all.error());
  for (;;) {
    auto row = all->step();
    if (!row) return std::unexpected(row.error());
    if (!*row) break;
    // An address that can't be read any more is left as it is, and one that already has today's
    // spelling needs no update.
    const std::optional<EmailAddress> read = readEmailAddress(all->text(1));
    if (read && read->account != all->text(1)) refolded.push_back({all->text(0), read->account});
  }
  for (const auto& [id, email] : refolded) {
    // The check runs inside each UPDATE, so it also sees the updates before it. When two accounts
    // fold to the same address, the first takes it and the second keeps its old spelling.
    auto s = db_.prepare("UPDATE accounts SET email = ?2 WHERE id = ?1 AND NOT EXISTS "
                         "(SELECT 1 FROM accounts WHERE email = ?2)");
    if (!s) return std::unexpected(s.error());
    s->bind(1, id).bind(2, email);
    if (auto ran = s->run(); !ran) return std::unexpected(ran.error());
  }
  return {};
}

Stored<std::vector<DeviceRecord>> AccountTable::devices(const QString& accountID) {
  // Devices created in the same millisecond are ordered by id, so the list comes out the same each
  // time.
  auto s = db_.prepare("SELECT id, account, name, created FROM devices WHERE account = ?1 ORDER BY created, id");
  if (!s) return std::unexpected(s.error());
  s->bind(1, accountID);
  std::vector<DeviceRecord> devices;
  for (;;) {
    auto row = s->step();
    if (!row) return std::unexpected(row.error());
    // The end of the rows is the normal way out; an account without devices gets an empty list.
    if (!*row) return devices;
    devices.push_back(deviceAt(*s));
  }
}

Stored<void> AccountTable::addDevice(const DeviceRecord& device, const QByteArray& tokenDigest) {
  auto s = db_.prepare("INSERT INTO devices (id, account, name, token, created) VALUES (?1, ?2, ?3, ?4, ?5)");
  if (!s) return std::unexpected(s.error());
  s->bind(1, device.id).bind(2, device.accountID).bind(3, device.name).bind(4, tokenDigest).bind(5, device.createdMs);
  return s->run();
}

Stored<void> AccountTable::renameDevice(const QString& deviceID, const QString& name) {
  // An id that matches no device changes no row, which SQLite doesn't treat as an error.
  auto s = db_.prepare("UPDATE devices SET name = ?2 WHERE id = ?1");
  if (!s) return std::unexpected(s.error());
  s->bind(1, deviceID).bind(2, name);
  return s->run();
}

Stored<std::optional<QString>> AccountTable::removeDevice(const QString& accountID, const QString& deviceID) {
  // The account is part of the condition, so a device of another account is left alone and
  // reported as not found.
  auto s = db_.prepare("DELETE FROM devices WHERE account = ?1 AND id = ?2 RETURNING name");
  if (!s) return std::unexpected(s.error());
  s->bind(1, accountID).bind(2, deviceID);
  auto removed = s->step();
  if (!removed) return std::unexpected(removed.error());
  // The name is read while the statement still stands on the returned row; run() below moves it on
  // to its end, after which the column can't be read.
  const std::optional<QString> name = *removed ? std::optional(s->text(0)) : std::nullopt;
  if (auto rest = s->run(); !rest) return std::unexpected(rest.error());
  return name;
}

Stored<void> AccountTable::rememberNetwork(const QString& mailbox, const QString& network, std::int64_t atMs) {
  auto s = db_.prepare("INSERT OR REPLACE INTO inbox_networks (mailbox, network, at) VALUES (?1, ?2, ?3)");
  if (!s) return std::unexpected(s.error());
  s->bind(1, mailbox).bind(2, network).bind(3, atMs);
  return s->run();
}

Stored<bool> AccountTable::knowsNetwork(const QString& mailbox, const QString& network, std::int64_t sinceMs) {
  // The bound is exclusive: a sign-in at 1000 is known for a `sinceMs` of 999 but not for 1000.
  // forgetNetworksBefore() deletes with <=, so clearing with the same time removes only rows this
  // query would pass over anyway.
  auto s = db_.prepare("SELECT 1 FROM inbox_networks WHERE mailbox = ?1 AND network = ?2 AND at > ?3");
  if (!s) return std::unexpected(s.error());
  s->bind(1, mailbox).bind(2, network).bind(3, sinceMs);
  return s->step();
}

Stored<void> AccountTable::forgetNetworksBefore(std::int64_t atMs) {
  auto s = db_.prepare("DELETE FROM inbox_networks WHERE at <= ?1");
  if (!s) return std::unexpected(s.error());
  s->bind(1, atMs);
  return s->run();
}

} // namespace velmora::service
