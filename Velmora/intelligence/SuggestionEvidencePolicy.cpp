#include "Velmora/intelligence/SuggestionEvidencePolicy.h"

#include "Velmora/intelligence/SuggestionExplanation.h"

#include "core/model/Availability.h"
#include "core/model/Collection.h"
#include "core/model/ReadableText.h"

#include <algorithm>

namespace velmora::SuggestionEvidencePolicy {

std::optional<SuggestionEvidence> current(const Card& card, const Workspace& workspace, const Collection& library) {
  if (!card.suggested || card.kept || !card.evidence || !card.reason || card.reason->isEmpty()) return std::nullopt;
  if (!isAvailable(library, card.ref)) return std::nullopt;
  const SuggestionEvidence& evidence = *card.evidence;
  const std::vector<Block> blocks = content(library, card.ref);
  const auto block = std::ranges::find(blocks, evidence.blockID, &Block::id);
  if (block == blocks.end() || evidence.quote.isEmpty()) return std::nullopt;
  if (!plainText(*block).contains(evidence.quote, Qt::CaseSensitive)) return std::nullopt;
  if (SuggestionExplanationInput::sourceFingerprintOf(library, card.ref) != evidence.sourceFingerprint)
    return std::nullopt;
  // Only the context's fingerprint is compared; building the passages of the
  // whole input would cost more than the answer is worth.
  if (SuggestionWorkspaceContext(workspace, library).fingerprint != evidence.contextFingerprint) return std::nullopt;
  return evidence;
}

} // namespace velmora::SuggestionEvidencePolicy
