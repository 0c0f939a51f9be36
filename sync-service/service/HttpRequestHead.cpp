/*
 * Turns the bytes at the front of a connection into a request head, and a path into its segments.
 * readRequestHead() cuts the buffer into lines up to the blank one, splits the request line, then
 * walks the fields, gathering what decides the body and whether the connection stays open. Lines
 * and their parts are views into the caller's buffer until they are copied into the head, so that
 * buffer must not change during the call. The first rule broken ends the reading, so when a
 * request breaks several, the order of the checks picks the status.
 */
#include "sync-service/service/HttpRequestHead.h"

#include <QList>

namespace velmora::service {

namespace {

// Compares ranges instead of asking isalnum(), so the locale has no say and bytes above ASCII
// simply don't match.
bool isTokenChar(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  switch (c) {
  case '!':
  case '#':
  case '$':
  case '%':
  case '&':
  case '\'':
  case '*':
  case '+':
  case '-':
  case '.':
  case '^':
  case '_':
  case '`':
  case '|':
  case '~': return true;
  default: return false;
  }
}

bool isToken(QByteArrayView text) {
  if (text.isEmpty()) return false;
  for (char c : text)
    if (!isTokenChar(c)) return false;
  return true;
}

// Visible characters only: a target holds no space or control character.
bool isTargetText(QByteArrayView text) {
  for (char c : text) {
    // Where char is signed, a byte such as 0xC3 is negative and would pass for a control
    // character; as unsigned it is 195 and allowed.
    const auto u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u == 0x7f) return false;
  }
  return true;
}

// Field values may hold tabs and bytes above ASCII, never other controls.
bool isFieldValue(QByteArrayView text) {
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if ((u < 0x20 && c != '\t') || u == 0x7f) return false;
  }
  return true;
}

QByteArrayView trimmed(QByteArrayView text) {
  while (!text.isEmpty() && (text.front() == ' ' || text.front() == '\t')) text = text.sliced(1);
  while (!text.isEmpty() && (text.back() == ' ' || text.back() == '\t')) text.chop(1);
  return text;
}

HttpRefusal refuse(int status, const char* sentence) {
  return {status, QString::fromUtf8(sentence)};
}

std::optional<std::int64_t> decimal(QByteArrayView text) {
  // Eighteen digits reach 999,999,999,999,999,999, which an int64 holds, so the sum below can't
  // overflow. Leading zeros count towards the eighteen.
  if (text.isEmpty() || text.size() > 18) return std::nullopt;
  std::int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

// Whole elements are compared: “Upgrade, Close” holds “close”, “closed” doesn't.
bool hasToken(QByteArrayView list, QByteArrayView token) {
  for (QByteArrayView part : QByteArray(list.toByteArray()).split(','))
    if (trimmed(part).compare(token, Qt::CaseInsensitive) == 0) return true;
  return false;
}

} // namespace

// Compares exactly against the lower-case names stored, so asking for “Host” finds nothing.
std::optional<QByteArray> HttpRequestHead::field(QByteArrayView name) const {
  for (const HttpField& f : fields)
    if (f.name == name) return f.value;
  return std::nullopt;
}

HttpHeadResult readRequestHead(QByteArrayView buffer, const HttpLimits& limits) {
  // Empty lines before the request line are passed over.
  qsizetype start = 0;
  while (start < buffer.size() && (buffer[start] == '\r' || buffer[start] == '\n')) ++start;
  // Counts bytes, not lines: 32 CRLF pairs make 64 and pass, one more is refused.
  if (start > 64) return refuse(400, "The request starts with too many empty lines.");

  // The lines of the head, up to the empty line that ends it.
  std::vector<QByteArrayView> lines;
  qsizetype at = start;
  bool ended = false;
  while (at < buffer.size()) {
    const qsizetype newline = buffer.indexOf('\n', at);
    // An unfinished line is left alone. Nothing is remembered about it: the next call, with more
    // bytes, reads from the front again.
    if (newline < 0) break;
    QByteArrayView line = buffer.sliced(at, newline - at);
    if (line.endsWith('\r')) line.chop(1);
    at = newline + 1;
    // Catches an overlong head that has arrived in full; the check after the loop catches one
    // whose end hasn't come yet. Line ends count, skipped empty lines don't.
    if (at - start > limits.headBytes) return refuse(431, "The request’s head is too long.");
    if (line.isEmpty()) {
      ended = true;
      break;
    }
    // Only the one CR before the LF was cut, so a line ending in CR CR LF still holds one here.
    if (line.contains('\r')) return refuse(400, "The request’s head holds a stray carriage return.");
    lines.push_back(line);
    // The request line is among the lines, hence the + 1: with a limit of 100 fields, the 102nd
    // line is refused.
    if (static_cast<int>(lines.size()) > limits.fieldCount + 1)
      return refuse(431, "The request has too many header fields.");
  }
  if (!ended) {
    // Without this, a head that never ends would ask for more bytes forever.
    if (buffer.size() - start > limits.headBytes) return refuse(431, "The request’s head is too long.");
    return HttpNeedMore{};
  }
  if (lines.empty()) return HttpNeedMore{};

  HttpHeadRead read;
  HttpRequestHead& head = read.head;
  // Measured from the front of the buffer, so the empty lines skipped at the start are included
  // and the body begins exactly here.
  read.consumed = at;

  // METHOD SP target SP HTTP/1.x
  const QByteArrayView requestLine = lines.front();
  // Splitting at the first and the last space leaves extra spaces in the target, where
  // isTargetText() refuses them: “GET /a b HTTP/1.1” has the target “/a b”. With a single space
  // both positions are equal, and the line is refused.
  const qsizetype firstSpace = requestLine.indexOf(' ');
  const qsizetype lastSpace = requestLine.lastIndexOf(' ');
  if (firstSpace <= 0 || lastSpace <= firstSpace)
    return refuse(400, "The request line isn’t method, target and version.");
  const QByteArrayView method = requestLine.first(firstSpace);
  const QByteArrayView target = requestLine.sliced(firstSpace + 1, lastSpace - firstSpace - 1);
  const QByteArrayView version = requestLine.sliced(lastSpace + 1);
  if (!isToken(method)) return refuse(400, "The request’s method isn’t a token.");
  if (target.isEmpty() || !isTargetText(target)) return refuse(400, "The request’s target isn’t a path.");
  // The size is tested before any character is indexed, so a short version can't be read past its
  // end.
  if (!version.startsWith("HTTP/") || version.size() != 8 || version[6] != '.' || version[5] < '0' ||
      version[5] > '9' || version[7] < '0' || version[7] > '9')
    return refuse(400, "The request line doesn’t end in an HTTP version.");
  // A well-formed version of another number gets 505, as “HTTP/2.0” or “HTTP/1.2”; “http/1.1”
  // already failed above with 400.
  if (version[5] != '1' || (version[7] != '0' && version[7] != '1'))
    return refuse(505, "This service speaks HTTP/1.1 and HTTP/1.0 only.");
  head.method = method.toByteArray();
  head.minorVersion = version[7] - '0';

  QByteArrayView path = target;
  if (!path.startsWith('/')) {
    // The absolute form a proxy may pass on: scheme://authority/path.
    const qsizetype scheme = path.indexOf("://");
    if (scheme <= 0) return refuse(400, "The request’s target isn’t a path.");
    const qsizetype slash = path.indexOf('/', scheme + 3);
    path = slash < 0 ? QByteArrayView("/") : path.sliced(slash);
  }
  if (const qsizetype hash = path.indexOf('#'); hash >= 0) return refuse(400, "The request’s target holds a fragment.");
  // The first “?” divides: “/a?b?c” has the path “/a” and the query “b?c”.
  if (const qsizetype question = path.indexOf('?'); question >= 0) {
    head.query = path.sliced(question + 1).toByteArray();
    path = path.first(question);
  }
  head.path = path.toByteArray();

  std::optional<std::int64_t> length;
  bool transferEncoding = false;
  bool host = false;
  std::optional<QByteArray> connection;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const QByteArrayView line = lines[i];
    // front() has a character to read: an empty line ended the loop above and was never stored.
    if (line.front() == ' ' || line.front() == '\t') return refuse(400, "A header field is folded over two lines.");
    const qsizetype colon = line.indexOf(':');
    if (colon <= 0) return refuse(400, "A header field has no name.");
    const QByteArrayView name = line.first(colon);
    // The name isn't trimmed, so a space before the colon, as in “Host : x”, is refused here.
    if (!isToken(name)) return refuse(400, "A header field’s name isn’t a token.");
    const QByteArrayView value = trimmed(line.sliced(colon + 1));
    if (!isFieldValue(value)) return refuse(400, "A header field’s value holds a control character.");
    HttpField field{name.toByteArray().toLower(), value.toByteArray()};
    if (field.name == "content-length") {
      // A list of equal lengths counts as that length.
      for (QByteArrayView part : field.value.split(',')) {
        // “5, 5” gives 5 and “5, 6” is refused; an empty element, as in “5,”, isn't a number. The
        // length found outlives the field, so repeated Content-Length fields must agree too.
        const std::optional<std::int64_t> parsed = decimal(trimmed(part));
        if (!parsed) return refuse(400, "Content-Length isn’t a number of bytes.");
        if (length && *length != *parsed) return refuse(400, "The request gives two different lengths.");
        length = parsed;
      }
    } else if (field.name == "transfer-encoding") {
      transferEncoding = true;
    } else if (field.name == "host") {
      host = true;
    } else if (field.name == "connection") {
      connection = field.value;
    } else if (field.name == "expect") {
      if (field.value.compare("100-continue", Qt::CaseInsensitive) != 0)
        return refuse(417, "Only “Expect: 100-continue” is understood.");
      head.expectsContinue = true;
    }
    head.fields.push_back(std::move(field));
  }
  // Asked after the loop because the two fields may come in either order, and before the 501 so
  // that a request with both gets 400.
  if (transferEncoding && length) return refuse(400, "The request gives both a length and a transfer coding.");
  if (transferEncoding) return refuse(501, "Send the body with a Content-Length; transfer codings aren’t accepted.");
  if (head.minorVersion == 1 && !host) return refuse(400, "An HTTP/1.1 request needs a Host field.");
  // A length of 0 is stored as none, so a contentLength that is set is above zero.
  head.contentLength = length && *length > 0 ? length : std::nullopt;
  // HTTP/1.1 stays open unless told “close”; HTTP/1.0 closes unless told “keep-alive”.
  head.keepAlive = head.minorVersion == 1 ? !(connection && hasToken(*connection, "close"))
                                          : (connection && hasToken(*connection, "keep-alive"));
  return read;
}

std::optional<std::vector<QByteArray>> pathSegments(const QByteArray& path) {
  if (!path.startsWith('/')) return std::nullopt;
  QList<QByteArray> parts = path.mid(1).split('/');
  // One final slash is forgiven: “/a/b/” gives a and b, and “/” gives no segments at all, while
  // “/a//b” fails below.
  if (!parts.isEmpty() && parts.back().isEmpty()) parts.removeLast();
  std::vector<QByteArray> segments;
  segments.reserve(static_cast<std::size_t>(parts.size()));
  for (const QByteArray& part : parts) {
    if (part.isEmpty()) return std::nullopt;
    // Decoded after the split, so an encoded slash stays inside its segment: “/a%2Fb” is the
    // single segment “a/b”. Callers must not take a segment to be free of slashes.
    segments.push_back(QByteArray::fromPercentEncoding(part));
  }
  return segments;
}

} // namespace velmora::service
