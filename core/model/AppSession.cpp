/*
 * Converts the session to and from a JSON object, field by field.
 */
#include "core/model/AppSession.h"

#include "core/foundation/JsonCoding.h"

namespace velmora {

AppSession JsonCoding<AppSession>::read(const JsonValue& v) {
  // The braces fill members by position, so these reads must keep the struct's declaration order.
  return {v.optional<ContentRef>("focused"), v.optional<QString>("workspaceID"), v.required<bool>("onCanvas")};
}

void JsonCoding<AppSession>::write(JsonWriter& w, const AppSession& session) {
  w.beginObject();
  w.optionalField("focused", session.focused);
  w.optionalField("workspaceID", session.workspaceID);
  w.field("onCanvas", session.onCanvas);
  w.endObject();
}

} // namespace velmora
