#pragma once
// Ranking the index by meaning for one query vector: the search palette's
// matches (thoughts, blocks and workspaces, at most 16, two per thought) and
// the mention picker's (whole thoughts, at most 8, never the one being
// edited).
//
// Scoring runs in two stages. Every passage first gets an estimate with a
// bound from the quantised copy (PassageEstimates); only the items that the
// estimates cannot place — near the threshold, or near a neighbour they are
// ordered against — are rescored in double from their stored rows, in order
// of their best possible score, until the leading matches are settled. The
// result is the one a double scan of every stored row gives: the same
// matches, scores and order.

#include "Velmora/intelligence/IndexCorpus.h"
#include "Velmora/intelligence/SearchCopy.h"

#include "Velmora/store/SearchMatch.h"
#include "core/model/Collection.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace velmora {

namespace meaning {

inline constexpr double searchThreshold = 0.18;
inline constexpr double titleBonus = 0.18;
inline constexpr double mentionThreshold = 0.22;
inline constexpr std::size_t mostMatches = 16;
inline constexpr int mostPerThought = 2;
inline constexpr std::size_t mostMentions = 8;

// The corpus flattened: every item with the run of its passages.
struct CorpusLayout {
  struct Item {
    const IndexItem* item = nullptr;
    std::uint32_t first = 0; // into passages
    std::uint32_t count = 0;
  };
  std::vector<std::shared_ptr<const IndexUnit>> units; // keeps the pointers valid
  std::vector<Item> items;
  std::vector<const IndexPassage*> passages;
};
CorpusLayout layoutOf(const IndexCorpus& corpus);

// The copy's row of each passage, or -1 when it has none of the passage's
// fingerprint (never embedded, or its text changed since).
std::vector<std::int32_t> slotsOf(const CorpusLayout& layout, const SearchCopy& copy);

// Per passage: a score and how far the exact one may lie from it; a negative
// bound marks a passage that is not scored. A bound of zero means the score
// is exact.
struct PassageEstimates {
  std::vector<double> score;
  std::vector<double> bound;
};

// Estimates from the quantised copy; rows of another length than the query
// are not scored. Splits the work over two threads for large indexes.
PassageEstimates estimate(const CorpusLayout& layout, const std::vector<std::int32_t>& slots, const SearchCopy& copy,
                          const std::vector<double>& query);

// The exact double score of a passage from its stored row, or nothing when
// that row is missing, stale or of another length.
using ExactScore = std::function<std::optional<double>(const IndexPassage&)>;

// Every passage scored exactly (bound zero): the reference scan.
PassageEstimates exactScan(const CorpusLayout& layout, const ExactScore& exact);

// Σ stored[i]·query[i] in order, as the exact score is defined.
double exactDot(const double* stored, const std::vector<double>& query);

std::vector<SearchMatch> rankSearch(const CorpusLayout& layout, const PassageEstimates& estimates,
                                    const ExactScore& exact, const Collection& library, const QString& query);

std::vector<SearchMatch> rankMentions(const CorpusLayout& layout, const PassageEstimates& estimates,
                                      const ExactScore& exact, const Collection& library, const QString& query,
                                      const std::optional<QString>& excluded);

// The block a match of `item` points into, for the passage that scored it.
std::optional<QString> matchedBlock(const IndexItem& item, const IndexPassage& passage, const QString& query);

} // namespace meaning

} // namespace velmora
