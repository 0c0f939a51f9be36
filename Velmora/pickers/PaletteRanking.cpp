/*
 * Prepares the names of the palette's entries once, then orders the entries for each query. The
 * constructor keeps the names in the order of the items, and rank returns indexes into that order,
 * so its result is only meaningful beside the list the ranking was built from.
 */
#include "Velmora/pickers/PaletteRanking.h"

#include "Velmora/pickers/SlashCommandMatcher.h"

#include <algorithm>
#include <numeric>

namespace velmora {

PaletteRanking::PaletteRanking(const std::vector<PaletteItem>& items) {
  names_.reserve(items.size());
  for (const PaletteItem& entry : items) {
    std::vector<CommandText> names;
    names.reserve(static_cast<std::size_t>(entry.aliases.size()) + 1);
    // The title goes first because the index is added to the score: an exact title scores 0, an
    // exact second alias 2, and a title that only begins with the query 1000.
    names.emplace_back(entry.title);
    for (const QString& alias : entry.aliases) names.emplace_back(alias);
    names_.push_back(std::move(names));
  }
}

std::vector<std::size_t> PaletteRanking::rank(const SlashCommandMatcher& matcher) const {
  std::vector<std::size_t> kept;
  if (!matcher.hasCharacters()) {
    if (!matcher.isEmpty()) return kept;
    kept.resize(names_.size());
    std::iota(kept.begin(), kept.end(), std::size_t{0});
    return kept;
  }
  struct Scored {
    int score;
    std::size_t position;
  };
  std::vector<Scored> scored;
  for (std::size_t i = 0; i < names_.size(); ++i) {
    std::optional<int> best;
    const std::vector<CommandText>& names = names_[i];
    for (std::size_t j = 0; j < names.size(); ++j) {
      const std::optional<int> value = matcher.score(names[j]);
      if (value && (!best || *value + static_cast<int>(j) < *best)) best = *value + static_cast<int>(j);
    }
    if (best) scored.push_back({*best, i});
  }
  std::ranges::stable_sort(scored, {}, &Scored::score);
  kept.reserve(scored.size());
  for (const Scored& entry : scored) kept.push_back(entry.position);
  return kept;
}

} // namespace velmora
