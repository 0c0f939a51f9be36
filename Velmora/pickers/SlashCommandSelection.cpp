/*
 * Finds block kinds by typed names and keeps the slash picker's highlight on one of them. A table
 * built on first use holds each kind's names, both as plain strings and as prepared text, indexed
 * by the kind's enum value. rankKinds scores the prepared text; update ranks all kinds afresh for
 * a changed query and highlights the best, and move then steps through those results.
 */
#include "Velmora/pickers/SlashCommandSelection.h"

#include "Velmora/pickers/SlashCommandMatcher.h"

#include "core/foundation/RawStrings.h"

#include <algorithm>
#include <array>

namespace velmora {

namespace {

using K = BlockKind;

struct KindAliases {
  K kind;
  QStringList names;
};

// Folded and split once per process: the names never change.
struct AliasTable {
  // Lookups index by enum value without a bounds check, so every kind's value must be below 21. A
  // new kind needs a row below and a larger size in both arrays.
  std::array<QStringList, 21> names;
  std::array<std::vector<CommandText>, 21> texts;

  AliasTable() {
    // The order of the rows is free, since each is stored under its kind's value. The order of
    // names within a row matters, because a later name adds its position to the score.
    const KindAliases rows[] = {
        {K::paragraph, {"text", "paragraph", "plain text", "body"}},
        {K::heading1, {"heading 1", "h1", "large heading", "first level heading", "heading level 1", "heading one"}},
        {K::heading2,
         {"heading 2", "h2", "subheading", "small heading", "second level heading", "heading level 2", "heading two"}},
        {K::heading3, {"heading 3", "h3", "third level heading", "heading level 3", "heading three"}},
        {K::bullet, {"bulleted list", "bullet", "unordered list", "ul"}},
        {K::numbered, {"numbered list", "number", "ordered list", "ol"}},
        {K::todo, {"to-do list", "todo", "to do", "checkbox", "checklist", "task"}},
        {K::quote, {"quote", "blockquote", "quotation"}},
        {K::callout, {"callout", "note", "tip", "highlight box"}},
        {K::toggle, {"toggle", "collapse", "fold", "details", "section"}},
        {K::code, {"code block", "code", "snippet", "programming"}},
        {K::divider, {"divider", "line", "separator", "horizontal rule"}},
        {K::table, {"simple table", "table", "grid"}},
        {K::image, {"image", "photo", "picture", "screenshot"}},
        {K::video, {"video", "movie", "clip", "youtube"}},
        {K::audio, {"audio", "sound", "recording", "music"}},
        {K::file, {"file", "attachment", "document"}},
        {K::pdf, {"pdf", "paper"}},
        {K::bookmark, {"bookmark", "web link", "website"}},
        {K::equation, {"equation", "math", "latex", "formula"}},
        {K::contents, {"table of contents", "toc", "outline"}},
    };
    for (const KindAliases& row : rows) {
      const auto index = static_cast<std::size_t>(row.kind);
      names[index] = row.names;
      for (const QString& name : row.names) texts[index].emplace_back(name);
    }
  }
};

const AliasTable& aliasTable() {
  // Built by the first caller and kept until the process ends, so the references handed out by
  // aliases stay valid.
  static const AliasTable table;
  return table;
}

} // namespace

std::vector<BlockKind> rankKinds(const SlashCommandMatcher& matcher, std::span<const BlockKind> kinds) {
  if (!matcher.hasCharacters()) {
    if (!matcher.isEmpty()) return {};
    return {kinds.begin(), kinds.end()};
  }
  struct Ranked {
    int score;
    BlockKind kind;
  };
  std::vector<Ranked> ranked;
  const AliasTable& table = aliasTable();
  for (const BlockKind kind : kinds) {
    std::optional<int> best;
    const std::vector<CommandText>& names = table.texts[static_cast<std::size_t>(kind)];
    for (std::size_t position = 0; position < names.size(); ++position) {
      const std::optional<int> score = matcher.score(names[position]);
      // For "table", the table kind gets 2000 from "simple table" but 0 + 1 from its second name,
      // so 1 is kept. The contents kind gets 1000 from "table of contents" and comes after it.
      if (score && (!best || *score + static_cast<int>(position) < *best)) best = *score + static_cast<int>(position);
    }
    if (best) ranked.push_back({*best, kind});
  }
  // Stability matters for a query such as "heading", where the three heading kinds all score 1000
  // and should stay in the given order.
  std::ranges::stable_sort(ranked, {}, &Ranked::score);
  std::vector<BlockKind> result;
  result.reserve(ranked.size());
  for (const Ranked& entry : ranked) result.push_back(entry.kind);
  return result;
}

void SlashCommandSelection::update(const QString& nextQuery) {
  // Returning here keeps a highlight the user has moved; going on would put it back on the first
  // result.
  if (nextQuery == query) return;
  query = nextQuery;
  // Ranking starts from all kinds and not from the last results, so kinds that dropped out return
  // when the query is shortened.
  const std::vector<BlockKind> kinds = allKinds();
  results = rankKinds(SlashCommandMatcher(query), kinds);
  selected = results.empty() ? std::nullopt : std::optional<BlockKind>(results.front());
}

void SlashCommandSelection::move(int delta) {
  // The clamp below needs at least one result, as its upper bound would otherwise be -1.
  if (results.empty()) {
    selected.reset();
    return;
  }
  const auto found = selected ? std::ranges::find(results, *selected) : results.end();
  // A missing highlight, or one that is not among the results, counts as the first position before
  // the step is applied.
  const qsizetype current = found == results.end() ? 0 : found - results.begin();
  // With three results and the second highlighted, a delta of 5 stops at index 2 and a delta of -3
  // at index 0.
  const qsizetype next = std::clamp<qsizetype>(current + delta, 0, static_cast<qsizetype>(results.size()) - 1);
  selected = results[static_cast<std::size_t>(next)];
}

const QStringList& SlashCommandSelection::aliases(BlockKind kind) {
  return aliasTable().names[static_cast<std::size_t>(kind)];
}

std::vector<BlockKind> SlashCommandSelection::allKinds() {
  std::vector<BlockKind> kinds;
  for (const BlockKind kind : allCases<BlockKind>()) kinds.push_back(kind);
  return kinds;
}

} // namespace velmora
