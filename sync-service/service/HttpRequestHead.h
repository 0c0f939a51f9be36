#pragma once
// The head of one HTTP/1.x request as the sync service reads it off a
// connection: the request line, the header fields and what they decide
// about the body and the connection. readRequestHead() takes the bytes at
// the front of a connection's buffer and says one of three things: more
// bytes are needed, here is the head (and how many bytes it took), or the
// bytes can never be a request this service serves, with the status and the
// sentence to answer before closing.
//
// What is refused (status): a head longer than the limit or with too many
// fields (431); a malformed request line, field or Content-Length, a field
// folded over lines, both Content-Length and Transfer-Encoding, or an
// HTTP/1.1 request without Host (400); any Transfer-Encoding (501: bodies
// come with a length here); an Expect other than 100-continue (417); a
// version other than 1.0 and 1.1 (505). Lines may end in CRLF or a bare LF,
// and empty lines before the request line are passed over.
//
// Pure: no state between calls; the caller keeps the buffer.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

namespace velmora::service {

struct HttpField {
  QByteArray name;  // lower case
  QByteArray value; // without surrounding white space
};

struct HttpRequestHead {
  QByteArray method;
  // The target's path, still percent-encoded, starting with "/"; an
  // absolute-form target ("http://host/p") gives its path.
  QByteArray path;
  QByteArray query;
  int minorVersion = 1;
  std::vector<HttpField> fields;
  // None: no body.
  std::optional<std::int64_t> contentLength;
  bool keepAlive = true;
  bool expectsContinue = false;

  // The first field of that name (lower case), if any.
  std::optional<QByteArray> field(QByteArrayView name) const;
};

struct HttpLimits {
  qsizetype headBytes = 32 * 1024;
  int fieldCount = 100;
};

struct HttpRefusal {
  int status = 400;
  QString sentence;
};

struct HttpHeadRead {
  HttpRequestHead head;
  qsizetype consumed = 0; // bytes of the buffer the head took, its blank line included
};

struct HttpNeedMore {};

using HttpHeadResult = std::variant<HttpNeedMore, HttpHeadRead, HttpRefusal>;

HttpHeadResult readRequestHead(QByteArrayView buffer, const HttpLimits& limits = {});

// The path's segments after the leading "/", each percent-decoded; none
// when the path holds an empty segment other than a final one.
std::optional<std::vector<QByteArray>> pathSegments(const QByteArray& path);

} // namespace velmora::service
