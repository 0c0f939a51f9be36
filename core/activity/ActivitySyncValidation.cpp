/*
 * Checks one record of the activity replica in its text form, cheapest test first: size, then
 * decoding by the kind its key names, then the rules for events. A key other than the reset key
 * must belong to an event.
 */
#include "core/activity/ActivitySyncValidation.h"

#include "core/activity/ActivityEvent.h"
#include "core/activity/ActivitySyncReset.h"
#include "core/foundation/Graphemes.h"
#include "core/sync/SyncValueCheck.h"

#include <cmath>
#include <optional>

namespace velmora::ActivitySync {

namespace {

// The limit counts visible characters: a title with many combining marks may exceed it in units
// and still fit.
bool fitsTitle(const QString& title) {
  // A cluster holds at least one UTF-16 unit: a short title needs no count.
  return title.size() <= ActivityEvent::kTitleLimit || graphemeCount(title) <= ActivityEvent::kTitleLimit;
}

bool fitsTitle(const std::optional<QString>& title) {
  return !title || fitsTitle(*title);
}

// Length, prefix and ending together prove that the key is exactly the prefix and the event's id,
// without building that string: id "ab" needs 9 + 2 = 11 units.
bool keepsTheRules(QStringView key, const ActivityEvent& event) {
  return key.size() == eventKeyPrefix.size() + event.id.size() && key.startsWith(eventKeyPrefix) &&
         key.endsWith(event.id) && fitsTitle(event.title) && fitsTitle(event.taskTitle) &&
         fitsTitle(event.workspaceTitle) && std::isfinite(event.time.seconds) &&
         (!event.members || event.members->size() <= kMaxMembers);
}

} // namespace

std::expected<void, SyncError> validate(QStringView key, QStringView value) {
  // Runs before the conversion and parsing, so an oversized value costs neither.
  if (!SyncProjection::fitsSyncValueSize(value)) return std::unexpected(SyncDataError::invalidRecord(key.toString()));
  const QByteArray utf8 = value.toUtf8();
  if (key == resetKey) {
    if (auto reset = decodeJson<Reset>(utf8); !reset) return std::unexpected(reset.error());
    return {};
  }
  const auto event = decodeJson<ActivityEvent>(utf8);
  if (!event) return std::unexpected(event.error());
  if (!keepsTheRules(key, *event)) return std::unexpected(SyncDataError::invalidRecord(key.toString()));
  return {};
}

} // namespace velmora::ActivitySync
