#pragma once
// What an activity event is about: a thought, a task recorded on its own (a
// to-do block no thought holds), a workspace, or one import of a Notion
// export; each carries the id of that thing.
//
// id() is the text id: "thought:", "task:", "workspace:" or "import:"
// followed by the payload (note "import:", while the JSON case is
// "imported"). ref() is the content reference of a thought or task target.
//
// exists(): whether the library still holds the thing (a thought, any block
// for a task, a workspace; trashed ones count); an import always exists.
// title(): the current display title, never empty: a thought's generated
// title, else its 72-character preview, else "Untitled thought"; a task's
// block text trimmed, else "Untitled task"; a workspace's stored title as it
// is, else "Untitled workspace"; an import "Imported from Notion".
//
// JSON: {"thought": {"_0": id}}, likewise "task", "workspace", "imported".
// On reading, names other than these four are ignored; unless exactly one of
// them is present, reading fails with "Invalid number of keys found, expected
// one.". The case's object must hold a string "_0"; other keys in it are
// ignored.

#include "core/foundation/JsonCodingFwd.h"
#include "core/model/ContentRef.h"

#include <QHashFunctions>
#include <QString>

#include <cstdint>
#include <optional>

namespace velmora {

struct Collection;

struct ActivityTarget {
  enum class Kind : std::uint8_t { thought, task, workspace, imported };

  Kind kind = Kind::thought;
  QString rawID;

  static ActivityTarget thought(QString id) { return {Kind::thought, std::move(id)}; }
  static ActivityTarget task(QString id) { return {Kind::task, std::move(id)}; }
  static ActivityTarget workspace(QString id) { return {Kind::workspace, std::move(id)}; }
  static ActivityTarget imported(QString id) { return {Kind::imported, std::move(id)}; }

  QString id() const;
  std::optional<ContentRef> ref() const;
  bool exists(const Collection& library) const;
  QString title(const Collection& library) const;

  friend bool operator==(const ActivityTarget&, const ActivityTarget&) = default;
};

inline size_t qHash(const ActivityTarget& target, size_t seed = 0) noexcept {
  return qHashMulti(seed, static_cast<int>(target.kind), target.rawID);
}

template <>
struct JsonCoding<ActivityTarget> {
  static ActivityTarget read(const JsonValue& v);
  static void write(JsonWriter& w, const ActivityTarget& target);
};

} // namespace velmora
