#pragma once
// Two rules about canvas readings asked without preparing anything: whether
// a card's writing is long enough to be read as an overview, and which
// block a reading's focus shows on a card. Pure rules of the library value.

#include "Velmora/intelligence/CanvasReadingRecords.h"
#include "core/model/Block.h"
#include "core/model/Collection.h"
#include "core/model/ContentRef.h"
#include "core/model/Workspace.h"

#include <QStringView>

#include <optional>

namespace velmora::CanvasReadingPolicy {

// More non-blank blocks than this, or more characters than kCharacterLimit,
// and a thought is read as an overview.
inline constexpr int kBlockLimit = 6;
inline constexpr int kCharacterLimit = 560;

// Never for a block; for a thought, more than 6 non-blank blocks or more than
// 560 characters of trimmed text in all (each block counted up to 561).
bool needsOverview(const ContentRef& ref, const Collection& library);

// The block a reading's focus shows: none without a focus, when the passage
// was excluded or declined here, already stands on the canvas as its own
// card, is no longer one of the card's thought's blocks, or is in the Trash.
std::optional<Block> focusedPassage(const ContentRef& ref, const CanvasReadingDecision& decision,
                                    const Workspace& workspace, const Collection& library);

// User-perceived characters of `text`, counting at most `cap`: most writing
// is Latin text, counted without asking the segmenter.
int cappedCharacters(QStringView text, int cap);

} // namespace velmora::CanvasReadingPolicy
