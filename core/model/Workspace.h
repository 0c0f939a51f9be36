#pragma once
// A zoomable canvas of cards: its title (and whether the user chose it),
// whether the user saved and shaped it, the content it was started from, its
// cards in order, the content not to suggest on it again (`excluded`: removed
// by the user; `declined`: suggestions the user declined), the camera and its
// opened and trashed moments. Connections between its cards' content are
// library-wide records, not part of the workspace.
//
// Equality is field by field: cards in order, the two sets as sets.
//
// JSON: every key always written and required except "center" and "trashed",
// which are written only when present; the sets are arrays in no meaningful
// order (duplicates collapse on reading). Encoding fails when zoom, panX, panY
// or a card's position is not finite.

#include "core/foundation/JsonCodingFwd.h"
#include "core/foundation/Timestamp.h"
#include "core/model/Card.h"
#include "core/model/ContentRef.h"

#include <QString>

#include <optional>
#include <set>
#include <vector>

namespace velmora {

struct Workspace {
  QString id;
  QString title;
  bool manualTitle = false;
  bool saved = false;
  bool curated = false;
  std::optional<ContentRef> center;
  std::vector<Card> cards;
  std::set<ContentRef> excluded;
  std::set<ContentRef> declined;
  double zoom = 1.0;
  double panX = 0;
  double panY = 0;
  Timestamp opened;
  std::optional<Timestamp> trashed;

  // A new workspace opened now, at actual size, neither saved nor shaped.
  static Workspace make(QString id, QString title, std::optional<ContentRef> center, std::vector<Card> cards,
                        const Clock& clock);

  friend bool operator==(const Workspace&, const Workspace&) = default;
};

template <>
struct JsonCoding<Workspace> {
  static Workspace read(const JsonValue& v);
  static void write(JsonWriter& w, const Workspace& workspace);
};

} // namespace velmora
