#pragma once
// The palette's filter: each entry's names (its title, then its aliases)
// folded and split once, so a keystroke only scores. An entry's score is
// the least over its names of the matcher's score plus the name's position;
// entries without a scoring name drop out, ties keep the list's order.
// Without query characters every entry stays for a blank query and none
// for a query of punctuation only.

#include "Velmora/pickers/CommandText.h"
#include "Velmora/pickers/EditorCommandCatalog.h"

#include <vector>

namespace velmora {

class SlashCommandMatcher;

class PaletteRanking {
public:
  PaletteRanking() = default;
  explicit PaletteRanking(const std::vector<PaletteItem>& items);

  // Positions of the entries kept, best first.
  std::vector<std::size_t> rank(const SlashCommandMatcher& matcher) const;
  std::size_t size() const { return names_.size(); }

private:
  std::vector<std::vector<CommandText>> names_;
};

} // namespace velmora
