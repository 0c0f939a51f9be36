#pragma once
// Accounts and their devices in the service's database. An account is
// known by its normalised e-mail address; a device by the SHA-256 digest of
// the token it authenticates with (the token itself is never stored).
// Removing a device revokes its token.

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
  // In the order they were added.
  Stored<std::vector<DeviceRecord>> devices(const QString& accountID);
  Stored<void> addDevice(const DeviceRecord& device, const QByteArray& tokenDigest);
  Stored<void> renameDevice(const QString& deviceID, const QString& name);
  // The removed device's name; none when the account has no such device.
  Stored<std::optional<QString>> removeDevice(const QString& accountID, const QString& deviceID);

private:
  ServiceDatabase& db_;
};

} // namespace velmora::service
