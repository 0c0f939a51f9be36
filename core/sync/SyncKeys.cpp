/*
 * Builds the keys of the sync namespace and tests or takes apart finished ones. The key makers
 * share joined(), and those that pair a workspace with a content reference reach it through
 * membershipKey(). They do not check their ids: an empty thought id gives "thought:", which only
 * isValidKey() refuses, so a caller has to test the result.
 */
#include "core/sync/SyncKeys.h"

#include "core/foundation/Graphemes.h"
#include "core/foundation/TextOrder.h"

namespace velmora::SyncProjection {

namespace {

// In the order they are tried.
constexpr QLatin1StringView kPrefixes[] = {
    QLatin1StringView("activity:"), QLatin1StringView("activity-reset:"), QLatin1StringView("thought:"),
    QLatin1StringView("block:"),    QLatin1StringView("task:"),           QLatin1StringView("placement:"),
    QLatin1StringView("trash:"),    QLatin1StringView("workspace:"),      QLatin1StringView("card:"),
    QLatin1StringView("excluded:"), QLatin1StringView("declined:"),       QLatin1StringView("connection:")};

QString joined(QLatin1StringView prefix, QStringView rest) {
  QString key;
  key.reserve(prefix.size() + rest.size());
  key.append(prefix);
  key.append(rest);
  return key;
}

QString membershipKey(QLatin1StringView prefix, QStringView workspaceID, const ContentRef& ref) {
  return joined(prefix, workspaceID) + u':' + ref.id();
}

} // namespace

// The limit counts graphemes while size() counts UTF-16 units: a key of 600 units that form 300
// graphemes passes the length test.
bool isValidKey(QStringView key) {
  // A grapheme holds at least one UTF-16 unit, so a short key needs no count.
  if (key.size() > kMaxKeyLength && graphemeCount(key) > kMaxKeyLength) return false;
  // The strict size comparison demands a character after the prefix: "task:" fails, "task:a"
  // passes. Each prefix ends in its only colon, so a key can match just one of them.
  for (QLatin1StringView prefix : kPrefixes)
    if (key.size() > prefix.size() && key.startsWith(prefix)) return true;
  return false;
}

bool needsReview(QStringView key) {
  return key.startsWith(QLatin1StringView("block:"));
}

QStringView kindOf(QStringView key) {
  // The result is a view into the key, so it must not outlive the key's characters. For
  // card:W1:t:T7 it is "card".
  const qsizetype colon = key.indexOf(u':');
  return colon < 0 ? key : key.first(colon);
}

bool idLess(QStringView a, QStringView b) {
  const int order = compareText(a, b);
  return order != 0 ? order < 0 : a.compare(b) < 0;
}

QString thoughtKey(QStringView thoughtID) {
  return joined(QLatin1StringView("thought:"), thoughtID);
}
QString blockKey(QStringView blockID) {
  return joined(QLatin1StringView("block:"), blockID);
}
QString taskKey(QStringView blockID) {
  return joined(QLatin1StringView("task:"), blockID);
}
QString placementKey(QStringView blockID) {
  return joined(QLatin1StringView("placement:"), blockID);
}
QString trashKey(QStringView blockID) {
  return joined(QLatin1StringView("trash:"), blockID);
}
QString connectionKey(QStringView connectionID) {
  return joined(QLatin1StringView("connection:"), connectionID);
}
QString workspaceKey(QStringView workspaceID) {
  return joined(QLatin1StringView("workspace:"), workspaceID);
}

QString cardKey(QStringView workspaceID, const ContentRef& ref) {
  return membershipKey(QLatin1StringView("card:"), workspaceID, ref);
}
QString excludedKey(QStringView workspaceID, const ContentRef& ref) {
  return membershipKey(QLatin1StringView("excluded:"), workspaceID, ref);
}
QString declinedKey(QStringView workspaceID, const ContentRef& ref) {
  return membershipKey(QLatin1StringView("declined:"), workspaceID, ref);
}

} // namespace velmora::SyncProjection
