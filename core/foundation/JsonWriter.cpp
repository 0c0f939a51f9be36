#include "core/foundation/JsonWriter.h"

#include "core/foundation/JsonEscape.h"

#include <QtGlobal>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace velmora {

JsonWriter::JsonWriter() = default;

JsonWriter::JsonWriter(JsonSink& sink, std::size_t flushAt)
    : sink_(&sink), flushAt_(std::max<std::size_t>(flushAt, 1)) {}

void JsonWriter::beforeValue() {
  if (frames_.empty()) return;
  Frame& frame = frames_.back();
  if (frame.isObject) return;
  if (frame.count++ > 0) out_.put(',');
  frame.childStart = out_.size();
}

void JsonWriter::afterValue() {
  if (!frames_.empty() && frames_.back().isObject && !frames_.back().streamed) members_.back().end = out_.size();
  if (sink_ && out_.size() >= flushAt_) flush();
}

void JsonWriter::beginObject() {
  beforeValue();
  out_.put('{');
  frames_.push_back({true, 0, members_.size()});
}

void JsonWriter::beginOrderedObject() {
  beginObject();
  frames_.back().ordered = true;
}

void JsonWriter::endObject() {
  const Frame& frame = frames_.back();
  // A streamed object's members were checked in order as they came.
  if (!frame.streamed) {
    if (!frame.sorted) sortMembers(frame);
    members_.resize(frame.memberBegin);
  }
  frames_.pop_back();
  out_.put('}');
  afterValue();
}

void JsonWriter::beginArray() {
  beforeValue();
  out_.put('[');
  frames_.push_back({false, 0, members_.size()});
}

void JsonWriter::endArray() {
  frames_.pop_back();
  out_.put(']');
  afterValue();
}

template <class Text>
void JsonWriter::writeKey(Text text) {
  Frame& frame = frames_.back();
  if (frame.count++ > 0) out_.put(',');
  const std::size_t start = out_.size();
  frame.childStart = start;
  out_.put('"');
  const std::size_t keyStart = out_.size();
  writeEscaped(text);
  const std::size_t keyLength = out_.size() - keyStart;
  out_.append("\":", 2);
  const std::string_view written = out_.view(keyStart, keyLength);
  if (frame.streamed) {
    // Its earlier members are gone to the sink: this one can only follow them.
    const bool inOrder = !(written < std::string_view(frame.lastKey));
    frame.lastKey.assign(written);
    if (!inOrder) fail(QStringLiteral("A member came out of key order in a streamed object."));
    return;
  }
  if (frame.sorted && members_.size() > frame.memberBegin) {
    const Member& previous = members_.back();
    if (written < out_.view(previous.keyStart, previous.keyLength)) frame.sorted = false;
  }
  // The comma belongs to the separator, not the member, so members can be reordered.
  members_.push_back({keyStart, keyLength, start, out_.size()});
}

void JsonWriter::key(std::string_view utf8) {
  writeKey(utf8);
}

void JsonWriter::key(QStringView k) {
  writeKey(k);
}

void JsonWriter::sortMembers(const Frame& frame) {
  const auto first = members_.begin() + static_cast<std::ptrdiff_t>(frame.memberBegin);
  const auto last = members_.end();
  if (last - first < 2) return;
  auto keyOf = [this](const Member& m) { return out_.view(m.keyStart, m.keyLength); };
  auto less = [&](const Member& a, const Member& b) { return keyOf(a) < keyOf(b); };
  // The object's members are dropped right after this, so sort them in place.
  const std::size_t regionStart = first->start;
  if (last - first <= 24) {
    // Insertion sort: stable, no allocation, and objects are small.
    for (auto i = first + 1; i != last; ++i)
      for (auto j = i; j != first && less(*j, *(j - 1)); --j) std::iter_swap(j, j - 1);
  } else {
    std::stable_sort(first, last, less);
  }
  scratch_.clear();
  for (auto m = first; m != last; ++m) {
    if (!scratch_.empty()) scratch_.push_back(',');
    scratch_.append(out_.data() + m->start, m->end - m->start);
  }
  // The same members and commas, reordered: the region keeps its length.
  Q_ASSERT(scratch_.size() == out_.size() - regionStart);
  std::memcpy(out_.data() + regionStart, scratch_.data(), scratch_.size());
}

void JsonWriter::null() {
  beforeValue();
  out_.append("null", 4);
  afterValue();
}

void JsonWriter::value(bool b) {
  beforeValue();
  if (b)
    out_.append("true", 4);
  else
    out_.append("false", 5);
  afterValue();
}

void JsonWriter::value(std::int64_t i) {
  beforeValue();
  constexpr std::size_t kLongest = 20; // "-9223372036854775808"
  char* o = out_.reserve(kLongest);
  out_.commit(std::to_chars(o, o + kLongest, i).ptr);
  afterValue();
}

void JsonWriter::value(double d) {
  beforeValue();
  if (!std::isfinite(d)) {
    fail(QStringLiteral("Unable to encode %1 directly in JSON.").arg(d));
    out_.append("null", 4);
    afterValue();
    return;
  }
  constexpr std::size_t kLongest = 32; // shortest round-trip form is at most 24
  char* o = out_.reserve(kLongest);
  out_.commit(std::to_chars(o, o + kLongest, d).ptr);
  afterValue();
}

void JsonWriter::value(QStringView s) {
  beforeValue();
  out_.put('"');
  writeEscaped(s);
  out_.put('"');
  afterValue();
}

void JsonWriter::valueUtf8(std::string_view s) {
  beforeValue();
  out_.put('"');
  writeEscaped(s);
  out_.put('"');
  afterValue();
}

namespace {

// Long texts are escaped in pieces, so the room reserved for the worst case
// stays small.
constexpr std::size_t kPiece = 16 * 1024;

} // namespace

void JsonWriter::writeEscaped(std::string_view utf8) {
  while (!utf8.empty()) {
    const std::size_t n = std::min(utf8.size(), kPiece);
    char* o = out_.reserve(kJsonEscapedBytesPerUnit * n);
    out_.commit(escapeJsonText(utf8.substr(0, n), o));
    utf8.remove_prefix(n);
  }
}

void JsonWriter::writeEscaped(QStringView text) {
  while (!text.isEmpty()) {
    auto n = std::min(text.size(), static_cast<qsizetype>(kPiece));
    // A surrogate pair stays in one piece.
    if (n < text.size() && text[n - 1].isHighSurrogate()) ++n;
    char* o = out_.reserve(kJsonEscapedBytesPerUnit * static_cast<std::size_t>(n));
    out_.commit(escapeJsonText(text.first(n), o));
    text = text.sliced(n);
  }
}

QString JsonWriter::currentPath() const {
  QString path;
  for (std::size_t level = 0; level < frames_.size(); ++level) {
    const Frame& frame = frames_[level];
    if (frame.isObject && frame.streamed) {
      if (frame.count == 0) continue;
      if (!path.isEmpty()) path += u'.';
      path += QString::fromUtf8(frame.lastKey.data(), static_cast<qsizetype>(frame.lastKey.size()));
    } else if (frame.isObject) {
      // This level's current member is the last one it added before the next level began.
      const std::size_t end = level + 1 < frames_.size() ? frames_[level + 1].memberBegin : members_.size();
      if (end == frame.memberBegin) continue;
      const Member& m = members_[end - 1];
      if (!path.isEmpty()) path += u'.';
      path += QString::fromUtf8(out_.data() + m.keyStart, static_cast<qsizetype>(m.keyLength));
    } else if (frame.count > 0) {
      path += QStringLiteral("[%1]").arg(frame.count - 1);
    }
  }
  return path;
}

void JsonWriter::fail(const QString& message) {
  if (!error_) error_ = JsonError{currentPath(), message};
}

QByteArray JsonWriter::take() {
  return out_.take();
}

// ---- streaming ----

// Sends the front of the buffer that can no longer move. An open object may
// still reorder its members when it closes, so the front can go only up to
// the open member of a level whose enclosing containers are arrays or objects
// promised in key order (and so far in order); those levels are then
// streamed. The shallowest such level
// that leaves at most half the threshold behind is chosen, so the levels
// streamed are the document's large containers, not its small records.
void JsonWriter::flush() {
  largestBuffer_ = std::max(largestBuffer_, out_.size());
  if (frames_.empty()) return send(out_.size());
  std::size_t allowed = 0;
  auto streamable = [](const Frame& frame) {
    return frame.streamed || !frame.isObject || (frame.ordered && frame.sorted);
  };
  while (allowed < frames_.size() && streamable(frames_[allowed])) ++allowed;
  if (allowed == 0) return;
  const std::size_t top = frames_.size() - 1;
  // At this point the innermost container has no open member: all of it can go.
  auto frontOf = [&](std::size_t level) { return level == top ? out_.size() : frames_[level].childStart; };
  std::size_t level = allowed - 1;
  for (std::size_t candidate = 0; candidate < allowed; ++candidate)
    if (out_.size() - frontOf(candidate) <= flushAt_ / 2) {
      level = candidate;
      break;
    }
  const std::size_t front = frontOf(level);
  if (front == 0) return;

  const std::size_t cut = level < top ? frames_[level + 1].memberBegin : members_.size();
  for (std::size_t i = 0; i <= level; ++i) {
    Frame& frame = frames_[i];
    if (frame.streamed) continue;
    frame.streamed = true;
    if (!frame.isObject) continue;
    const std::size_t end = i < top ? frames_[i + 1].memberBegin : members_.size();
    if (end > frame.memberBegin) {
      const Member& current = members_[end - 1];
      frame.lastKey.assign(out_.view(current.keyStart, current.keyLength));
    }
  }
  // Streamed levels keep no members; the rest lie after the front.
  members_.erase(members_.begin(), members_.begin() + static_cast<std::ptrdiff_t>(cut));
  for (Member& member : members_) {
    member.keyStart -= front;
    member.start -= front;
    member.end -= front;
  }
  for (std::size_t i = 0; i < frames_.size(); ++i) {
    Frame& frame = frames_[i];
    if (i <= level) {
      frame.childStart = 0; // the buffer now begins inside its open member
    } else {
      frame.memberBegin -= cut;
      frame.childStart -= front;
    }
  }
  send(front);
}

void JsonWriter::send(std::size_t count) {
  if (count == 0) return;
  if (!sinkRefused_ && !sink_->write(out_.view(0, count))) sinkRefused_ = true;
  out_.dropFront(count);
}

bool JsonWriter::finish() {
  Q_ASSERT(sink_ && frames_.empty());
  largestBuffer_ = std::max(largestBuffer_, out_.size());
  send(out_.size());
  return !sinkRefused_;
}

} // namespace velmora
