#pragma once
// An undirected link between two pieces of content. It stands because the
// user made it (`manual` absent or true) and/or because blocks of one end's
// writing refer to the other (`referenceBlocks`); `manual` false marks one
// that stands only for those references.
//
// id() is both ends' ids sorted (code points of their NFC forms) and joined by
// "|", so either order of the ends gives the same id; it is computed on every
// call and never stored. Equality is field by field, so swapped ends, an
// absent versus true `manual`, or an absent versus empty list all differ.
// Equal ends are allowed here; refusing them is the library's job.
//
// JSON: "a" and "b" always written and required; "manual" and
// "referenceBlocks" written only when present (an empty list as []).

#include "core/foundation/JsonCodingFwd.h"
#include "core/model/ContentRef.h"

#include <QString>

#include <optional>
#include <vector>

namespace velmora {

struct Connection {
  ContentRef a;
  ContentRef b;
  std::optional<bool> manual;
  std::optional<std::vector<QString>> referenceBlocks;

  // The id a connection between these two ends has, in either order.
  static QString idBetween(const ContentRef& a, const ContentRef& b);

  QString id() const { return idBetween(a, b); }
  bool isManual() const { return manual.value_or(true); }
  // The opposite end of `ref`, or nothing when `ref` is neither end.
  std::optional<ContentRef> other(const ContentRef& ref) const;

  friend bool operator==(const Connection&, const Connection&) = default;
};

template <>
struct JsonCoding<Connection> {
  static Connection read(const JsonValue& v);
  static void write(JsonWriter& w, const Connection& connection);
};

} // namespace velmora
