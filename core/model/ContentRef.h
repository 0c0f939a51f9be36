#pragma once
// A reference to one piece of content: a whole thought or a single block
// (a standalone task block included). It does not check that the content
// exists or is live.
//
// id() is the reference's text form, "t:" or "b:" followed by the raw id, with
// no escaping; it is the key under which content is known wherever a plain
// string is needed. A thought and a block with the same raw id are different
// references.
//
// Equality compares the kind and the raw id exactly. The order (thoughts
// first, then raw ids by code points of their NFC forms) is what sets of
// references are sorted by; hashing agrees with equality.
//
// JSON: {"thought": {"_0": id}} or {"block": {"_0": id}}. On reading, names
// other than "thought" and "block" are ignored; none or both of them fail with
// "Invalid number of keys found, expected one.".

#include "core/foundation/JsonCodingFwd.h"
#include "core/foundation/PersistentHash.h"

#include <QHashFunctions>
#include <QString>

#include <compare>
#include <cstdint>

namespace velmora {

struct ContentRef {
  enum class Kind : std::uint8_t { thought, block };

  Kind kind = Kind::thought;
  QString rawID;

  static ContentRef thought(QString id) { return {Kind::thought, std::move(id)}; }
  static ContentRef block(QString id) { return {Kind::block, std::move(id)}; }

  bool isThought() const { return kind == Kind::thought; }
  bool isBlock() const { return kind == Kind::block; }

  // "t:" or "b:" followed by rawID.
  QString id() const;

  friend bool operator==(const ContentRef&, const ContentRef&) = default;
  friend std::strong_ordering operator<=>(const ContentRef& a, const ContentRef& b);
};

inline size_t qHash(const ContentRef& ref, size_t seed = 0) noexcept {
  return qHashMulti(seed, static_cast<int>(ref.kind), ref.rawID);
}

template <>
struct PersistentHash<ContentRef> {
  std::uint64_t operator()(const ContentRef& ref) const noexcept {
    const std::uint64_t id = PersistentHash<QString>{}(ref.rawID);
    return hashing::finish(hashing::step(id, static_cast<std::uint64_t>(ref.kind)));
  }
};

template <>
struct JsonCoding<ContentRef> {
  static ContentRef read(const JsonValue& v);
  static void write(JsonWriter& w, const ContentRef& ref);
};

} // namespace velmora
