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

#include "core/foundation/JsonCodingFwd.h"
#include "core/foundation/JsonError.h"
#include "core/foundation/JsonOutput.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

class JsonWriter {
public:
  JsonWriter();

  void beginObject();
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
  template <class T> void field(std::string_view name, const T& v) {
    key(name);
    JsonCoding<T>::write(*this, v);
  }
  // A member written only when present.
  template <class T> void optionalField(std::string_view name, const std::optional<T>& v) {
    if (v) field(name, *v);
  }
  template <class T> void write(const T& v) { JsonCoding<T>::write(*this, v); }

  // {"name": {...}}: an enumeration case; `body` writes the members of the
  // inner object, such as field("_0", payload).
  template <class F> void writeCase(std::string_view name, F&& body) {
    beginObject();
    key(name);
    beginObject();
    body();
    endObject();
    endObject();
  }
  template <class T> void writeCasePayload(std::string_view name, const T& payload) {
    writeCase(name, [&] { field("_0", payload); });
  }

  // Records the first error (with the current path); later output is ignored
  // by encodeJson.
  void fail(const QString& message);
  bool failed() const { return error_.has_value(); }
  const std::optional<JsonError>& error() const { return error_; }

  // The finished document (all containers must be closed).
  QByteArray take();

private:
  struct Member {
    std::size_t keyStart, keyLength; // the key's bytes, unescaped text inside quotes
    std::size_t start, end;          // the whole "key":value text
  };
  struct Frame {
    bool isObject;
    std::size_t count = 0;
    std::size_t memberBegin = 0; // index into members_ of this object's first member
  };

  void beforeValue();
  void afterValue();
  template <class Text> void writeKey(Text text);
  void writeEscaped(std::string_view utf8);
  void writeEscaped(QStringView text);
  void sortMembers(const Frame& frame);
  QString currentPath() const;

  JsonOutput out_;
  std::vector<Frame> frames_;
  std::vector<Member> members_;
  std::string scratch_;
  std::optional<JsonError> error_;
};

template <class T>
std::expected<QByteArray, JsonError> encodeJson(const T& value) {
  JsonWriter writer;
  JsonCoding<T>::write(writer, value);
  if (writer.failed()) return std::unexpected(*writer.error());
  return writer.take();
}

} // namespace velmora
