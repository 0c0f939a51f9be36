#pragma once
// Small libraries and records for the history tests.

#include "core/foundation/JsonCoding.h"
#include "core/foundation/PersistentMapJson.h"
#include "core/history/HistoryEntry.h"
#include "core/model/Collection.h"

#include <QString>

#include <cctype>
#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

namespace velmora {

// Failures show libraries and entries as JSON rather than as bytes.
inline void PrintTo(const Collection& library, std::ostream* os) {
  *os << encodeJson(library).value_or("<not encodable>").toStdString();
}
inline void PrintTo(const HistoryEntry& entry, std::ostream* os) {
  *os << encodeJson(entry).value_or("<not encodable>").toStdString();
}

} // namespace velmora

namespace velmora::testing {

inline Block paragraph(const QString& id, const QString& text) {
  return Block::make(id, BlockKind::paragraph, text);
}

inline Thought thought(const QString& id, std::vector<QString> blocks, const QString& title = {}) {
  Thought t;
  t.id = id;
  t.title = title;
  t.blocks = std::move(blocks);
  t.created = {100};
  t.opened = {100};
  return t;
}

inline Card card(const ContentRef& ref, double x = 0, double y = 0) {
  return Card{ref, x, y};
}

inline Workspace workspace(const QString& id, std::vector<Card> cards = {}) {
  Workspace w;
  w.id = id;
  w.title = QStringLiteral("Canvas");
  w.cards = std::move(cards);
  w.opened = {100};
  return w;
}

// Points every listed block at its thought and position.
inline void reindex(Collection& library) {
  Collection::Locations locations;
  for (const auto& [id, t] : library.thoughts)
    for (std::size_t i = 0; i < t.blocks.size(); ++i) locations.set(t.blocks[i], {id, std::int64_t(i)});
  library.blockLocations = locations;
}

inline Collection library(std::initializer_list<Thought> thoughts, std::initializer_list<Block> blocks) {
  Collection result;
  for (const Thought& t : thoughts) result.thoughts.set(t.id, t);
  for (const Block& b : blocks) result.blocks.set(b.id, b);
  reindex(result);
  return result;
}

// Changes the record under `id` in place; nothing when it is missing.
template <class V, class F>
void edit(PersistentMap<QString, V>& map, const QString& id, F&& change) {
  if (const V* stored = map.find(id)) {
    V copy = *stored;
    change(copy);
    map.set(id, std::move(copy));
  }
}

// Test names for parameterised cases that carry a `name`.
struct CaseName {
  template <class Info>
  std::string operator()(const Info& info) const {
    std::string name = info.param.name;
    for (char& ch : name)
      if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
  }
};

template <class V>
std::vector<QString> keysOf(const std::vector<ObjectChange<V>>& changes) {
  std::vector<QString> keys;
  for (const auto& change : changes) keys.push_back(change.key);
  return keys;
}

} // namespace velmora::testing
