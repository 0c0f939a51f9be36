/*
 * Parses JSON with simdjson and reads typed values out of the resulting tree. JsonDocument::parse
 * borrows a parser from the thread's pool and reports bad JSON as a returned error; reading a
 * value of the wrong kind throws JsonDecodeFailure instead. A JsonValue carries the raw bytes of a
 * simdjson element plus a link to its parent, from which a failure builds its path. The elements
 * point into the parser's buffers, so values and the text views taken from them must not outlive
 * their document.
 */
#include "core/foundation/JsonReader.h"

#include <simdjson.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <vector>

namespace velmora {

namespace dom = simdjson::dom;

namespace {

// These types are kept as plain bytes and copied with memcpy, which the language allows only for
// trivially copyable types.
static_assert(std::is_trivially_copyable_v<dom::element>);
static_assert(std::is_trivially_copyable_v<dom::object::iterator>);
static_assert(std::is_trivially_copyable_v<dom::array::iterator>);

template <class T, class Storage>
T load(const Storage& storage) {
  static_assert(sizeof(T) <= sizeof(storage.bytes));
  T value;
  std::memcpy(static_cast<void*>(&value), storage.bytes, sizeof(T));
  return value;
}

template <class T, class Storage>
void store(Storage& storage, const T& value) {
  static_assert(sizeof(T) <= sizeof(storage.bytes));
  std::memcpy(storage.bytes, static_cast<const void*>(&value), sizeof(T));
}

// Position and end travel together, so a later batch can go on without looking at the object
// again.
struct MemberCursor {
  dom::object::iterator current, end;
};
struct ElementCursor {
  dom::array::iterator current, end;
};

const char* typeName(JsonType type) {
  switch (type) {
  case JsonType::Null: return "null";
  case JsonType::Bool: return "a boolean";
  case JsonType::Integer: return "a number";
  case JsonType::Number: return "a number";
  case JsonType::String: return "a string";
  case JsonType::Array: return "an array";
  case JsonType::Object: return "an object";
  }
  return "a value";
}

} // namespace

// ---- document ----

namespace {

// Parsers keep large internal buffers; documents are often parsed one after
// another on the same thread (rows of a library), so each thread keeps a few
// idle parsers to hand out instead of allocating a new one per document.
class ParserPool {
public:
  // Hands out the parser given back last, or a new one when none is idle.
  std::unique_ptr<dom::parser> take() {
    if (idle_.empty()) return std::make_unique<dom::parser>();
    auto parser = std::move(idle_.back());
    idle_.pop_back();
    return parser;
  }
  void give(std::unique_ptr<dom::parser> parser) {
    // Don't hold on to the buffers of one huge document, or to many parsers.
    constexpr std::size_t kKeep = 4;
    // 64 MiB of document capacity. A parser not kept is destroyed when give() returns.
    constexpr std::size_t kLargest = 64u << 20;
    if (idle_.size() < kKeep && parser->capacity() <= kLargest) idle_.push_back(std::move(parser));
  }

private:
  std::vector<std::unique_ptr<dom::parser>> idle_;
};

ParserPool& parserPool() {
  // One pool per thread, so no lock is needed. A document destroyed on another thread leaves its
  // parser in that thread's pool.
  thread_local ParserPool pool;
  return pool;
}

} // namespace

// Owns the parser for as long as the tree is in use: root refers to the parser's memory, which the
// next parse overwrites, so the parser goes back only when the state dies.
struct JsonDocument::State {
  std::unique_ptr<dom::parser> parser = parserPool().take();
  dom::element root;
  ~State() { parserPool().give(std::move(parser)); }
};

std::expected<JsonDocument, JsonError> JsonDocument::parse(QByteArrayView json) {
  auto* state = new State;
  // A null QByteArray's view has no bytes at all: the parser copies from
  // where the bytes would be, which must be an address even for none.
  const char* bytes = json.isEmpty() ? "" : json.data();
  // The last argument lets the parser copy the input into a padded buffer of its own, so the
  // caller's bytes need to live only for this call.
  auto result = state->parser->parse(bytes, static_cast<std::size_t>(json.size()), true);
  if (result.error()) {
    JsonError error{QString(), QStringLiteral("The given data was not valid JSON: %1")
                                   .arg(QString::fromUtf8(simdjson::error_message(result.error())))};
    delete state;
    return std::unexpected(std::move(error));
  }
  state->root = result.value_unsafe();
  return JsonDocument(state);
}

// The moved-from document is left without a state: destroying or assigning to it is fine, but
// root() would dereference null.
JsonDocument::JsonDocument(JsonDocument&& other) noexcept : state_(other.state_) {
  other.state_ = nullptr;
}

JsonDocument& JsonDocument::operator=(JsonDocument&& other) noexcept {
  // Without this check a self-move would delete the state it is about to keep.
  if (this != &other) {
    delete state_;
    state_ = other.state_;
    other.state_ = nullptr;
  }
  return *this;
}

JsonDocument::~JsonDocument() {
  delete state_;
}

JsonValue JsonDocument::root() const {
  JsonValue::Raw raw;
  store(raw, state_->root);
  // No parent, no key and no index: path() stops here and gives an empty path for the root.
  return JsonValue(raw, nullptr, {}, -1);
}

// ---- values ----

JsonType JsonValue::type() const {
  switch (load<dom::element>(raw_).type()) {
  case dom::element_type::NULL_VALUE: return JsonType::Null;
  case dom::element_type::BOOL: return JsonType::Bool;
  case dom::element_type::INT64:
  // simdjson uses UINT64 only for integers above the int64 range, so a value of type Integer can
  // still fail in toInt64().
  case dom::element_type::UINT64: return JsonType::Integer;
  case dom::element_type::DOUBLE: return JsonType::Number;
  case dom::element_type::STRING: return JsonType::String;
  case dom::element_type::ARRAY: return JsonType::Array;
  case dom::element_type::OBJECT: return JsonType::Object;
  }
  return JsonType::Null;
}

QString JsonValue::path() const {
  std::vector<const JsonValue*> chain;
  // Collects from this value up to the root, which is left out, and is then read backwards. It
  // follows parent pointers, so the enclosing values must still be alive.
  for (const JsonValue* v = this; v && v->parent_; v = v->parent_) chain.push_back(v);
  QString result;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    const JsonValue* v = *it;
    // An index of 0 or more marks an array element, written without a dot; otherwise the key names
    // the step.
    if (v->index_ >= 0) {
      result += u'[' + QString::number(v->index_) + u']';
    } else {
      if (!result.isEmpty()) result += u'.';
      result += QString::fromUtf8(v->key_.data(), static_cast<qsizetype>(v->key_.size()));
    }
  }
  return result;
}

void JsonValue::fail(const QString& message) const {
  throw JsonDecodeFailure{JsonError{path(), message}};
}

void JsonValue::failType(std::string_view expected) const {
  const JsonType actual = type();
  if (actual == JsonType::Null)
    fail(QStringLiteral("Expected %1 but found null instead.")
             .arg(QLatin1StringView(expected.data(), static_cast<qsizetype>(expected.size()))));
  fail(QStringLiteral("Expected to decode %1 but found %2 instead.")
           .arg(QLatin1StringView(expected.data(), static_cast<qsizetype>(expected.size())),
                QLatin1StringView(typeName(actual))));
}

void JsonValue::requireType(JsonType wanted, std::string_view name) const {
  if (type() != wanted) failType(name);
}

bool JsonValue::toBool() const {
  bool b = false;
  // get() returns an error code, nonzero on a mismatch; there is no conversion, so 0, 1 and "true"
  // fail.
  if (load<dom::element>(raw_).get_bool().get(b)) failType("a boolean");
  return b;
}

std::int64_t JsonValue::toInt64() const {
  const auto element = load<dom::element>(raw_);
  switch (element.type()) {
  case dom::element_type::INT64: return element.get_int64().value_unsafe();
  case dom::element_type::UINT64:
    fail(QStringLiteral("Number %1 does not fit in a 64-bit integer.").arg(element.get_uint64().value_unsafe()));
  case dom::element_type::DOUBLE: {
    // An integral number written with a fraction or exponent still reads exactly.
    const double d = element.get_double().value_unsafe();
    // -2^63 is a double and fits; the largest int64 is not, so the upper bound is 2^63 itself,
    // excluded. The range is tested before the cast, which is undefined outside it. 1e3 reads as
    // 1000, while 1.5 and 1e19 fail.
    if (std::trunc(d) == d && d >= -9223372036854775808.0 && d < 9223372036854775808.0)
      return static_cast<std::int64_t>(d);
    fail(QStringLiteral("Number %1 is not an exact integer.").arg(d));
  }
  default: failType("an integer");
  }
}

int JsonValue::toInt() const {
  const std::int64_t v = toInt64();
  // Checked before narrowing: 2147483648 fails rather than wrapping to a negative number.
  if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
    fail(QStringLiteral("Number %1 does not fit in a 32-bit integer.").arg(v));
  return static_cast<int>(v);
}

double JsonValue::toDouble() const {
  const auto element = load<dom::element>(raw_);
  switch (element.type()) {
  case dom::element_type::DOUBLE: return element.get_double().value_unsafe();
  // Integers beyond 2^53 may round: 9007199254740993 reads as 9007199254740992.
  case dom::element_type::INT64: return static_cast<double>(element.get_int64().value_unsafe());
  case dom::element_type::UINT64: return static_cast<double>(element.get_uint64().value_unsafe());
  default: failType("a number");
  }
}

// The view shows the unescaped text in the parser's memory and copies nothing; toString() makes a
// copy that can outlive the document.
std::string_view JsonValue::toUtf8() const {
  std::string_view s;
  if (load<dom::element>(raw_).get_string().get(s)) failType("a string");
  return s;
}

QString JsonValue::toString() const {
  const std::string_view s = toUtf8();
  QString text = QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
  // Made with room for one UTF-16 unit per byte: text beyond ASCII needs
  // fewer (a third for most CJK), and a library keeps what it reads.
  if (text.size() < static_cast<qsizetype>(s.size())) text.squeeze();
  return text;
}

std::optional<JsonValue> JsonValue::member(std::string_view key) const {
  dom::object object;
  if (load<dom::element>(raw_).get_object().get(object)) failType("an object");
  dom::element found;
  // A linear search that finds the first of duplicate keys. Absent and null both come back as
  // nullopt, but a value that is not an object throws.
  if (object.at_key(key).get(found)) return std::nullopt;
  if (found.is_null()) return std::nullopt;
  Raw raw;
  store(raw, found);
  return child(raw, key);
}

JsonValue JsonValue::requiredMember(std::string_view key) const {
  dom::object object;
  if (load<dom::element>(raw_).get_object().get(object)) failType("an object");
  dom::element found;
  if (object.at_key(key).get(found)) failMissing(key);
  Raw raw;
  store(raw, found);
  const JsonValue value = child(raw, key);
  // Fails on the member, so the path ends in the key; a missing key fails on this object, whose
  // path stops one step earlier.
  if (found.is_null()) value.failNull(key);
  return value;
}

void JsonValue::failMissing(std::string_view key) const {
  fail(QStringLiteral("No value associated with key \"%1\".")
           .arg(QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()))));
}

void JsonValue::failNull(std::string_view key) const {
  fail(QStringLiteral("Expected a value for key \"%1\" but found null instead.")
           .arg(QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()))));
}

std::size_t JsonValue::gatherMembers(std::string_view* keys, Raw* values, std::size_t capacity,
                                     std::uint32_t& nulls) const {
  dom::object object;
  if (load<dom::element>(raw_).get_object().get(object)) failType("an object");
  nulls = 0;
  std::size_t count = 0;
  for (auto it = object.begin(), end = object.end(); it != end; ++it) {
    // A result above capacity tells the caller that not everything fitted: with room for two and
    // three members it returns 3, with the first two filled in.
    if (count == capacity) return object.size();
    keys[count] = it.key();
    const dom::element value = it.value();
    // Bit i stands for values[i]. The shift is defined only below 32, so capacity must not exceed
    // 32.
    if (value.is_null()) nulls |= std::uint32_t{1} << count;
    store(values[count], value);
    ++count;
  }
  return count;
}

std::size_t JsonValue::memberCount() const {
  dom::object object;
  if (load<dom::element>(raw_).get_object().get(object)) failType("an object");
  // simdjson caps this count at 16777215, so a larger object reports that number.
  return object.size();
}

std::size_t JsonValue::elementCount() const {
  dom::array array;
  if (load<dom::element>(raw_).get_array().get(array)) failType("an array");
  // Capped like memberCount(), which suits reserving room; walk the elements for an exact count.
  return array.size();
}

bool JsonValue::beginMembers(Iterator& it) const {
  dom::object object;
  if (load<dom::element>(raw_).get_object().get(object)) failType("an object");
  MemberCursor cursor{object.begin(), object.end()};
  store(it, cursor);
  // False for an empty object, so the caller can skip asking for a batch.
  return cursor.current != cursor.end;
}

// Fills up to capacity entries and goes on where the last call stopped: five members in batches of
// three come as 3, 2, then 0. Nulls and duplicate keys are handed over as they stand, unlike in
// member().
std::size_t JsonValue::nextMembers(Iterator& it, std::string_view* keys, Raw* values, std::size_t capacity) const {
  auto cursor = load<MemberCursor>(it);
  std::size_t count = 0;
  for (; count < capacity && cursor.current != cursor.end; ++count, ++cursor.current) {
    keys[count] = cursor.current.key();
    store(values[count], cursor.current.value());
  }
  // Saving the cursor is what moves the walk on; without it the next call would repeat this batch.
  store(it, cursor);
  return count;
}

bool JsonValue::beginElements(Iterator& it) const {
  dom::array array;
  if (load<dom::element>(raw_).get_array().get(array)) failType("an array");
  ElementCursor cursor{array.begin(), array.end()};
  store(it, cursor);
  return cursor.current != cursor.end;
}

// Works as nextMembers() does, in array order. It reports no indexes, so a caller that needs them
// counts across batches.
std::size_t JsonValue::nextElements(Iterator& it, Raw* values, std::size_t capacity) const {
  auto cursor = load<ElementCursor>(it);
  std::size_t count = 0;
  for (; count < capacity && cursor.current != cursor.end; ++count, ++cursor.current)
    store(values[count], *cursor.current);
  store(it, cursor);
  return count;
}

} // namespace velmora
