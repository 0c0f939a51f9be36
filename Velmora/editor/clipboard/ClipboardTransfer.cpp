/*
 * Writes and reads the messages by which a clipboard reader process reports to its parent. The
 * writers each give one part, and read() takes everything that has arrived so far and parses it
 * again from the first byte, so nothing is kept between calls. Input that stops short gives back
 * what is known up to there; input that departs from the expected order sets broken.
 */
#include "Velmora/editor/clipboard/ClipboardTransfer.h"

namespace velmora::ClipboardTransfer {

namespace {

// The next line from `at`, without its end; none when it hasn't arrived
// whole.
std::optional<QByteArray> lineAt(const QByteArray& arrived, qsizetype& at) {
  const qsizetype end = arrived.indexOf('\n', at);
  if (end < 0) return std::nullopt;
  QByteArray line = arrived.mid(at, end - at);
  at = end + 1;
  return line;
}

} // namespace

QByteArray asking() {
  return QByteArrayLiteral("asking\n");
}

QByteArray formats(const QStringList& formats) {
  QByteArray said = "formats " + QByteArray::number(formats.size()) + '\n';
  for (const QString& format : formats) said += format.toUtf8() + '\n';
  return said;
}

QByteArray data(const QString& format, const QByteArray& bytes) {
  return "data " + format.toUtf8() + ' ' + QByteArray::number(bytes.size()) + '\n' + bytes;
}

QByteArray end() {
  return QByteArrayLiteral("end\n");
}

Read read(const QByteArray& arrived) {
  Read read;
  qsizetype at = 0;
  const auto broken = [&] {
    read.broken = true;
    return read;
  };
  std::optional<QByteArray> line = lineAt(arrived, at);
  if (!line) return read;
  if (*line != "asking") return broken();
  read.asking = true;
  line = lineAt(arrived, at);
  if (!line) return read;
  if (!line->startsWith("formats ")) return broken();
  bool number = false;
  const qsizetype count = line->mid(8).toLongLong(&number);
  if (!number || count < 0) return broken();
  QStringList formats;
  for (qsizetype i = 0; i < count; ++i) {
    line = lineAt(arrived, at);
    if (!line) return read;
    formats << QString::fromUtf8(*line);
  }
  // Set only once the whole list is in. A count of 0 is an answer too, with no formats.
  read.answered = true;
  read.contents.formats = formats;
  while ((line = lineAt(arrived, at))) {
    if (*line == "end") {
      // Bytes after the end line make the transfer broken.
      read.ended = at == arrived.size();
      return read.ended ? read : broken();
    }
    // The last space splits name from size, so "data a b 3" is the format "a b" with 3 bytes. The
    // name starts at 5, so a space at 4 or 5 means there is none.
    const qsizetype space = line->lastIndexOf(' ');
    if (!line->startsWith("data ") || space <= 5) return broken();
    const qsizetype size = line->mid(space + 1).toLongLong(&number);
    if (!number || size < 0) return broken();
    // The bytes are still on their way: the formats read before stay in contents, and this one is
    // left out.
    if (arrived.size() - at < size) return read;
    read.contents.data.emplace_back(QString::fromUtf8(line->mid(5, space - 5)), arrived.mid(at, size));
    at += size;
  }
  return read;
}

} // namespace velmora::ClipboardTransfer
