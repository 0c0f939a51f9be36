#pragma once
// Merging the chosen pages of a prepared import into the library: a pure
// function from one library value to another that only adds.
//
// apply(plan, selected, library, now, newID):
// 1. the chosen pages are the plan's pages, in plan order, whose id is in
//    `selected` (other ids are ignored);
// 2. a chosen page is new unless its page id is already recorded by an
//    imported thought of the library (existingIDs(), the Trash included) or
//    its thought id (NotionImportPage::thoughtID) is taken; a second page of
//    a page id already taken by this merge is skipped too, so a plan holding
//    an id twice never overwrites its own thought;
// 3. no new page: the library unchanged, everything chosen skipped;
// 4. each new page becomes a thought (title, source, created and opened
//    `now`) with its blocks; a block id the library already holds (blocks
//    added by this merge included) is replaced by newID(); a present
//    location index gets each block's place, an absent one stays absent;
// 5. connections between thoughts, at least one end new, `manual` and
//    `referenceBlocks` absent, stored under their id (replacing one there):
//    parent → child along the plan's page tree, then holder → linked thought
//    for every link (a mark's link, else its link chip's address; cells too)
//    that names a Notion page or a "velmora://thought/" id, linking an
//    available thought other than the holder. Imported thoughts (not in the
//    Trash) are visited by id, and a page id names the thought under its
//    stable id when there is one, else the first by id;
// 6. a "From Notion" workspace (id newID(), saved, curated, titled by hand)
//    with one kept card per starting page, at most 24, four to a row 340
//    apart, rows 260 apart, centred on the first card. Starting pages are
//    the new pages whose parent is not a new page; all of them when none is.
//
// Deterministic for the same inputs and ids.

#include "core/foundation/Timestamp.h"
#include "core/import/NotionImportRecords.h"
#include "core/model/Collection.h"

#include <QSet>
#include <QString>

#include <functional>
#include <optional>

namespace velmora {

struct NotionImportResult {
  // The library after the merge; the input unchanged when nothing was imported.
  Collection collection;
  int imported = 0;
  int skipped = 0;
  // The "From Notion" workspace this merge made.
  std::optional<QString> workspaceID;

  friend bool operator==(const NotionImportResult&, const NotionImportResult&) = default;
};

namespace NotionImportMerge {

inline constexpr int kMaximumCards = 24;
inline constexpr int kColumns = 4;
inline constexpr double kColumnSpacing = 340;
inline constexpr double kRowSpacing = 260;

// The page ids recorded by the library's imported thoughts ("notion"
// provider), in the Trash or not.
QSet<QString> existingIDs(const Collection& library);

NotionImportResult apply(const NotionImportPlan& plan, const QSet<QString>& selected, const Collection& library,
                         Timestamp now, const std::function<QString()>& newID);
// With fresh random ids.
NotionImportResult apply(const NotionImportPlan& plan, const QSet<QString>& selected, const Collection& library,
                         Timestamp now);

} // namespace NotionImportMerge

} // namespace velmora
