#pragma once
// One piece of content placed on a workspace canvas at (x, y) in canvas
// points, with how it came there: kept by the user, suggested by the
// related-writing suggestions (with the reason shown and the evidence behind
// it), and whether the user has moved it by hand. A workspace holds at most
// one card per reference; id() is the reference's id.
//
// JSON: "ref", "x", "y", "kept" and "suggested" always written and required;
// "reason", "evidence" and "manuallyPlaced" written only when present;
// "expanded": false is always written and never read. Encoding fails when x
// or y is not finite.

#include "core/foundation/JsonCodingFwd.h"
#include "core/model/ContentRef.h"
#include "core/model/SuggestionEvidence.h"

#include <QString>

#include <optional>

namespace velmora {

struct Card {
  ContentRef ref;
  double x = 0;
  double y = 0;
  bool kept = false;
  bool suggested = false;
  std::optional<QString> reason;
  std::optional<SuggestionEvidence> evidence;
  std::optional<bool> manuallyPlaced;

  QString id() const { return ref.id(); }

  friend bool operator==(const Card&, const Card&) = default;
};

template <>
struct JsonCoding<Card> {
  static Card read(const JsonValue& v);
  static void write(JsonWriter& w, const Card& card);
};

} // namespace velmora
