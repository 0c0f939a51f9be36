#include "Velmora/intelligence/SuggestionEvidencePolicy.h"

#include "Velmora/intelligence/SuggestionExplanation.h"

#include "core/model/Availability.h"
#include "core/model/Collection.h"
#include "core/model/ReadableText.h"

#include <algorithm>

namespace velmora::SuggestionEvidencePolicy {

namespace {

// The block among the reference's content (a thought's listed blocks that
// exist and are not trashed; a block reference's own block), found without
// gathering the whole content: a long thought has hundreds of blocks.
const Block* contentBlock(const Collection& library, const ContentRef& ref, const QString& blockID) {
  if (ref.isBlock()) return ref.rawID == blockID ? library.blocks.find(blockID) : nullptr;
  const Thought* thought = library.thoughts.find(ref.rawID);
  if (!thought || std::ranges::find(thought->blocks, blockID) == thought->blocks.end()) return nullptr;
  if (library.trashBlocks.contains(blockID)) return nullptr;
  return library.blocks.find(blockID);
}

} // namespace

std::optional<SuggestionEvidence> current(const Card& card, const Workspace& workspace, const Collection& library) {
  if (!card.suggested || card.kept || !card.evidence || !card.reason || card.reason->isEmpty()) return std::nullopt;
  if (!isAvailable(library, card.ref)) return std::nullopt;
  const SuggestionEvidence& evidence = *card.evidence;
  const Block* block = contentBlock(library, card.ref, evidence.blockID);
  if (!block || evidence.quote.isEmpty()) return std::nullopt;
  if (!plainText(*block).contains(evidence.quote, Qt::CaseSensitive)) return std::nullopt;
  if (SuggestionExplanationInput::sourceFingerprintOf(library, card.ref) != evidence.sourceFingerprint)
    return std::nullopt;
  // Only the context's fingerprint is compared: the input's passages and the
  // cards' titles would cost more than the answer is worth.
  if (SuggestionWorkspaceContext::withoutSearchText(workspace, library).fingerprint != evidence.contextFingerprint)
    return std::nullopt;
  return evidence;
}

} // namespace velmora::SuggestionEvidencePolicy
