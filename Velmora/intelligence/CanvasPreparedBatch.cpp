/*
 * Prepares the cards of a reading request, matching each one's current text with the readings
 * already stored. CanvasPreparedBatch::make works out one purpose and one set of rejected refs,
 * then passes them with each card's blocks to CanvasReadingSource::make, which reuses the previous
 * source where nothing relevant changed. Only a source long enough to have an input is
 * fingerprinted and looked up among the records; other cards get just a title, a preview and their
 * blocks.
 */
#include "Velmora/intelligence/CanvasPreparedBatch.h"

#include "Velmora/canvas/CanvasCardPresentation.h"
#include "Velmora/intelligence/CanvasReadingPolicy.h"
#include "core/foundation/Graphemes.h"
#include "core/foundation/TextTrim.h"
#include "core/model/Availability.h"
#include "core/model/ReadableText.h"

#include <QHash>

#include <algorithm>

namespace velmora {

namespace prepared_batch {

constexpr int kPurposeLimit = 8000;
// One passage past the limit already settles the answer, so isLong adds up no more than this many.
constexpr int kLengthPassages = CanvasReadingPolicy::kBlockLimit + 1;

CanvasReadingSource withoutInput(std::vector<Block> blocks) {
  CanvasReadingSource source;
  source.blocks = std::move(blocks);
  return source;
}

// Rejected blocks that are not among these passages are left out, so rejecting something elsewhere
// does not make this card's source differ. Sorting gives the list one fixed order for the
// comparison with the previous input.
std::vector<QString> excludedIDs(const std::vector<CanvasReadingPassage>& passages,
                                 const std::set<ContentRef>& rejected) {
  std::vector<QString> ids;
  for (const ContentRef& ref : rejected) {
    if (!ref.isBlock()) continue;
    if (std::ranges::any_of(passages, [&](const CanvasReadingPassage& p) { return p.id == ref.rawID; }))
      ids.push_back(ref.rawID);
  }
  std::ranges::sort(ids);
  return ids;
}

} // namespace prepared_batch

bool CanvasReadingSource::isLong(const std::vector<CanvasReadingPassage>& passages) {
  int count = 0;
  int characters = 0;
  for (const CanvasReadingPassage& passage : passages) {
    if (isBlank(passage.text)) continue;
    if (++count > prepared_batch::kLengthPassages) break;
    // The cap still lets a single passage exceed the limit by itself, without counting the rest of
    // a very long text.
    characters += CanvasReadingPolicy::cappedCharacters(passage.text, CanvasReadingPolicy::kCharacterLimit + 1);
  }
  return count > CanvasReadingPolicy::kBlockLimit || characters > CanvasReadingPolicy::kCharacterLimit;
}

// The flag is true when a source was built and false when `previous` is handed back. `previous`
// may be null, and must belong to the same ref, since only its blocks are compared.
std::pair<CanvasReadingSource, bool> CanvasReadingSource::make(const ContentRef& ref, std::vector<Block> blocks,
                                                               const QString& purpose,
                                                               const std::set<ContentRef>& rejected,
                                                               const CanvasReadingSource* previous) {
  std::vector<CanvasReadingPassage> passages;
  bool reusable = false;
  if (previous && previous->blocks == blocks) {
    // Without an input the earlier source was a block or too short. Neither depends on purpose or
    // rejections, so the same blocks give the same result.
    if (!previous->input) return {*previous, false};
    passages = previous->input->passages;
    reusable = true;
  } else if (ref.isBlock()) {
    return {prepared_batch::withoutInput(std::move(blocks)), true};
  } else {
    passages.reserve(blocks.size());
    for (const Block& block : blocks) passages.push_back(CanvasReadingPassage::of(block));
  }

  if (!isLong(passages)) return {prepared_batch::withoutInput(std::move(blocks)), true};

  std::vector<QString> excluded = prepared_batch::excludedIDs(passages, rejected);
  // The passages are known to be equal here, so purpose and exclusions are all that is left to
  // compare before the fingerprints can be kept.
  if (reusable && previous->input->purpose == purpose && previous->input->excludedPassageIDs == excluded)
    return {*previous, false};

  CanvasReadingSource source;
  source.blocks = std::move(blocks);
  source.input = CanvasReadingInput{std::move(passages), purpose, std::nullopt, std::move(excluded)};
  const CanvasReadingFingerprints prints = CanvasReadingFingerprints::of(*source.input);
  source.fingerprint = prints.full;
  source.bodyFingerprint = prints.body;
  source.focusFingerprint = prints.focus;
  return {std::move(source), true};
}

// A manual title that is not blank wins over the centre's text; with neither, the purpose is
// empty. `fromTitle` may be null.
QString CanvasPreparedBatch::purpose(const Workspace& workspace, const Collection& library, bool* fromTitle) {
  if (fromTitle) *fromTitle = false;
  if (workspace.manualTitle && !isBlank(workspace.title)) {
    if (fromTitle) *fromTitle = true;
    return trimmedWhitespace(workspace.title);
  }
  if (workspace.center && isAvailable(library, *workspace.center)) {
    const QString text = velmora::text(library, *workspace.center);
    // The cut falls between graphemes, so a combined character is never split.
    return text.left(graphemePrefixLength(text, prepared_batch::kPurposeLimit));
  }
  return {};
}

// Empty only when the token is cancelled, which is checked before each card, so a partial batch is
// never returned. Refs that are not available get no card.
std::optional<CanvasPreparedBatch>
CanvasPreparedBatch::make(const CanvasReadingRequest& request, std::int64_t recordsRevision, const Workspace& workspace,
                          const Collection& library, const CanvasReadingRecords& records,
                          const CanvasPreparedCards& previous, const CancelToken& token) {
  bool purposeFromTitle = false;
  const QString workspacePurpose = purpose(workspace, library, &purposeFromTitle);

  // Stored readings by source, each group in reading-key order (the map's).
  QHash<QString, std::vector<const CanvasReadingRecord*>> bySource;
  // The pointers refer into `records`, which must stay unchanged until the call ends.
  for (const auto& [key, record] : records) bySource[record.sourceID].push_back(&record);

  std::set<ContentRef> rejected = workspace.excluded;
  rejected.insert(workspace.declined.begin(), workspace.declined.end());

  CanvasPreparedBatch batch;
  batch.request = request;
  batch.recordsRevision = recordsRevision;
  for (const ContentRef& ref : request.refs) {
    if (token.isCancelled()) return std::nullopt;
    if (!isAvailable(library, ref)) continue;
    const bool isCentre = workspace.center && *workspace.center == ref;
    // When the purpose was taken from the centre's own text, the centre card gets none, or it
    // would be read against itself. A manual title applies to it as well.
    const QString cardPurpose = isCentre && !purposeFromTitle ? QString() : workspacePurpose;
    const auto earlier = previous.find(ref);
    auto [source, built] = CanvasReadingSource::make(ref, content(library, ref), cardPurpose, rejected,
                                                     earlier == previous.end() ? nullptr : &earlier->second.source);
    if (built) ++batch.sourceBuildCount;

    CanvasPreparedCard card;
    if (source.input) {
      const auto stored = records.find(canvasReadingKey(workspace.id, ref));
      if (stored != records.end() && stored->second.decision.validated(*source.input)) {
        // A full match restores the whole record. If only the focus fingerprint matches, the
        // decision still serves as focus while card.record stays unset.
        if (stored->second.fingerprint == source.fingerprint) {
          card.record = stored->second;
          card.focus = stored->second.decision;
        } else if (stored->second.focusFingerprint == source.focusFingerprint) {
          card.focus = stored->second.decision;
        }
      }
      const auto group = bySource.constFind(ref.id());
      if (group != bySource.cend()) {
        // Readings of this source under any key may supply the overview, so the check uses a
        // neutral purpose and no exclusions. The first match in key order wins.
        const CanvasReadingInput cached{source.input->passages, QStringLiteral("cached context"), std::nullopt, {}};
        for (const CanvasReadingRecord* reading : *group) {
          if (reading->bodyFingerprint == source.bodyFingerprint && reading->decision.validated(cached)) {
            card.overview = reading->decision.overview;
            break;
          }
        }
      }
    }
    card.title = CanvasCardPresentation::title(ref, library);
    card.preview = CanvasPreviewContent::fromPrepared(source.blocks);
    // Moved last, because the preview above still reads the source's blocks.
    card.source = std::move(source);
    batch.cards.insert_or_assign(ref, std::move(card));
  }
  return batch;
}

} // namespace velmora
