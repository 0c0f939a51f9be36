/*
 * Ranks indexed passages against a query for search and for thought mentions, spending exact
 * scoring on as few of them as the result allows. layoutOf flattens the corpus into items and
 * passages; estimate, fed by slotsOf, or exactScan then gives passages a score and an error bound.
 * rankSearch and rankMentions turn these into a possible range per candidate and rescore the most
 * promising until the rest cannot change the outcome. Slots and estimates are matched to passages
 * by index alone, so they must come from the same layout.
 */
#include "Velmora/intelligence/MeaningRanking.h"

#include "Velmora/pickers/ThoughtMentionIndex.h"
#include "core/foundation/Graphemes.h"
#include "core/foundation/TextFolding.h"
#include "core/model/Availability.h"
#include "core/model/ReadableText.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <limits>
#include <thread>

namespace velmora::meaning {

namespace {

constexpr double lowest = -std::numeric_limits<double>::infinity();
// Below this many passages a second thread costs more than it saves.
constexpr std::size_t splitFrom = 30000;

// Length shared by two ranges, 0 when they merely touch or lie apart. Location 10 length 5 and
// location 12 length 8 give min(15, 20) - max(10, 12) = 3.
qsizetype overlapOf(qsizetype location, qsizetype length, qsizetype otherLocation, qsizetype otherLength) {
  return std::max<qsizetype>(0, std::min(location + length, otherLocation + otherLength) -
                                    std::max(location, otherLocation));
}

// Rescores candidates in order of their best possible score, in growing
// chunks, until `settled` says the leading ones are decided: every candidate
// not yet rescored ranks at most at the next one's upper bound.
template <class Candidate, class Rescore, class Settled>
void rescoreUntilSettled(std::vector<Candidate>& candidates, Rescore rescore, Settled settled) {
  // With the highest upper bound first, the first candidate not yet rescored limits all those
  // after it.
  std::sort(candidates.begin(), candidates.end(),
            [](const Candidate& a, const Candidate& b) { return a.upper > b.upper; });
  std::size_t done = 0;
  std::size_t chunk = 32;
  while (true) {
    const std::size_t end = std::min(candidates.size(), done + chunk);
    for (; done < end; ++done) rescore(candidates[done]);
    // Chunks of 32, 64 and 128 have covered 224 candidates after three rounds. Doubling keeps the
    // number of settled() calls small when many candidates are needed.
    chunk *= 2;
    const double boundary = done < candidates.size() ? candidates[done].upper : lowest;
    // Once all candidates are rescored, settled must return true or the loop would not end. An
    // empty list gets there in the first round.
    if (settled(boundary, done == candidates.size())) return;
  }
}

struct SearchCandidate {
  std::uint32_t item = 0;
  // Includes the title bonus, because it is compared with final ranks. The lower bound leaves the
  // bonus out, because it is compared with plain passage scores.
  double upper = 0;
  double lower = 0;
  double bonus = 0;
  bool ranked = false;
  double rank = 0;
  std::uint32_t best = 0; // passage index
};

// One thought with all its items over the threshold; its score is that of the best passage among
// them.
struct MentionCandidate {
  QString thoughtID;
  std::vector<std::uint32_t> items; // in corpus order
  double upper = lowest;
  double lower = lowest;
  bool ranked = false;
  double score = 0;
  std::uint32_t item = 0;
  std::uint32_t best = 0;
};

std::optional<double> scoreOf(const PassageEstimates& estimates, const ExactScore& exact, const IndexPassage& passage,
                              std::uint32_t index) {
  // A bound of 0 means the estimate is already exact, so the exact scorer need not run again.
  if (estimates.bound[index] == 0) return estimates.score[index];
  return exact(passage);
}

QString mentionText(const IndexItem& item, const IndexPassage& passage) {
  // A block item's text may open with its source line; the preview skips it.
  if (item.ref && item.ref->isBlock() && passage.text.startsWith(QStringLiteral("Source: "))) {
    // "Source: a", a line break and "Body" give "Body". Text without a line break is kept whole.
    const qsizetype newline = passage.text.indexOf(QLatin1Char('\n'));
    if (newline >= 0) return passage.text.mid(newline + 1);
  }
  return passage.text;
}

} // namespace

CorpusLayout layoutOf(const IndexCorpus& corpus) {
  CorpusLayout layout;
  layout.units = corpus.units();
  for (const auto& unit : layout.units)
    for (std::size_t i = 0; i < unit->items.size(); ++i) {
      CorpusLayout::Item entry;
      entry.item = &unit->items[i];
      // Items with 2 and 3 passages get first 0 and 2, so the second owns passages 2 to 4. An item
      // without passages has count 0 and drops out of the ranking.
      entry.first = std::uint32_t(layout.passages.size());
      entry.count = std::uint32_t(unit->passages[i].size());
      for (const IndexPassage& passage : unit->passages[i]) layout.passages.push_back(&passage);
      layout.items.push_back(entry);
    }
  return layout;
}

std::vector<std::int32_t> slotsOf(const CorpusLayout& layout, const SearchCopy& copy) {
  std::vector<std::int32_t> slots(layout.passages.size(), -1);
  for (std::size_t i = 0; i < layout.passages.size(); ++i) {
    const IndexPassage& passage = *layout.passages[i];
    const std::int32_t slot = copy.slot(passage.id);
    // A row with another fingerprint does not belong to the passage as it is now, so it counts as
    // missing and the slot stays -1.
    if (slot >= 0 && copy.row(slot).fingerprint == passage.fingerprint) slots[i] = slot;
  }
  return slots;
}

PassageEstimates estimate(const CorpusLayout& layout, const std::vector<std::int32_t>& slots, const SearchCopy& copy,
                          const std::vector<double>& query) {
  PassageEstimates estimates;
  estimates.score.assign(slots.size(), 0);
  // A negative bound marks a passage without an estimate, and both rankings skip it. The score of
  // 0 beside it means nothing.
  estimates.bound.assign(slots.size(), -1);
  const QuantisedQuery quantised = SearchCopy::quantise(query);
  const auto dimension = std::int32_t(query.size());
  auto run = [&](std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) {
      const std::int32_t slot = slots[i];
      // Vectors of different dimensions cannot be compared, so such a passage keeps its bound of
      // -1.
      if (slot < 0 || copy.row(slot).dimension != dimension) continue;
      const SearchCopy::Estimate guess = copy.estimate(quantised, slot);
      estimates.score[i] = guess.score;
      estimates.bound[i] = guess.bound;
    }
  };
  if (slots.size() < splitFrom || dimension == 0) {
    run(0, slots.size());
  } else {
    // The halves write to separate indices of vectors that already have their full size, so no
    // lock is needed. The join must come before the return, since the thread writes into this
    // function's locals.
    const std::size_t half = slots.size() / 2;
    std::thread other(run, half, slots.size());
    run(0, half);
    other.join();
  }
  (void)layout;
  return estimates;
}

PassageEstimates exactScan(const CorpusLayout& layout, const ExactScore& exact) {
  PassageEstimates estimates;
  estimates.score.assign(layout.passages.size(), 0);
  estimates.bound.assign(layout.passages.size(), -1);
  for (std::size_t i = 0; i < layout.passages.size(); ++i)
    if (const std::optional<double> score = exact(*layout.passages[i])) {
      estimates.score[i] = *score;
      // Upper and lower bounds then coincide, and the rankings take the score as it stands. A
      // passage without an exact score keeps -1.
      estimates.bound[i] = 0;
    }
  return estimates;
}

// Reads as many values as the query holds, so stored must point to at least that many.
double exactDot(const double* stored, const std::vector<double>& query) {
  double sum = 0;
  for (std::size_t i = 0; i < query.size(); ++i) sum += stored[i] * query[i];
  return sum;
}

// Picks the block to show for a passage. A block item answers with its own id; otherwise the first
// block that shares text with the query's first literal hit wins, then the block covering most of
// the passage. Without any overlapping block there is no answer.
std::optional<QString> matchedBlock(const IndexItem& item, const IndexPassage& passage, const QString& query) {
  if (item.ref && item.ref->isBlock()) return item.ref->rawID;
  const TextRange range = passage.range;
  std::optional<std::pair<qsizetype, qsizetype>> found;
  const QString trimmed = query.trimmed();
  if (!trimmed.isEmpty()) {
    const QStringView within = QStringView(item.text).mid(range.location, range.length);
    const auto hits = findAll(foldForSearch(within), trimmed);
    // Hits are counted from the start of the passage, block spans from the start of the item's
    // text. A hit at 4 in a passage starting at 100 becomes 104.
    if (!hits.empty()) found = std::pair{hits.front().first + range.location, hits.front().second};
  }
  std::vector<const SearchBlockSpan*> candidates;
  for (const SearchBlockSpan& span : item.blockSpans)
    if (overlapOf(span.location, span.length, range.location, range.length) >= 1) candidates.push_back(&span);
  if (found)
    for (const SearchBlockSpan* span : candidates)
      if (overlapOf(span->location, span->length, found->first, found->second) >= 1) return span->blockID;
  if (candidates.empty()) return std::nullopt;
  const SearchBlockSpan* widest = candidates.front();
  qsizetype widestOverlap = overlapOf(widest->location, widest->length, range.location, range.length);
  for (const SearchBlockSpan* span : candidates) {
    const qsizetype overlap = overlapOf(span->location, span->length, range.location, range.length);
    // The strict comparison keeps the earlier block on a tie: overlaps of 5, 9 and 9 choose the
    // second.
    if (overlap > widestOverlap) {
      widest = span;
      widestOverlap = overlap;
    }
  }
  return widest->blockID;
}

std::vector<SearchMatch> rankSearch(const CorpusLayout& layout, const PassageEstimates& estimates,
                                    const ExactScore& exact, const Collection& library, const QString& query) {
  std::vector<SearchCandidate> candidates;
  for (std::uint32_t i = 0; i < layout.items.size(); ++i) {
    const CorpusLayout::Item& entry = layout.items[i];
    double upper = lowest;
    double lower = lowest;
    for (std::uint32_t p = entry.first; p < entry.first + entry.count; ++p) {
      if (estimates.bound[p] < 0) continue;
      // The item's best score lies between the largest low end and the largest high end. Passages
      // at 0.50 ± 0.02 and 0.40 ± 0.05 give lower 0.48 and upper 0.52; the second reaches 0.45 at
      // most, so rescoring skips it.
      upper = std::max(upper, estimates.score[p] + estimates.bound[p]);
      lower = std::max(lower, estimates.score[p] - estimates.bound[p]);
    }
    // Tested before the bonus is added, so a matching title cannot lift an item over the
    // threshold. An item without estimates still has minus infinity here and is dropped.
    if (!(upper > searchThreshold)) continue;
    SearchCandidate candidate;
    candidate.item = i;
    candidate.lower = lower;
    // An empty query is found in every title; it earns nothing.
    candidate.bonus = !query.isEmpty() && entry.item->title.contains(query, Qt::CaseInsensitive) ? titleBonus : 0;
    candidate.upper = upper + candidate.bonus;
    candidates.push_back(candidate);
  }

  auto rescore = [&](SearchCandidate& candidate) {
    const CorpusLayout::Item& entry = layout.items[candidate.item];
    std::optional<double> best;
    for (std::uint32_t p = entry.first; p < entry.first + entry.count; ++p) {
      // A passage that cannot reach the item's proven floor is never its best.
      if (estimates.bound[p] < 0 || estimates.score[p] + estimates.bound[p] < candidate.lower) continue;
      const std::optional<double> score = scoreOf(estimates, exact, *layout.passages[p], p);
      if (!score) continue;
      if (!best || *score > *best) {
        best = score;
        candidate.best = p;
      }
    }
    // The upper bound was merely a possibility, so the exact score has to pass the threshold too.
    candidate.ranked = best && *best > searchThreshold;
    if (candidate.ranked) candidate.rank = *best + candidate.bonus;
  };

  std::vector<SearchMatch> matches;
  auto settled = [&](double boundary, bool all) {
    std::vector<const SearchCandidate*> order;
    // A rank equal to the boundary is not decided yet: a candidate still waiting could reach the
    // same rank and come first by its id.
    for (const SearchCandidate& candidate : candidates)
      if (candidate.ranked && (all || candidate.rank > boundary)) order.push_back(&candidate);
    std::sort(order.begin(), order.end(), [&](const SearchCandidate* a, const SearchCandidate* b) {
      if (a->rank != b->rank) return a->rank > b->rank;
      // Ids settle equal ranks, so the order does not depend on how the sort treats ties.
      return layout.items[a->item].item->id < layout.items[b->item].item->id;
    });
    // Each round rebuilds the list from the longer decided order, so the counts per thought start
    // again as well.
    matches.clear();
    QHash<QString, int> perThought;
    for (const SearchCandidate* candidate : order) {
      if (matches.size() == mostMatches) break;
      const IndexItem& item = *layout.items[candidate->item].item;
      const IndexPassage& passage = *layout.passages[candidate->best];
      SearchMatch match;
      match.score = candidate->rank;
      // An item without a ref stands for its workspace and is not subject to the limit per
      // thought.
      if (!item.ref) {
        match.workspaceID = item.workspaceID;
        match.title = item.title;
        match.preview = item.text.left(graphemePrefixLength(item.text, 180));
        matches.push_back(std::move(match));
        continue;
      }
      const Thought* thought = source(library, *item.ref);
      if (!thought || !isAvailable(library, *item.ref)) continue;
      int& count = perThought[thought->id];
      // Skipped candidates take no place in the list, which is why completeness is judged by
      // matches and not by the number of ranked candidates.
      if (count >= mostPerThought) continue;
      ++count;
      const std::optional<QString> block = matchedBlock(item, passage, query);
      // With a block, the excerpt comes from the library's current text; without one, from the
      // indexed passage.
      const QString text = block ? velmora::text(library, ContentRef::block(*block)) : passage.text;
      const QString excerpt = ThoughtMentionIndex::excerpt(text, query);
      const std::optional<QString> title = generatedTitle(library, *item.ref);
      match.ref = item.ref;
      match.title = title.value_or(excerpt);
      match.preview = excerpt;
      match.isContentPreview = !title;
      match.passageID = block;
      matches.push_back(std::move(match));
    }
    return all || matches.size() == mostMatches;
  };
  rescoreUntilSettled(candidates, rescore, settled);
  return matches;
}

std::vector<SearchMatch> rankMentions(const CorpusLayout& layout, const PassageEstimates& estimates,
                                      const ExactScore& exact, const Collection& library, const QString& query,
                                      const std::optional<QString>& excluded) {
  // Thoughts that some passage may carry over the threshold, with their
  // items; availability is asked only of those.
  std::vector<MentionCandidate> candidates;
  QHash<QString, std::size_t> candidateOf;
  for (std::uint32_t i = 0; i < layout.items.size(); ++i) {
    const CorpusLayout::Item& entry = layout.items[i];
    double upper = lowest;
    double lower = lowest;
    for (std::uint32_t p = entry.first; p < entry.first + entry.count; ++p) {
      if (estimates.bound[p] < 0) continue;
      upper = std::max(upper, estimates.score[p] + estimates.bound[p]);
      lower = std::max(lower, estimates.score[p] - estimates.bound[p]);
    }
    if (!(upper > mentionThreshold)) continue;
    const IndexItem& item = *entry.item;
    if (!item.ref) continue;
    const Thought* thought = source(library, *item.ref);
    if (!thought || (excluded && *excluded == thought->id) || !isAvailable(library, *item.ref)) continue;
    auto slot = candidateOf.constFind(thought->id);
    if (slot == candidateOf.constEnd()) {
      // The map holds positions, not pointers, because adding a candidate may move the vector.
      // They are valid just while collecting, since rescoring sorts the candidates.
      slot = candidateOf.insert(thought->id, candidates.size());
      candidates.emplace_back();
      candidates.back().thoughtID = thought->id;
    }
    MentionCandidate& candidate = candidates[slot.value()];
    candidate.items.push_back(i);
    candidate.upper = std::max(candidate.upper, upper);
    candidate.lower = std::max(candidate.lower, lower);
  }

  auto rescore = [&](MentionCandidate& candidate) {
    std::optional<double> best;
    for (std::uint32_t i : candidate.items) {
      const CorpusLayout::Item& entry = layout.items[i];
      for (std::uint32_t p = entry.first; p < entry.first + entry.count; ++p) {
        if (estimates.bound[p] < 0 || estimates.score[p] + estimates.bound[p] < candidate.lower) continue;
        const std::optional<double> score = scoreOf(estimates, exact, *layout.passages[p], p);
        // Scores at or below the threshold are dropped here, so having a best score at all means
        // the thought qualifies. Equal scores keep the earlier passage.
        if (!score || *score <= mentionThreshold || (best && *best >= *score)) continue;
        best = score;
        candidate.item = i;
        candidate.best = p;
      }
    }
    candidate.ranked = best.has_value();
    if (best) candidate.score = *best;
  };

  // These pointers outlive the rescoring because the candidates are sorted before the first round
  // and stay in place afterwards.
  std::vector<const MentionCandidate*> order;
  auto settled = [&](double boundary, bool all) {
    order.clear();
    for (const MentionCandidate& candidate : candidates)
      if (candidate.ranked && (all || candidate.score > boundary)) order.push_back(&candidate);
    // Counting is enough here: a thought has one candidate, and availability was checked while
    // collecting. The order may hold more than needed, so it is sorted and cut after the loop.
    return all || order.size() >= mostMentions;
  };
  rescoreUntilSettled(candidates, rescore, settled);
  std::sort(order.begin(), order.end(), [](const MentionCandidate* a, const MentionCandidate* b) {
    if (a->score != b->score) return a->score > b->score;
    return a->thoughtID < b->thoughtID;
  });
  if (order.size() > mostMentions) order.resize(mostMentions);

  std::vector<SearchMatch> matches;
  for (const MentionCandidate* candidate : order) {
    const ContentRef ref = ContentRef::thought(candidate->thoughtID);
    const IndexItem& item = *layout.items[candidate->item].item;
    SearchMatch match;
    match.ref = ref;
    const std::optional<QString> title = generatedTitle(library, ref);
    if (title) {
      match.title = *title;
    } else {
      // A thought without a generated title shows the start of its writing, or a fixed label when
      // that is empty too.
      match.title = preview(library, ref, 72);
      if (match.title.isEmpty()) match.title = QStringLiteral("Untitled thought");
    }
    match.preview = ThoughtMentionIndex::excerpt(mentionText(item, *layout.passages[candidate->best]), query);
    match.score = candidate->score;
    match.isContentPreview = !title;
    matches.push_back(std::move(match));
  }
  return matches;
}

} // namespace velmora::meaning
