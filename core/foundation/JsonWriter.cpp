#include "core/foundation/JsonWriter.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace velmora {

JsonWriter::JsonWriter() {
  out_.reserve(256);
}

void JsonWriter::beforeValue() {
  if (frames_.empty()) return;
  Frame& frame = frames_.back();
  if (!frame.isObject && frame.count++ > 0) out_.push_back(',');
}

void JsonWriter::afterValue() {
  if (frames_.empty() || !frames_.back().isObject) return;
  members_.back().end = out_.size();
}

void JsonWriter::beginObject() {
  beforeValue();
  out_.push_back('{');
  frames_.push_back({true, 0, members_.size()});
}

void JsonWriter::endObject() {
  Frame frame = frames_.back();
  sortMembers(frame);
  members_.resize(frame.memberBegin);
  frames_.pop_back();
  out_.push_back('}');
  afterValue();
}

void JsonWriter::beginArray() {
  beforeValue();
  out_.push_back('[');
  frames_.push_back({false, 0, members_.size()});
}

void JsonWriter::endArray() {
  frames_.pop_back();
  out_.push_back(']');
  afterValue();
}

void JsonWriter::key(std::string_view utf8) {
  Frame& frame = frames_.back();
  if (frame.count++ > 0) out_.push_back(',');
  const std::size_t start = out_.size();
  out_.push_back('"');
  const std::size_t keyStart = out_.size();
  writeEscaped(utf8);
  const std::size_t keyLength = out_.size() - keyStart;
  out_.append("\":");
  // The comma belongs to the separator, not the member, so members can be reordered.
  members_.push_back({keyStart, keyLength, start, out_.size()});
}

void JsonWriter::key(QStringView k) {
  const QByteArray utf8 = k.toUtf8();
  key(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

void JsonWriter::sortMembers(const Frame& frame) {
  const auto first = members_.begin() + static_cast<std::ptrdiff_t>(frame.memberBegin);
  const auto last = members_.end();
  if (last - first < 2) return;
  auto keyOf = [this](const Member& m) { return std::string_view(out_).substr(m.keyStart, m.keyLength); };
  auto less = [&](const Member& a, const Member& b) { return keyOf(a) < keyOf(b); };
  if (std::is_sorted(first, last, less)) return;
  std::vector<Member> sorted(first, last);
  std::stable_sort(sorted.begin(), sorted.end(), less);
  scratch_.clear();
  for (const Member& m : sorted) {
    if (!scratch_.empty()) scratch_.push_back(',');
    scratch_.append(out_, m.start, m.end - m.start);
  }
  const std::size_t regionStart = first->start;
  out_.replace(regionStart, out_.size() - regionStart, scratch_);
}

void JsonWriter::null() {
  beforeValue();
  out_.append("null");
  afterValue();
}

void JsonWriter::value(bool b) {
  beforeValue();
  out_.append(b ? "true" : "false");
  afterValue();
}

void JsonWriter::value(std::int64_t i) {
  beforeValue();
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, i);
  out_.append(buffer, result.ptr);
  afterValue();
}

void JsonWriter::value(double d) {
  beforeValue();
  if (!std::isfinite(d)) {
    fail(QStringLiteral("Unable to encode %1 directly in JSON.").arg(d));
    out_.append("null");
    afterValue();
    return;
  }
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, d);
  out_.append(buffer, result.ptr);
  afterValue();
}

void JsonWriter::value(QStringView s) {
  beforeValue();
  out_.push_back('"');
  // Fast path for ASCII without characters that need escaping.
  bool plain = true;
  for (QChar c : s) {
    const char16_t u = c.unicode();
    if (u >= 0x80 || u < 0x20 || u == '"' || u == '\\') {
      plain = false;
      break;
    }
  }
  if (plain) {
    const std::size_t at = out_.size();
    out_.resize(at + static_cast<std::size_t>(s.size()));
    for (qsizetype i = 0; i < s.size(); ++i) out_[at + static_cast<std::size_t>(i)] = static_cast<char>(s[i].unicode());
  } else {
    const QByteArray utf8 = s.toUtf8();
    writeEscaped(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
  }
  out_.push_back('"');
  afterValue();
}

void JsonWriter::valueUtf8(std::string_view s) {
  beforeValue();
  out_.push_back('"');
  writeEscaped(s);
  out_.push_back('"');
  afterValue();
}

void JsonWriter::writeEscaped(std::string_view utf8) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::size_t runStart = 0;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out_.append(utf8.data() + runStart, i - runStart);
    runStart = i + 1;
    switch (c) {
    case '"': out_.append("\\\""); break;
    case '\\': out_.append("\\\\"); break;
    case '\n': out_.append("\\n"); break;
    case '\r': out_.append("\\r"); break;
    case '\t': out_.append("\\t"); break;
    case '\b': out_.append("\\b"); break;
    case '\f': out_.append("\\f"); break;
    default:
      out_.append("\\u00");
      out_.push_back(kHex[c >> 4]);
      out_.push_back(kHex[c & 0xF]);
    }
  }
  out_.append(utf8.data() + runStart, utf8.size() - runStart);
}

QString JsonWriter::currentPath() const {
  QString path;
  for (std::size_t level = 0; level < frames_.size(); ++level) {
    const Frame& frame = frames_[level];
    if (frame.isObject) {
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
  QByteArray result(out_.data(), static_cast<qsizetype>(out_.size()));
  out_.clear();
  return result;
}

} // namespace velmora
