#pragma once
// Reference connections: for every pair of thoughts whose writing links one to
// the other ("velmora://thought/<id>" as a link or a link chip, in block text
// or table cells), a connection whose referenceBlocks lists the linking blocks
// of both directions, sorted (TextLess) and without repetition. A connection
// made only for references has manual false and goes with its last link; one
// the user made keeps standing with referenceBlocks absent.
//
// A thought's links are read from its listed blocks that exist and are not
// trashed; links to the thought itself and to missing thoughts are skipped.
// The two mutating operations change the caller's library in place and touch
// only `connections`.

#include "core/foundation/ReadingParts.h"
#include "core/model/Collection.h"
#include "core/model/ContentRef.h"

#include <QString>
#include <QStringView>

#include <optional>
#include <vector>

namespace velmora {

// The thought a link address names: an internal thought link to a thought the
// library holds (trashed or not), or a Notion page link whose imported copy is
// in the library (the stable id of "page:<id>" first, else the imported thought
// with that page id whose id sorts first). Nothing otherwise.
std::optional<ContentRef> thoughtLinkTarget(const Collection& library, QStringView address);

// Whether any mark of the block's text or table cells holds an address of
// the "velmora://thought/" form: only such blocks can make references.
bool hasThoughtLinkAddress(const Block& block);

// Brings the connections touching one thought in line with its current links.
// The other thought's blocks stay in a list as far as they are already
// recorded and that thought still lists them untrashed. Costs the thought's
// blocks and marks plus its own connections (the library's endpoint index is
// brought up to date first); an unknown id does nothing.
void reconcileThoughtReferences(Collection& library, const QString& thoughtID);

// The reference connections after a change whose effect on links is confined
// to the given thoughts: their own blocks, lists or existence changed, and no
// thought was added. Each listed thought that exists is reconciled; for one
// that no longer exists, the thoughts at the other end of its connections are
// reconciled, and a connection of it whose other end is no existing thought
// is reset to its ends when manual and dropped otherwise.
//
// When the library before the change was what rebuildNativeReferences makes
// of it, the result equals rebuildNativeReferences on the changed library, at
// the cost of the listed thoughts and their neighbours instead of the library.
void reconcileTouchedReferences(Collection& library, std::vector<QString> thoughtIDs);

// Whether the two libraries agree on everything reference connections are
// derived from: blocks, trash dates, location index, connections, the set of
// thoughts and each thought's block list and
// imported source. Costs what differs between them.
bool sameReferenceSources(const Collection& a, const Collection& b);

// Derives every reference connection again from all the links of the library
// (thoughts in the trash included). Manual connections keep their ends, with
// manual absent. Walks every block: whole-library by nature, so its passes
// are cut into the parts `runner` says and run by it (see ReadingParts); the
// result is the same whatever the runner. A runner asking to stop ends it
// early (checked per block, thought and connection), the library unchanged.
void rebuildNativeReferences(Collection& library, const PartRunner& runner = SequentialParts());

} // namespace velmora
