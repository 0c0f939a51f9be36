/*
 * Builds in-memory libraries for the tests and reads projected maps back in comparable form.
 * libraryOf adds thoughts and their paragraphs, then derives the location index from the finished
 * lists. The add overloads store a record under its id, so adding an edited copy replaces the old
 * one; they leave the location index alone, which tests use to keep a block remembered after its
 * thought stops listing it.
 */
#pragma once
// Small libraries for the projection tests, built record by record.

#include "core/model/Collection.h"
#include "core/sync/SyncValueText.h"

#include <QString>

#include <map>
#include <optional>
#include <vector>

namespace velmora::synctest {

inline Block paragraph(const char* id, const char* text = "") {
  return Block::make(QString::fromUtf8(id), BlockKind::paragraph, QString::fromUtf8(text));
}

// `opened` is set 50 later than `created` so that the two can be told apart in a projected text.
inline Thought thought(const char* id, std::vector<QString> blocks, double created = 100) {
  Thought t;
  t.id = QString::fromUtf8(id);
  t.title = QStringLiteral("Title of ") + t.id;
  t.blocks = std::move(blocks);
  t.created = Timestamp{created};
  t.opened = Timestamp{created + 50};
  return t;
}

// The location index as the library keeps it: each listed block's thought
// and index.
inline Collection::Locations locationsOf(const Collection& library) {
  Collection::Locations locations;
  library.thoughts.forEach([&](const QString& id, const Thought& t) {
    // If two thoughts list the same block, the one visited last wins, because set replaces the
    // earlier location.
    for (std::size_t i = 0; i < t.blocks.size(); ++i) locations.set(t.blocks[i], BlockLocation{id, std::int64_t(i)});
  });
  return locations;
}

inline void add(Collection& library, const Thought& t) {
  library.thoughts.set(t.id, t);
}
inline void add(Collection& library, const Block& b) {
  library.blocks.set(b.id, b);
}
inline void add(Collection& library, const Connection& c) {
  // The id is derived from the two ends, so changing other fields of a connection and adding it
  // again replaces the same record.
  library.connections.set(c.id(), c);
}
inline void add(Collection& library, const Workspace& w) {
  library.workspaces.set(w.id, w);
}

// Thoughts listing paragraphs of the given ids, with the location index.
inline Collection libraryOf(std::initializer_list<std::pair<const char*, std::vector<QString>>> thoughts) {
  Collection library;
  double created = 100;
  for (const auto& [id, blocks] : thoughts) {
    // The step comes before the use: the first thought is created at 110, the second at 120.
    add(library, thought(id, blocks, created += 10));
    for (const QString& block : blocks)
      add(library, Block::make(block, BlockKind::paragraph, QStringLiteral("Text of ") + block));
  }
  library.blockLocations = locationsOf(library);
  return library;
}

inline std::vector<QString> ids(std::initializer_list<const char*> names) {
  std::vector<QString> result;
  for (const char* name : names) result.push_back(QString::fromUtf8(name));
  return result;
}

// The map's entries in key order, for comparisons with readable failures.
inline std::map<QString, QString> entriesOf(const SyncTexts& texts) {
  std::map<QString, QString> entries;
  texts.forEach([&](const QString& key, const QString& text) { entries.emplace(key, text); });
  return entries;
}

// Returns a copy, and nullopt for a missing key, so absence differs from an empty text.
inline std::optional<QString> textAt(const SyncTexts& texts, const QString& key) {
  if (const QString* text = texts.find(key)) return *text;
  return std::nullopt;
}

} // namespace velmora::synctest
