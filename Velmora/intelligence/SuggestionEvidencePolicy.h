#pragma once
// Whether the explanation stored on a suggested card still holds for the
// library as it is now. Evidence that no longer holds is treated as absent
// (the card is explained again); nothing is deleted from the card.
//
// It holds only while the card is an untaken suggestion with a reason, its
// content is available, the quoted block is still part of that content and
// still contains the quote letter for letter, the suggested writing is
// exactly what was verified (any edit anywhere in it counts) and the canvas's
// purpose and kept writing are what they were.

#include "core/model/SuggestionEvidence.h"

#include <optional>

namespace velmora {

struct Card;
struct Collection;
struct Workspace;

namespace SuggestionEvidencePolicy {

std::optional<SuggestionEvidence> current(const Card& card, const Workspace& workspace, const Collection& library);

} // namespace SuggestionEvidencePolicy

} // namespace velmora
