#pragma once
// Sign-in attempts in the service's database, and when codes were sent to
// each address from which source. An attempt keeps digests only: of the
// proof that authorises its later steps, of the device secret that becomes
// the device's token, and of the e-mail code it is waiting for; and the
// source that started it, so the service can tell whose attempts fill it.

#include "sync-service/service/ServiceDatabase.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace velmora::service {

struct AttemptRecord {
  QString id;
  QByteArray proofDigest;
  QByteArray secretDigest;
  QString deviceName;
  std::optional<QString> expectedAccountID;
  std::int64_t expiresMs = 0;
  // The address a code went to, when, the code's digest and its end.
  std::optional<QString> email;
  std::int64_t codeSentMs = 0;
  QByteArray codeDigest;
  std::int64_t codeExpiresMs = 0;
  int codeTries = 0;
  // A code was checked for `email`: the attempt may complete.
  bool verified = false;
  // Who started it (sourceOf()).
  QString source;
};

// The codes sent to one address within a window, oldest first: all of
// them, whoever asked, and those one source asked for.
struct AddressSends {
  std::vector<std::int64_t> all;
  std::vector<std::int64_t> mine;
};

class AttemptTable {
public:
  explicit AttemptTable(ServiceDatabase& db) : db_(db) {}

  Stored<void> put(const AttemptRecord& attempt);
  Stored<std::optional<AttemptRecord>> find(const QString& id);
  Stored<void> remove(const QString& id);
  // Drops the attempts that expired by `nowMs` and the send times older than
  // a day; returns how many attempts live on.
  Stored<std::int64_t> purge(std::int64_t nowMs);
  // Drops the oldest attempt of the source with the most live attempts,
  // when it has at least `atLeast` of them; whether one went.
  Stored<bool> dropOneOfHeaviest(std::int64_t atLeast);

  // The codes sent to the address since `sinceMs`, and those `source` asked for.
  Stored<AddressSends> sendsTo(const QString& email, const QString& source, std::int64_t sinceMs);
  Stored<void> recordSend(const QString& email, const QString& source, std::int64_t atMs);
  Stored<void> forgetSend(const QString& email, std::int64_t atMs);
  // Every waiting code given up (their digests were made under a key the
  // service no longer has); their attempts may ask for new ones.
  Stored<void> forgetCodes();

private:
  ServiceDatabase& db_;
};

} // namespace velmora::service
