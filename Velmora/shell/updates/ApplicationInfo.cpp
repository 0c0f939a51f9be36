/*
 * Builds the map of version and update settings from values compiled into the program.
 */
#include "Velmora/shell/updates/ApplicationInfo.h"

#include "Velmora/shell/updates/UpdateFeed.h"

#include "VelmoraBuildInfo.h"

namespace velmora {

QVariantMap applicationInfo() {
  QVariantMap info;
  info.insert(QString::fromLatin1(kVersionKey), programVersion());
  // Empty options leave the entries out: no feed, no updater.
  if (const QString feed = QStringLiteral(VELMORA_UPDATE_FEED_URL); !feed.isEmpty())
    info.insert(QString::fromLatin1(kFeedKey), feed);
  if (const QString key = QStringLiteral(VELMORA_UPDATE_PUBLIC_KEY); !key.isEmpty())
    info.insert(QString::fromLatin1(kPublicKeyKey), key);
  return info;
}

QString programVersion() {
  // QStringLiteral works on literals only, so VELMORA_VERSION has to expand to a quoted string;
  // the same holds for the two update options above.
  return QStringLiteral(VELMORA_VERSION);
}

} // namespace velmora
