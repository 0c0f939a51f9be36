/*
 * Picks fixed wording from the palette's state, keeping no state of its own. Where several
 * conditions hold at once, the order of the checks decides which text wins.
 */
#include "Velmora/library/PaletteTexts.h"

namespace velmora {

QString palettePlaceholder(SearchScope scope) {
  switch (scope) {
  case SearchScope::all: return QStringLiteral("Search in your own words…");
  case SearchScope::thoughts: return QStringLiteral("Find a thought…");
  case SearchScope::workspaces: return QStringLiteral("Find a workspace…");
  }
  return {};
}

QString scopeTitle(SearchScope scope) {
  switch (scope) {
  case SearchScope::all: return QStringLiteral("Everything");
  case SearchScope::thoughts: return QStringLiteral("Thoughts");
  case SearchScope::workspaces: return QStringLiteral("Workspaces");
  }
  return {};
}

// Compares a row only with the one before it, so the rows must already be grouped by kind for each
// header to show once. For two workspaces followed by two thoughts, headers stand at rows 0 and 2.
std::optional<QString> paletteHeader(const std::vector<SearchMatch>& results, std::size_t index, SearchScope scope,
                                     const QString& query, bool anyTask) {
  if (scope != SearchScope::all || index >= results.size()) return std::nullopt;
  const bool workspace = results[index].workspaceID.has_value();
  // Row 0 has no predecessor; testing index first keeps index - 1 from wrapping.
  if (index > 0 && results[index - 1].workspaceID.has_value() == workspace) return std::nullopt;
  if (workspace) return QStringLiteral("Workspaces");
  if (query.isEmpty()) return QStringLiteral("Recent thoughts");
  return anyTask ? QStringLiteral("Thoughts & tasks") : QStringLiteral("Thoughts");
}

PaletteEmptyState paletteEmptyState(const QString& query, SearchScope scope) {
  if (!query.isEmpty()) return {QStringLiteral("No matches yet."), QStringLiteral("Try another word or description.")};
  if (scope == SearchScope::workspaces) return {QStringLiteral("No saved workspaces yet."), std::nullopt};
  return {QStringLiteral("Your writing will appear here."), std::nullopt};
}

// A failed search by meaning outranks a running search, which outranks the query and the scope.
QString paletteStatus(bool failedByMeaning, bool searching, const QString& query, SearchScope scope) {
  if (failedByMeaning) return QStringLiteral("Showing text matches · Search by meaning unavailable");
  if (searching) return QStringLiteral("Searching…");
  if (!query.isEmpty()) return QStringLiteral("Search across your writing and workspaces");
  // Scope all has returned no text here, so its title never reads "All everything"; thoughts gives
  // "All thoughts".
  if (scope != SearchScope::all) return QStringLiteral("All ") + scopeTitle(scope).toLower();
  return QStringLiteral("Recent writing and workspaces");
}

} // namespace velmora
