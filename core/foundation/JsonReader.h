#pragma once
// Strict keyed reading of JSON documents into records.
//
// Rules: a wrong JSON type is an error, never a default; a missing or null
// optional is absent; unknown keys are ignored; integers are exact 64-bit;
// doubles accept integers. Errors carry the coding path and a message.
//
// A record type T becomes readable by specialising JsonCoding<T> (see
// JsonCoding.h) with `static T read(const JsonValue&)`. Inside a decoder,
// failures are thrown as JsonDecodeFailure and caught at the boundary
// (decodeJson), which returns std::expected.

#include "core/foundation/JsonCodingFwd.h"
#include "core/foundation/JsonError.h"

#include <QByteArrayView>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>

namespace velmora {

// Thrown by decoders only; never crosses decodeJson.
struct JsonDecodeFailure {
  JsonError error;
};

enum class JsonType { Null, Bool, Integer, Number, String, Array, Object };

// One value of a parsed document, with the path that led to it. A JsonValue
// refers to its parent for the path, so it must not outlive the value it was
// reached from; decoders use them on the stack only.
class JsonValue {
public:
  JsonType type() const;
  bool isNull() const { return type() == JsonType::Null; }
  bool isObject() const { return type() == JsonType::Object; }
  bool isArray() const { return type() == JsonType::Array; }

  bool toBool() const;
  std::int64_t toInt64() const;
  int toInt() const;
  double toDouble() const;
  std::string_view toUtf8() const; // valid while the document lives
  QString toString() const;

  // Objects. `member` gives nothing for a missing key or null.
  std::optional<JsonValue> member(std::string_view key) const;
  JsonValue requiredMember(std::string_view key) const;
  template <class T>
  T required(std::string_view key) const;
  template <class T>
  std::optional<T> optional(std::string_view key) const;
  std::size_t memberCount() const;
  // f(std::string_view key, const JsonValue& value) for each member in document order.
  template <class F>
  void forEachMember(F&& f) const;

  // Arrays. f(const JsonValue& element) in order.
  std::size_t elementCount() const;
  template <class F>
  void forEachElement(F&& f) const;

  template <class T>
  T as() const {
    return JsonCoding<T>::read(*this);
  }

  // The case of an enumeration with a payload, {"case": {...}}: exactly one
  // key, whose value is an object. f(std::string_view name, const JsonValue& body);
  // the payload, if any, is body.required<P>("_0").
  template <class F>
  decltype(auto) readCase(F&& f) const;

  QString path() const;
  [[noreturn]] void fail(const QString& message) const;
  [[noreturn]] void failType(std::string_view expected) const;

private:
  friend class JsonDocument;
  friend class JsonRecord;
  struct Raw {
    alignas(void*) unsigned char bytes[2 * sizeof(void*)];
  };
  struct Iterator {
    alignas(void*) unsigned char bytes[4 * sizeof(void*)];
  };

  JsonValue(const Raw& raw, const JsonValue* parent, std::string_view key, std::ptrdiff_t index)
      : raw_(raw), parent_(parent), key_(key), index_(index) {}

  // Iteration support kept out of line so the parser header stays private.
  // The next calls give up to `capacity` members or elements at a time, 0 at
  // the end: one call per step, not per value.
  static constexpr std::size_t kIterationStep = 16;
  bool beginMembers(Iterator& it) const;
  std::size_t nextMembers(Iterator& it, std::string_view* keys, Raw* values, std::size_t capacity) const;
  bool beginElements(Iterator& it) const;
  std::size_t nextElements(Iterator& it, Raw* values, std::size_t capacity) const;
  JsonValue child(const Raw& raw, std::string_view key) const { return JsonValue(raw, this, key, -1); }
  JsonValue child(const Raw& raw, std::ptrdiff_t index) const { return JsonValue(raw, this, {}, index); }
  void requireType(JsonType wanted, std::string_view name) const;
  // Up to `capacity` (at most 32) members in document order, with bit i of
  // `nulls` set when member i is null; returns how many there are in all.
  std::size_t gatherMembers(std::string_view* keys, Raw* values, std::size_t capacity, std::uint32_t& nulls) const;
  [[noreturn]] void failMissing(std::string_view key) const; // on the object
  [[noreturn]] void failNull(std::string_view key) const;    // on the member's value

  Raw raw_;
  const JsonValue* parent_ = nullptr;
  std::string_view key_;
  std::ptrdiff_t index_ = -1;
};

// A parsed document. Owns the parser's buffers; values read from root() are
// valid while it lives.
class JsonDocument {
public:
  static std::expected<JsonDocument, JsonError> parse(QByteArrayView json);
  JsonDocument(JsonDocument&&) noexcept;
  JsonDocument& operator=(JsonDocument&&) noexcept;
  ~JsonDocument();

  JsonValue root() const;

private:
  struct State;
  explicit JsonDocument(State* state) : state_(state) {}
  State* state_;
};

// Decodes a whole document as T.
template <class T>
std::expected<T, JsonError> decodeJson(QByteArrayView json) {
  auto document = JsonDocument::parse(json);
  if (!document) return std::unexpected(document.error());
  try {
    return JsonCoding<T>::read(document->root());
  } catch (JsonDecodeFailure& failure) {
    return std::unexpected(std::move(failure.error));
  }
}

// Decodes one value as T, catching the failure at this boundary.
template <class T>
std::expected<T, JsonError> decodeJsonValue(const JsonValue& value) {
  try {
    return JsonCoding<T>::read(value);
  } catch (JsonDecodeFailure& failure) {
    return std::unexpected(std::move(failure.error));
  }
}

// ---- templates ----

template <class T>
T JsonValue::required(std::string_view key) const {
  return JsonCoding<T>::read(requiredMember(key));
}

template <class T>
std::optional<T> JsonValue::optional(std::string_view key) const {
  if (auto value = member(key)) return JsonCoding<T>::read(*value);
  return std::nullopt;
}

template <class F>
void JsonValue::forEachMember(F&& f) const {
  Iterator it;
  if (!beginMembers(it)) return;
  std::string_view keys[kIterationStep];
  Raw raws[kIterationStep];
  while (const std::size_t count = nextMembers(it, keys, raws, kIterationStep)) {
    for (std::size_t i = 0; i < count; ++i) {
      const JsonValue value = child(raws[i], keys[i]);
      f(keys[i], value);
    }
  }
}

template <class F>
void JsonValue::forEachElement(F&& f) const {
  Iterator it;
  if (!beginElements(it)) return;
  Raw raws[kIterationStep];
  std::ptrdiff_t index = 0;
  while (const std::size_t count = nextElements(it, raws, kIterationStep)) {
    for (std::size_t i = 0; i < count; ++i) {
      const JsonValue value = child(raws[i], index++);
      f(value);
    }
  }
}

template <class F>
decltype(auto) JsonValue::readCase(F&& f) const {
  if (memberCount() != 1) fail(QStringLiteral("Invalid number of keys found, expected one."));
  Iterator it;
  beginMembers(it);
  std::string_view key;
  Raw raw;
  nextMembers(it, &key, &raw, 1);
  const JsonValue body = child(raw, key);
  body.requireType(JsonType::Object, "an object");
  return f(key, body);
}

} // namespace velmora
