#include "core/foundation/JsonWriter.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace velmora {

JsonWriter::JsonWriter() {
  out_.reserve(4096);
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

template <class Text>
void JsonWriter::writeKey(Text text) {
  Frame& frame = frames_.back();
  if (frame.count++ > 0) out_.push_back(',');
  const std::size_t start = out_.size();
  out_.push_back('"');
  const std::size_t keyStart = out_.size();
  writeEscaped(text);
  const std::size_t keyLength = out_.size() - keyStart;
  out_.append("\":");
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
  auto keyOf = [this](const Member& m) { return std::string_view(out_).substr(m.keyStart, m.keyLength); };
  auto less = [&](const Member& a, const Member& b) { return keyOf(a) < keyOf(b); };
  if (std::is_sorted(first, last, less)) return;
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
    scratch_.append(out_, m->start, m->end - m->start);
  }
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
  writeEscaped(s);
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

namespace {

constexpr char kHex[] = "0123456789abcdef";

// The escape of an ASCII character that JSON does not allow raw, or nullptr.
inline void appendEscape(std::string& out, unsigned char c) {
  switch (c) {
  case '"': out.append("\\\""); break;
  case '\\': out.append("\\\\"); break;
  case '\n': out.append("\\n"); break;
  case '\r': out.append("\\r"); break;
  case '\t': out.append("\\t"); break;
  case '\b': out.append("\\b"); break;
  case '\f': out.append("\\f"); break;
  default:
    out.append("\\u00");
    out.push_back(kHex[c >> 4]);
    out.push_back(kHex[c & 0xF]);
  }
}

inline bool needsEscape(unsigned c) { return c < 0x20 || c == '"' || c == '\\'; }

} // namespace

void JsonWriter::writeEscaped(std::string_view utf8) {
  std::size_t runStart = 0;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    if (!needsEscape(c)) continue;
    out_.append(utf8.data() + runStart, i - runStart);
    runStart = i + 1;
    appendEscape(out_, c);
  }
  out_.append(utf8.data() + runStart, utf8.size() - runStart);
}

void JsonWriter::writeEscaped(QStringView text) {
  // UTF-16 straight to escaped UTF-8 in the output buffer. Worst case is six
  // bytes per unit (a \u00XX escape); the buffer is trimmed to what was written.
  const char16_t* p = text.utf16();
  const char16_t* const end = p + text.size();
  const std::size_t before = out_.size();
  out_.resize_and_overwrite(before + 6 * static_cast<std::size_t>(text.size()), [&](char* buffer, std::size_t) {
    char* o = buffer + before;
    while (p < end) {
      char32_t c = *p++;
      if (c < 0x80) {
        if (!needsEscape(c)) {
          *o++ = static_cast<char>(c);
          continue;
        }
        std::string escape;
        appendEscape(escape, static_cast<unsigned char>(c));
        o = std::copy(escape.begin(), escape.end(), o);
        continue;
      }
      if (c >= 0xD800 && c < 0xDC00 && p < end && *p >= 0xDC00 && *p < 0xE000) {
        c = 0x10000 + ((c - 0xD800) << 10) + (*p++ - 0xDC00);
      } else if (c >= 0xD800 && c < 0xE000) {
        c = 0xFFFD; // a lone surrogate has no UTF-8 form
      }
      if (c < 0x800) {
        *o++ = static_cast<char>(0xC0 | (c >> 6));
      } else if (c < 0x10000) {
        *o++ = static_cast<char>(0xE0 | (c >> 12));
        *o++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      } else {
        *o++ = static_cast<char>(0xF0 | (c >> 18));
        *o++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        *o++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      }
      *o++ = static_cast<char>(0x80 | (c & 0x3F));
    }
    return static_cast<std::size_t>(o - buffer);
  });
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
