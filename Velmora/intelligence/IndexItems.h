#pragma once
// The searchable units of a library and the passages their text is cut into.
// An item is a live thought, one of its blocks with text (headings and
// dividers excepted), or a saved workspace; a passage is a run of at most
// 1400 Unicode scalars of an item's text, named by the item id and its
// ordinal, fingerprinted by SHA-256 of the model name and its text. Only
// passage ids, fingerprints and vectors are ever stored; items and passages
// are rebuilt from the library.
//
// Order: thoughts by opened date, most recent first (equal dates by id), each
// followed by its block items; then saved workspaces likewise. It decides
// which passages are embedded first.

#include "core/model/Collection.h"
#include "core/model/ContentRef.h"
#include "core/model/Thought.h"
#include "core/model/Workspace.h"

#include <QSet>
#include <QString>

#include <optional>
#include <vector>

namespace velmora {

// Where one block of a thought lies in the thought item's text (UTF-16).
struct SearchBlockSpan {
  QString blockID;
  qsizetype location = 0;
  qsizetype length = 0;

  friend bool operator==(const SearchBlockSpan&, const SearchBlockSpan&) = default;
};

struct IndexItem {
  QString id;
  std::optional<ContentRef> ref;
  std::optional<QString> workspaceID;
  QString title;
  QString text;
  std::vector<SearchBlockSpan> blockSpans;

  friend bool operator==(const IndexItem&, const IndexItem&) = default;
};

// A UTF-16 range inside an item's text.
struct TextRange {
  qsizetype location = 0;
  qsizetype length = 0;

  friend bool operator==(const TextRange&, const TextRange&) = default;
};

struct IndexPassage {
  QString id;
  QString text;
  QString fingerprint;
  TextRange range;

  friend bool operator==(const IndexPassage&, const IndexPassage&) = default;
};

namespace indexItems {

inline constexpr qsizetype passageScalars = 1400;

// The items of one live thought: the thought item, then its block items.
std::vector<IndexItem> thoughtItems(const Collection& library, const Thought& thought);
// The item of one saved workspace.
IndexItem workspaceItem(const Collection& library, const Workspace& workspace);
// Live thoughts, then saved workspaces not in the Trash, each in index order.
std::vector<const Thought*> orderedThoughts(const Collection& library);
std::vector<const Workspace*> orderedWorkspaces(const Collection& library);
// Every item of the library in index order.
std::vector<IndexItem> items(const Collection& library);

// An item's passages in order; an empty text gives none.
std::vector<IndexPassage> chunks(const IndexItem& item, const QString& model);
// 64 lower-case hex digits of SHA-256(model + text), as UTF-8.
QString fingerprint(const QString& model, const QString& text);

// Whether a thought's items depend on other thoughts (a link chip to a
// thought reads as that thought's title), so they cannot be kept across a
// change that leaves this thought alone.
bool readsOtherThoughts(const Collection& library, const Thought& thought);

// The thoughts whose items (and writing) may differ between two libraries:
// changed thought records, and the owners, before and after, of changed or
// re-trashed blocks. Shared subtrees of the two values are skipped.
QSet<QString> touchedThoughts(const Collection& before, const Collection& after);

} // namespace indexItems

} // namespace velmora
