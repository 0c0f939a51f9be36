/*
 * Gives content references their text id, a total order and their JSON form, an object whose key
 * names the kind and whose body holds the raw id.
 */
#include "core/model/ContentRef.h"

#include "core/foundation/JsonCoding.h"
#include "core/foundation/TextOrder.h"

namespace velmora {

QString ContentRef::id() const {
  // The prefix keeps a thought and a block with the same raw id apart.
  return (isThought() ? QStringLiteral("t:") : QStringLiteral("b:")) + rawID;
}

std::strong_ordering operator<=>(const ContentRef& a, const ContentRef& b) {
  if (a.kind != b.kind) return a.kind <=> b.kind;
  if (const int byText = compareText(a.rawID, b.rawID); byText != 0) return byText <=> 0;
  // Canonically equivalent but differently encoded ids are still different
  // references; their UTF-16 order keeps the order total.
  return QString::compare(a.rawID, b.rawID) <=> 0;
}

ContentRef JsonCoding<ContentRef>::read(const JsonValue& v) {
  bool thought = false;
  bool block = false;
  v.forEachMember([&](std::string_view key, const JsonValue&) {
    if (key == "thought") thought = true;
    if (key == "block") block = true;
  });
  // The flags are equal when both keys or neither are present, and both cases are rejected. Other
  // keys are not looked at.
  if (thought == block) v.fail(QStringLiteral("Invalid number of keys found, expected one."));
  const JsonValue body = v.requiredMember(thought ? "thought" : "block");
  // The id sits one level down, as in {"block": {"_0": "x"}}.
  return {thought ? ContentRef::Kind::thought : ContentRef::Kind::block, body.required<QString>("_0")};
}

void JsonCoding<ContentRef>::write(JsonWriter& w, const ContentRef& ref) {
  w.writeCasePayload(ref.isThought() ? "thought" : "block", ref.rawID);
}

} // namespace velmora
