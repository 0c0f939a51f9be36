#pragma once
// The notification service as the reminder scheduler sees it: a permission
// status, the requests waiting, adding one (replacing a waiting one of the
// same identifier) and removing waiting and delivered ones by identifier.
// Everything but `remove` answers later, on the GUI thread.

#include "core/dates/ScheduledReminder.h"
#include "core/foundation/Pending.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <expected>
#include <optional>
#include <vector>

namespace velmora {

enum class NotificationAuthorization { notDetermined, denied, authorized, provisional, ephemeral };

inline bool permitted(NotificationAuthorization status) {
  return status == NotificationAuthorization::authorized || status == NotificationAuthorization::provisional;
}

// One notification request. The trigger is the moment in whole seconds since
// 1970 (UTC): two requests fire alike exactly when these are equal.
struct ReminderRequest {
  QString identifier;
  QString title;
  QString body;
  // The user info: "blockID" may be missing from a request made elsewhere.
  std::optional<QString> blockID;
  QString thoughtID;
  std::optional<std::int64_t> triggerSeconds;

  static ReminderRequest forReminder(const ScheduledReminder& reminder);

  // Whether a waiting request already announces what `wanted` asks for:
  // title, body, "blockID" and trigger (not the thought).
  bool announcesSame(const ReminderRequest& wanted) const;

  friend bool operator==(const ReminderRequest&, const ReminderRequest&) = default;
};

class ReminderNotificationClient {
public:
  virtual ~ReminderNotificationClient() = default;
  virtual Pending<NotificationAuthorization> authorization() = 0;
  // Granted or not, or the failure's sentence.
  virtual Pending<std::expected<bool, QString>> requestAuthorization() = 0;
  virtual Pending<std::vector<ReminderRequest>> pendingRequests() = 0;
  // Nothing, or the failure's sentence.
  virtual Pending<std::expected<void, QString>> add(const ReminderRequest& request) = 0;
  virtual void remove(const QStringList& identifiers) = 0;
};

} // namespace velmora
