#pragma once
// The program's information resource: its version and, in a build made with
// an update feed, the feed address and the key that signs update archives
// (the build options VELMORA_UPDATE_FEED_URL and VELMORA_UPDATE_PUBLIC_KEY).
// A normal build has no feed, so it makes no updater and shows no update
// controls.

#include <QString>
#include <QVariantMap>

namespace velmora {

QVariantMap applicationInfo();

// The version this program was built as ("0.1.0"), the project's own.
QString programVersion();

} // namespace velmora
