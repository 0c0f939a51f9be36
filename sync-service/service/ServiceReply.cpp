/*
 * Writes the parts of an HTTP/1.1 response that surround a body: the status line, the fields and
 * the JSON of a failure, along with the date form used inside replies.
 */
#include "sync-service/service/ServiceReply.h"

#include "core/foundation/JsonWriter.h"

#include <QDateTime>

namespace velmora::service {

ServiceReply ServiceReply::error(int status, const QString& sentence) {
  JsonWriter writer;
  writer.beginObject();
  writer.key("error");
  writer.value(sentence);
  writer.endObject();
  return json(writer.take(), status);
}

QByteArray ServiceReply::head(bool keepAlive, bool headOnly) const {
  QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\n";
  // An announced length goes before the body's own: a file of 5000 bytes with an empty body says
  // 5000. ok() announces nothing, so its 11 bytes are counted.
  const std::int64_t length = announcedLength.value_or(headOnly && status >= 400 ? 0 : body.size());
  out += "Content-Type: " + contentType + "\r\n";
  out += "Content-Length: " + QByteArray::number(length) + "\r\n";
  out += "Cache-Control: no-store\r\n";
  // Names and values go out as they are, so whoever adds a field must keep line breaks out of it.
  for (const auto& [name, value] : extraFields) out += name + ": " + value + "\r\n";
  out += keepAlive ? "Connection: keep-alive\r\n" : "Connection: close\r\n";
  out += "\r\n";
  return out;
}

// For example, 1500 gives "1970-01-01T00:00:01.500Z".
QString isoDate(std::int64_t msSinceEpoch) {
  return QDateTime::fromMSecsSinceEpoch(msSinceEpoch, Qt::UTC).toString(Qt::ISODateWithMs);
}

QByteArray reasonPhrase(int status) {
  switch (status) {
  case 100: return "Continue";
  case 200: return "OK";
  case 201: return "Created";
  case 400: return "Bad Request";
  case 401: return "Unauthorized";
  case 403: return "Forbidden";
  case 404: return "Not Found";
  case 405: return "Method Not Allowed";
  case 408: return "Request Timeout";
  case 409: return "Conflict";
  case 411: return "Length Required";
  case 413: return "Content Too Large";
  case 417: return "Expectation Failed";
  case 429: return "Too Many Requests";
  case 431: return "Request Header Fields Too Large";
  case 500: return "Internal Server Error";
  case 501: return "Not Implemented";
  case 503: return "Service Unavailable";
  case 505: return "HTTP Version Not Supported";
  case 507: return "Insufficient Storage";
  // Keeps the status line in shape for a code not listed: 418 is sent as "418 Status".
  default: return "Status";
  }
}

} // namespace velmora::service
