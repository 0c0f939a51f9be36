#pragma once
// Whether an editor still shows exactly what the library stores for its
// writing, so that block actions never act on a stale view (one that sync,
// another window or an undo elsewhere changed behind it).
//
// - The writing must be available.
// - A thought: its readable blocks equal the shown ones, or it has none and
//   the editor shows the one empty paragraph it puts in their place.
// - A block shown on its own (with the blocks typed after it): every shown
//   block is out of the Trash and equal to the stored one; one block must be
//   the referenced block; several must stand in the order of the thought's
//   list.
//
// Pure; costs the shown blocks, never the library.

#include "core/model/Block.h"
#include "core/model/Collection.h"
#include "core/model/ContentRef.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace velmora {

bool showsStoredContent(const Collection& library, const ContentRef& ref, std::span<const Block> shown);

// showsStoredContent for one editor's list, asked again after each of its
// edits and of the library's changes: once it has answered yes for a
// thought, it compares only what changed since, the library by the
// difference of its maps and the list by the blocks its owner says it
// replaced in place. Any other change of the list (told by its generation
// moving without a note) takes the whole comparison again, as does every
// answer of no and every block shown on its own.
class StoredContentCheck {
public:
  // The shown block `id` was replaced in place (same place, same id); the
  // list's generation is now `generation`.
  void noteEdited(const QString& id, std::uint64_t generation);
  bool shows(const Collection& library, const ContentRef& ref, std::span<const Block> shown, std::uint64_t generation);

private:
  struct Known {
    Collection library;
    ContentRef ref;
    std::uint64_t generation = 0;
    // Where each shown block stands, and every id the thought lists.
    QHash<QString, std::size_t> shownAt;
    QSet<QString> listed;
  };

  bool showsSince(const Known& known, const Collection& library, std::span<const Block> shown) const;

  std::optional<Known> known_;
  std::vector<QString> edited_;
  std::uint64_t notedGeneration_ = 0;
};

} // namespace velmora
