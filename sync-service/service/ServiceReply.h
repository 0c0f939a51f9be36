#pragma once
// One answer of the sync service: a status, its JSON body (or none), and
// the bytes of the response as they go on the wire. Every failure is JSON
// too: {"error": sentence}. An answer to HEAD carries the length the body
// would have but no body.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace velmora::service {

struct ServiceReply {
  int status = 200;
  QByteArray body;
  QByteArray contentType = "application/json";
  std::vector<std::pair<QByteArray, QByteArray>> extraFields;
  // Announced instead of the body's own length (HEAD of a file).
  std::optional<std::int64_t> announcedLength;

  static ServiceReply json(QByteArray body, int status = 200) {
    return {status, std::move(body), "application/json", {}, {}};
  }
  static ServiceReply ok() { return json("{\"ok\":true}"); }
  static ServiceReply error(int status, const QString& sentence);

  // The status line and header fields, ending in the blank line.
  QByteArray head(bool keepAlive, bool headOnly) const;
};

QByteArray reasonPhrase(int status);

// A moment as replies write it: ISO 8601 in UTC with milliseconds.
QString isoDate(std::int64_t msSinceEpoch);

} // namespace velmora::service
