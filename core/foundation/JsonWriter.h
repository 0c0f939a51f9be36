#pragma once
// A streaming JSON writer: compact output, keys of every object sorted by
// code point (UTF-8 byte order) whatever order they were written in, shortest
// round-trip numbers. A non-finite number is an error, never null: the writer
// remembers the first error and encodeJson reports it.
//
// Members written already in key order cost only a check; records write
// their fields in key order for that reason.
//
// A record type T becomes writable by specialising JsonCoding<T> with
// `static void write(JsonWriter&, const T&)`.
//
// A writer given a JsonSink streams: once its buffer holds `flushAt` bytes it
// hands the finished front of the document to the sink and keeps only what
// may still move. Arrays stream, and so do objects begun with
// beginOrderedObject(), whose writer promises its members in key order (a
// member out of order there is then an error: it could no longer be moved
// into place); any other object stays whole until it closes and is sorted.

#include "core/foundation/JsonCodingFwd.h"
#include "core/foundation/JsonError.h"
#include "core/foundation/JsonOutput.h"
#include "core/foundation/SharedOptional.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// Where a streaming writer sends finished bytes, in order.
class JsonSink {
public:
  virtual ~JsonSink() = default;
  // False stops the writing: later bytes are dropped, not sent.
  virtual bool write(std::string_view bytes) = 0;
};

class JsonWriter {
public:
  static constexpr std::size_t kDefaultFlushAt = 1024 * 1024;

  JsonWriter();
  explicit JsonWriter(JsonSink& sink, std::size_t flushAt = kDefaultFlushAt);

  void beginObject();
  // An object whose members come in key order (as the writer compares them:
  // escaped UTF-8 bytes), so a streaming writer may send them as they come.
  void beginOrderedObject();
  void endObject();
  void beginArray();
  void endArray();

  // The key of the next member; keys may come in any order.
  void key(std::string_view utf8);
  void key(QStringView key);

  void null();
  void value(bool b);
  void value(int i) { value(static_cast<std::int64_t>(i)); }
  void value(std::int64_t i);
  void value(double d);
  void value(QStringView s);
  void value(const QString& s) { value(QStringView(s)); }
  void valueUtf8(std::string_view s);

  // A member written through JsonCoding<T>.
  template <class T>
  void field(std::string_view name, const T& v) {
    key(name);
    JsonCoding<T>::write(*this, v);
  }
  // A member written only when present.
  template <class T>
  void optionalField(std::string_view name, const std::optional<T>& v) {
    if (v) field(name, *v);
  }
  template <class T>
  void optionalField(std::string_view name, const SharedOptional<T>& v) {
    if (v) field(name, *v);
  }
  template <class T>
  void write(const T& v) {
    JsonCoding<T>::write(*this, v);
  }

  // {"name": {...}}: an enumeration case; `body` writes the members of the
  // inner object, such as field("_0", payload).
  template <class F>
  void writeCase(std::string_view name, F&& body) {
    beginObject();
    key(name);
    beginObject();
    body();
    endObject();
    endObject();
  }
  template <class T>
  void writeCasePayload(std::string_view name, const T& payload) {
    writeCase(name, [&] { field("_0", payload); });
  }

  // Records the first error (with the current path); later output is ignored
  // by encodeJson.
  void fail(const QString& message);
  bool failed() const { return error_.has_value(); }
  const std::optional<JsonError>& error() const { return error_; }

  // The finished document (all containers must be closed).
  QByteArray take();
  // A streaming writer's end: sends what is left to the sink; false when the
  // sink refused bytes at any point.
  bool finish();
  // The most bytes held at once so far (what a streamed document costs).
  std::size_t largestBuffer() const { return largestBuffer_; }

private:
  struct Member {
    std::size_t keyStart, keyLength; // the key's bytes, unescaped text inside quotes
    std::size_t start, end;          // the whole "key":value text
  };
  struct Frame {
    bool isObject;
    std::size_t count = 0;
    std::size_t memberBegin = 0; // index into members_ of this object's first member
    std::size_t childStart = 0;  // where the current member or element begins
    bool sorted = true;          // the members so far are in key order
    bool ordered = false;        // promised in key order: may be streamed
    bool streamed = false;       // part of it went to the sink; members_ holds none of it
    std::string lastKey;         // a streamed object's current key, for order and paths
  };

  void beforeValue();
  void afterValue();
  template <class Text>
  void writeKey(Text text);
  void writeEscaped(std::string_view utf8);
  void writeEscaped(QStringView text);
  void sortMembers(const Frame& frame);
  void flush();
  void send(std::size_t count);
  QString currentPath() const;

  JsonOutput out_;
  std::vector<Frame> frames_;
  std::vector<Member> members_;
  std::string scratch_;
  std::optional<JsonError> error_;
  JsonSink* sink_ = nullptr;
  std::size_t flushAt_ = 0;
  std::size_t largestBuffer_ = 0;
  bool sinkRefused_ = false;
};

template <class T>
std::expected<QByteArray, JsonError> encodeJson(const T& value) {
  JsonWriter writer;
  JsonCoding<T>::write(writer, value);
  if (writer.failed()) return std::unexpected(*writer.error());
  return writer.take();
}

// `value` written to `sink` as it is encoded, holding about `flushAt` bytes
// at a time. A sink that refused bytes keeps its own reason; the writer only
// stops sending.
template <class T>
std::expected<void, JsonError> streamJson(const T& value, JsonSink& sink,
                                          std::size_t flushAt = JsonWriter::kDefaultFlushAt) {
  JsonWriter writer(sink, flushAt);
  JsonCoding<T>::write(writer, value);
  if (writer.failed()) return std::unexpected(*writer.error());
  writer.finish();
  return {};
}

} // namespace velmora
