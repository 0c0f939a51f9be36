#pragma once
// The slash picker's state as a value: the query typed after the slash, the
// block kinds it names (best first) and the highlighted one. Every kind is
// matched through its fixed list of names; a name's position in its list is
// added to its score.

#include "core/model/BlockKind.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <span>
#include <vector>

namespace velmora {

class SlashCommandMatcher;

// Ranks `kinds` (in the given order) for a matcher: each kind's least
// alias score plus the alias's position; kinds without a scoring alias are
// left out. With no query characters every kind stays when the query is
// blank and none does otherwise. Ties keep the given order.
std::vector<BlockKind> rankKinds(const SlashCommandMatcher& matcher, std::span<const BlockKind> kinds);

struct SlashCommandSelection {
  QString query;
  std::vector<BlockKind> results = allKinds();
  std::optional<BlockKind> selected = BlockKind::paragraph;

  // Filters for a new query; nothing changes when it is the same query.
  void update(const QString& nextQuery);
  // Moves the highlight by `delta`, clamped to the results (no wrapping).
  void move(int delta);

  // The names each kind answers to, the first being its label's words.
  static const QStringList& aliases(BlockKind kind);
  static std::vector<BlockKind> allKinds();
};

} // namespace velmora
