#pragma once
// The sync key namespace: every synced record is held under a kind prefix
// followed by an id. The library's records use the first ten prefixes; the
// activity ledger uses the last two.
//
//   thought:<thought id>        block:<block id>       task:<block id>
//   placement:<block id>        trash:<block id>       connection:<connection id>
//   workspace:<workspace id>    card:<workspace id>:<content reference id>
//   excluded:<workspace id>:<content reference id>
//   declined:<workspace id>:<content reference id>
//   activity:<event id>         activity-reset:history
//
// A content reference id is "t:" or "b:" and a raw id, so card and
// membership keys hold two more ":" (card:W1:t:T7). A connection id is its
// ends' reference ids in text order joined by "|" (connection:b:B3|t:T7).
//
// isValidKey is the test for a key arriving from another device: at most 512
// user-perceived characters, a known prefix (case-sensitive) and at least one
// character after it. The rest of the key is not examined here.

#include "core/model/ContentRef.h"

#include <QString>
#include <QStringView>

namespace velmora::SyncProjection {

inline constexpr qsizetype kMaxKeyLength = 512; // graphemes

bool isValidKey(QStringView key);

// Only conflicts of block keys are offered to the user for review.
bool needsReview(QStringView key);

// The text before the key's first ":" (the whole key when it has none).
QStringView kindOf(QStringView key);

// The one order of ids in the sync model (version ids, the thoughts a
// projection visits): text order, with UTF-16 order between canonically
// equal ids, so that distinct ids never tie. "p:10" comes before "p:9".
bool idLess(QStringView a, QStringView b);

QString thoughtKey(QStringView thoughtID);
QString blockKey(QStringView blockID);
QString taskKey(QStringView blockID);
QString placementKey(QStringView blockID);
QString trashKey(QStringView blockID);
QString connectionKey(QStringView connectionID);
QString workspaceKey(QStringView workspaceID);
QString cardKey(QStringView workspaceID, const ContentRef& ref);
QString excludedKey(QStringView workspaceID, const ContentRef& ref);
QString declinedKey(QStringView workspaceID, const ContentRef& ref);

} // namespace velmora::SyncProjection
