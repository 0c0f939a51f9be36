#include "Velmora/blocks/PdfPageTree.h"

#include <QFile>

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace velmora::PdfPageTree {

namespace {

using Graph = std::map<long long, std::set<long long>>;

// What an object stream may inflate to, at most, and so the largest stream read.
constexpr qsizetype kMaxInflated = 64LL * 1024 * 1024;
constexpr qsizetype kMostDeflated = kMaxInflated / 1032;

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

bool isSpace(char c) {
  return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
}

// The number ending just before `end` (spaces before it skipped), and where it starts.
std::optional<std::pair<long long, qsizetype>> numberBefore(QByteArrayView text, qsizetype end) {
  while (end > 0 && isSpace(text[end - 1])) --end;
  qsizetype start = end;
  while (start > 0 && isDigit(text[start - 1]) && end - start < 18) --start;
  if (start == end) return std::nullopt;
  return std::pair{text.sliced(start, end - start).toLongLong(), start};
}

// The object numbers referred to ("N G R") in a /Kids array starting at `at` ("[").
std::set<long long> references(QByteArrayView text, qsizetype at) {
  std::set<long long> found;
  const qsizetype close = text.indexOf(']', at);
  const QByteArrayView array = text.sliced(at, (close < 0 ? text.size() : close) - at);
  for (qsizetype r = array.indexOf('R'); r >= 0; r = array.indexOf('R', r + 1)) {
    const auto generation = numberBefore(array, r);
    if (!generation) continue;
    const auto number = numberBefore(array, generation->second);
    if (number && number->second < generation->second) found.insert(number->first);
  }
  return found;
}

// Every /Kids array of one object's text, as edges from `object`.
void addKids(Graph& graph, long long object, QByteArrayView text) {
  for (qsizetype at = text.indexOf("/Kids"); at >= 0; at = text.indexOf("/Kids", at + 5)) {
    qsizetype open = at + 5;
    while (open < text.size() && isSpace(text[open])) ++open;
    if (open >= text.size() || text[open] != '[') continue;
    const std::set<long long> kids = references(text, open);
    graph[object].insert(kids.begin(), kids.end());
  }
}

// An object stream's objects, inflated by Qt's zlib. Deflate makes at most
// 1,032 bytes of a byte, so a stream of up to kMostDeflated bytes can't
// inflate past what a preview may hold; a larger one is left unread (its
// objects take no part in the walk).
QByteArray inflated(QByteArrayView compressed) {
  if (compressed.isEmpty() || compressed.size() > kMostDeflated) return {};
  // qUncompress takes the inflated size first, as a hint it grows from.
  const quint32 hint = quint32(std::min<qsizetype>(compressed.size() * 4, kMaxInflated));
  QByteArray framed;
  framed.reserve(compressed.size() + 4);
  for (int shift : {24, 16, 8, 0}) framed.append(char((hint >> shift) & 0xff));
  framed.append(compressed);
  return qUncompress(framed);
}

// An integer after `key` in a dictionary's text.
std::optional<long long> integerAfter(QByteArrayView text, QByteArrayView key) {
  const qsizetype at = text.indexOf(key);
  if (at < 0) return std::nullopt;
  qsizetype start = at + key.size();
  while (start < text.size() && isSpace(text[start])) ++start;
  qsizetype end = start;
  while (end < text.size() && isDigit(text[end]) && end - start < 18) ++end;
  if (end == start) return std::nullopt;
  return text.sliced(start, end - start).toLongLong();
}

// The objects of a compressed object stream: its dictionary and data.
void addObjectStream(Graph& graph, QByteArrayView dictionary, QByteArrayView data) {
  if (!dictionary.contains("/ObjStm") || !dictionary.contains("/FlateDecode")) return;
  const auto count = integerAfter(dictionary, "/N");
  const auto first = integerAfter(dictionary, "/First");
  if (!count || !first) return;
  const QByteArray objects = inflated(data);
  if (*first > objects.size()) return;
  // "number offset" pairs, then the objects from `first` on.
  std::vector<std::pair<long long, long long>> entries;
  const QList<QByteArray> header = objects.first(qsizetype(*first)).simplified().split(' ');
  for (qsizetype i = 0; i + 1 < header.size() && qsizetype(entries.size()) < *count; i += 2)
    entries.push_back({header[i].toLongLong(), header[i + 1].toLongLong()});
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const long long start = *first + entries[i].second;
    const long long end = i + 1 < entries.size() ? *first + entries[i + 1].second : objects.size();
    if (start < *first || start > end || end > objects.size()) continue;
    addKids(graph, entries[i].first, QByteArrayView(objects).sliced(qsizetype(start), qsizetype(end - start)));
  }
}

// Where the object header ("N G obj") whose keyword is at `at` starts, and
// its number; none when `at` holds no such header.
std::optional<std::pair<long long, qsizetype>> objectHeader(QByteArrayView pdf, qsizetype at) {
  if (at > 0 && !isSpace(pdf[at - 1])) return std::nullopt;
  const auto generation = numberBefore(pdf, at);
  if (!generation) return std::nullopt;
  const auto number = numberBefore(pdf, generation->second);
  if (!number) return std::nullopt;
  return number;
}

// Where the next object header after `from` starts; the end when none.
qsizetype nextObject(QByteArrayView pdf, qsizetype from) {
  for (qsizetype at = pdf.indexOf("obj", from); at >= 0; at = pdf.indexOf("obj", at + 3))
    if (const auto header = objectHeader(pdf, at); header && header->second >= from) return header->second;
  return pdf.size();
}

Graph kidsOf(QByteArrayView pdf) {
  Graph graph;
  // Each "N G obj" up to its "endobj" or the next object's header, whichever
  // comes first, so a damaged "endobj" never hides the object after it. A
  // stream's data runs to its "endstream" and is read only when it holds
  // objects; headers inside it are looked at too, so a stream never hides
  // what follows it.
  for (qsizetype at = pdf.indexOf("obj"); at >= 0; at = pdf.indexOf("obj", at + 3)) {
    const auto number = objectHeader(pdf, at);
    if (!number) continue;
    const qsizetype body = at + 3;
    const qsizetype following = nextObject(pdf, body);
    const qsizetype endobj = pdf.sliced(body, following - body).indexOf("endobj");
    const qsizetype end = endobj < 0 ? following : body + endobj;
    QByteArrayView text = pdf.sliced(body, end - body);
    const qsizetype stream = text.indexOf("stream");
    if (stream >= 0) {
      const QByteArrayView dictionary = text.first(stream);
      qsizetype data = body + stream + 6;
      if (data < pdf.size() && pdf[data] == '\r') ++data;
      if (data < pdf.size() && pdf[data] == '\n') ++data;
      // Its end looked for only as far as may be read; without an
      // "endstream" there, the data runs to the object's end.
      const QByteArrayView readable = pdf.sliced(data, std::min(pdf.size() - data, kMostDeflated + 1));
      qsizetype dataEnd = readable.indexOf("endstream");
      if (dataEnd < 0) dataEnd = std::max<qsizetype>(0, end - data);
      addObjectStream(graph, dictionary, pdf.sliced(data, std::min(dataEnd, pdf.size() - data)));
      text = dictionary;
    }
    addKids(graph, number->first, text);
    at = std::max(at, end - 3);
  }
  return graph;
}

} // namespace

bool walkable(QByteArrayView pdf) {
  const Graph graph = kidsOf(pdf);
  // Depth-first from every node, with the nodes on the current path marked.
  enum class Mark { none, onPath, done };
  std::map<long long, Mark> marks;
  struct Frame {
    long long node;
    std::set<long long>::const_iterator next;
    std::set<long long>::const_iterator end;
  };
  const std::set<long long> none;
  for (const auto& [top, kids] : graph) {
    if (marks[top] != Mark::none) continue;
    std::vector<Frame> path{{top, kids.begin(), kids.end()}};
    marks[top] = Mark::onPath;
    while (!path.empty()) {
      Frame& frame = path.back();
      if (frame.next == frame.end) {
        marks[frame.node] = Mark::done;
        path.pop_back();
        continue;
      }
      const long long kid = *frame.next++;
      Mark& mark = marks[kid];
      if (mark == Mark::onPath) return false;
      if (mark == Mark::done) continue;
      if (path.size() >= std::size_t(kMaxDepth)) return false;
      mark = Mark::onPath;
      const auto found = graph.find(kid);
      const std::set<long long>& next = found == graph.end() ? none : found->second;
      path.push_back({kid, next.begin(), next.end()});
    }
  }
  return true;
}

bool walkableFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  if (file.size() == 0) return true;
  if (const uchar* mapped = file.map(0, file.size()))
    return walkable(QByteArrayView(reinterpret_cast<const char*>(mapped), file.size()));
  return walkable(file.readAll());
}

} // namespace velmora::PdfPageTree
