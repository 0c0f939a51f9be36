#pragma once
// Accounts and their devices in the service's database. An account is
// known by its normalised e-mail address; a device by the SHA-256 digest of
// the token it authenticates with (the token itself is never stored).
// Removing a device revokes its token. And the networks each inbox signed
// in from: where a code mailed to it was typed right.

#include "sync-service/service/ServiceDatabase.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace velmora::service {

struct AccountRecord {
  QString id;
  QString email;
};

struct DeviceRecord {
  QString id;
  QString accountID;
  QString name;
  std::int64_t createdMs = 0; // since the Unix epoch
};

class AccountTable {
public:
  explicit AccountTable(ServiceDatabase& db) : db_(db) {}

  Stored<std::optional<DeviceRecord>> deviceWithToken(const QByteArray& tokenDigest);
  Stored<std::optional<AccountRecord>> withEmail(const QString& email);
  Stored<std::optional<AccountRecord>> withID(const QString& id);
  // A new account for `email` with a fresh id.
  Stored<AccountRecord> add(const QString& email, std::int64_t nowMs);
  // Each account's address as the service reads it now (EmailAddress.h:
  // an address kept with its domain in ACE, in NFD or with a trailing dot
  // is found again by the spelling read today), unless another account
  // holds that already.
  Stored<void> foldEmails();
  // In the order they were added.
  Stored<std::vector<DeviceRecord>> devices(const QString& accountID);
  Stored<void> addDevice(const DeviceRecord& device, const QByteArray& tokenDigest);
  Stored<void> renameDevice(const QString& deviceID, const QString& name);
  // The removed device's name; none when the account has no such device.
  Stored<std::optional<QString>> removeDevice(const QString& accountID, const QString& deviceID);

  // `network` (networkOf()) signed in to the inbox (EmailAddress::mailbox) at `atMs`.
  Stored<void> rememberNetwork(const QString& mailbox, const QString& network, std::int64_t atMs);
  // Whether it did since `sinceMs`.
  Stored<bool> knowsNetwork(const QString& mailbox, const QString& network, std::int64_t sinceMs);
  Stored<void> forgetNetworksBefore(std::int64_t atMs);

private:
  ServiceDatabase& db_;
};

} // namespace velmora::service
