#pragma once
// Repair of earlier imports: thoughts that an older conversion (version
// absent or below 2) made from an HTML page whose empty description became an
// empty first paragraph.
//
// candidates(library, originals, cancelled): every thought that is imported
// from Notion with an old conversion version, not in the Trash, made from an
// ".html"/".htm" page (any case) of a batch whose id is a UUID, and whose
// first block is the fresh empty paragraph under the stable id of "block:" +
// page id + ":0" (not in the block trash) — all decided from the library
// alone, cheapest test first — and then whose page, read again from
// `originals`/<batch>/, starts with an empty description: the batch's
// "Import report.json" (read once per batch; a failure skips the whole
// batch) lists the page's path with at most 20,000,000 bytes under a stored
// name of 64 lower-case hex digits; the thought's fingerprint is that name,
// or the digest of "<name>:<csv name>" of a CSV entry carrying the same page
// id; "files/<name>" is read (at most that many bytes) and its SHA-256 is its
// name; the bytes decode as a page does (one leading U+FEFF removed, so a
// page saved with a byte-order mark is found too). Any failure passes over
// that thought only. `cancelled` is asked before each thought; once it says
// yes, the candidates found so far are returned. Writes nothing.
//
// applying(candidates, library): tests each candidate again against the
// library given (the thought still there, not trashed, the same provenance
// in all seven fields, the same first block, still the fresh empty
// paragraph, not in the block trash, no card, connection end or workspace
// centre naming that block, listed by exactly one thought). A passing
// candidate raises its thought's conversion version to 2 in both results;
// the block is removed (deleted, not trashed, later block locations moved
// one place up) unless it is the thought's only block. `undoBaseline` is the
// library with only the versions raised, so undoing the removal keeps the
// thoughts handled. Pure.

#include "core/import/ImportedSource.h"
#include "core/model/Collection.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

namespace velmora::NotionImportRepair {

inline constexpr std::int64_t kMaximumPageBytes = 20'000'000;

struct Candidate {
  QString thoughtID;
  QString blockID;
  ImportedSource source;

  friend bool operator==(const Candidate&, const Candidate&) = default;
};

struct Result {
  Collection collection;
  Collection undoBaseline;
  int removed = 0;
};

std::vector<Candidate> candidates(const Collection& library, const QString& originals,
                                  const std::function<bool()>& cancelled = {});

Result applying(const std::vector<Candidate>& candidates, const Collection& library);

// Whether any imported thought may still need the repair (provider "notion",
// conversion version absent or below 2). A walk of the thoughts, no files.
bool mayNeedRepair(const Collection& library);

} // namespace velmora::NotionImportRepair
