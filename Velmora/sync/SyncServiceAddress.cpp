/*
 * Picks the sync endpoint by asking the given reader for the override, and falls back to the
 * built-in service when there is none or it is refused.
 */
#include "Velmora/sync/SyncServiceAddress.h"

#include <QLoggingCategory>

namespace velmora {

namespace {
Q_LOGGING_CATEGORY(syncLog, "velmora.sync", QtWarningMsg)
}

SyncServiceEndpoint startupSyncEndpoint(const std::function<std::optional<QString>(const char*)>& variable) {
  const std::optional<QString> address = variable(kSyncServiceVariable);
  // An unset variable is not an error, so nothing is logged.
  if (!address) return SyncServiceEndpoint::velmora();
  auto chosen = SyncServiceEndpoint::overriding(*address);
  if (chosen) return std::move(*chosen);
  qCWarning(syncLog).noquote() << QStringLiteral("%1 was not used. %2 Syncing with %3 instead.")
                                      .arg(QString::fromLatin1(kSyncServiceVariable), chosen.error(),
                                           SyncServiceEndpoint::velmora().server());
  return SyncServiceEndpoint::velmora();
}

} // namespace velmora
