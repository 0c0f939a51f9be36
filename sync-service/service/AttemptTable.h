#pragma once
// Sign-in attempts in the service's database, when codes were sent to each
// inbox for which source and network from which of its shares
// (InboxShares.h), and when wrong codes were typed at each inbox's codes. An
// attempt keeps digests only: of the proof that authorises its later steps,
// of the device secret that becomes the device's token, and of the e-mail
// code it is waiting for; and the source that started it, so the service
// can tell whose attempts fill it.

#include "sync-service/service/InboxShares.h"
#include "sync-service/service/ServiceDatabase.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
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
  // The address a code went to (as its account knows it, and its inbox:
  // EmailAddress.h), the inbox's share it was drawn from, when, the code's
  // digest and its end.
  std::optional<QString> email;
  std::optional<QString> mailbox;
  InboxShare share = InboxShare::strangers;
  std::int64_t codeSentMs = 0;
  QByteArray codeDigest;
  std::int64_t codeExpiresMs = 0;
  int codeTries = 0;
  // A code was checked for `email`: the attempt may complete.
  bool verified = false;
  // The network it was started from (networkOf()).
  QString source;
};

class AttemptTable {
public:
  explicit AttemptTable(ServiceDatabase& db) : db_(db) {}

  Stored<void> put(const AttemptRecord& attempt);
  Stored<std::optional<AttemptRecord>> find(const QString& id);
  Stored<void> remove(const QString& id);
  // Drops the attempts that expired by `nowMs`, and the send and wrong code
  // times older than a day; returns how many attempts live on.
  Stored<std::int64_t> purge(std::int64_t nowMs);
  // The attempt that gives way for one more when the service holds all it
  // may: the oldest of the network holding the most when it holds more
  // than one, else the oldest of all when it expires by `expiringBy`; and
  // when the oldest of all expires (0 when none waits).
  struct GivingWay {
    std::optional<QString> id;
    std::int64_t oldestExpires = 0;
  };
  Stored<GivingWay> givingWay(std::int64_t expiringBy);

  // What the inbox's share (EmailAddress::mailbox) has had since `sinceMs`:
  // its codes sent, those to `network`, the wrong codes typed at them, and
  // its codes still waiting at `nowMs`.
  Stored<ShareLedger> ledger(const QString& mailbox, InboxShare share, const QString& network, std::int64_t sinceMs,
                             std::int64_t nowMs);
  Stored<void> recordSend(const QString& mailbox, const QString& source, const QString& network, InboxShare share,
                          std::int64_t atMs);
  Stored<void> recordWrongCode(const QString& mailbox, InboxShare share, std::int64_t atMs);
  Stored<void> forgetSend(const QString& mailbox, std::int64_t atMs);
  // Each code sent since `sinceMs`, oldest first: who asked for it, and when.
  Stored<void> forEachSendSince(std::int64_t sinceMs,
                                const std::function<void(const QString& source, std::int64_t atMs)>& visit);
  // Every waiting code given up (their digests were made under a key the
  // service no longer has); their attempts may ask for new ones.
  Stored<void> forgetCodes();

private:
  ServiceDatabase& db_;
};

} // namespace velmora::service
