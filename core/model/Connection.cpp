/*
 * Builds the order-independent id of a connection, finds the opposite of a given end and converts
 * connections to and from JSON. The id is never written, as it follows from the two ends.
 */
#include "core/model/Connection.h"

#include "core/foundation/JsonRecord.h"
#include "core/foundation/TextOrder.h"

namespace velmora {

QString Connection::idBetween(const ContentRef& a, const ContentRef& b) {
  const QString first = a.id();
  const QString second = b.id();
  int order = compareText(first, second);
  if (order == 0) order = QString::compare(first, second); // canonically equal, differently encoded
  // Ends "t:9" and "b:4" give "b:4|t:9" whichever is passed first.
  return order <= 0 ? first + u'|' + second : second + u'|' + first;
}

// When both ends are equal, the first test matches and that same reference is returned.
std::optional<ContentRef> Connection::other(const ContentRef& ref) const {
  if (ref == a) return b;
  if (ref == b) return a;
  return std::nullopt;
}

Connection JsonCoding<Connection>::read(const JsonValue& v) {
  const JsonRecord r(v);
  // The values fill the struct by position, so their order must match the order of its fields.
  return {r.required<ContentRef>("a"), r.required<ContentRef>("b"), r.optional<bool>("manual"),
          r.optional<std::vector<QString>>("referenceBlocks")};
}

void JsonCoding<Connection>::write(JsonWriter& w, const Connection& connection) {
  w.beginObject();
  w.field("a", connection.a);
  w.field("b", connection.b);
  w.optionalField("manual", connection.manual);
  w.optionalField("referenceBlocks", connection.referenceBlocks);
  w.endObject();
}

} // namespace velmora
