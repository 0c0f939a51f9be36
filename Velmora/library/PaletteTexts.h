#pragma once
// The words the search palette shows around its results: the field's
// placeholder and the scope tabs, the section headers between runs of
// workspaces and writing, the empty state and the footer's status line.
// Pure functions of what the palette shows; the raw query (not trimmed)
// decides the wording, as a query of spaces still reads as a search.

#include "Velmora/store/SearchMatch.h"
#include "Velmora/store/SearchScope.h"

#include <QString>

#include <optional>
#include <vector>

namespace velmora {

QString palettePlaceholder(SearchScope scope);
QString scopeTitle(SearchScope scope);

// The header shown above row `index`, when one is due there: only in scope
// all, at the first row and wherever workspaces and writing alternate.
// `anyTask` is whether some row of the list is a standalone task.
std::optional<QString> paletteHeader(const std::vector<SearchMatch>& results, std::size_t index, SearchScope scope,
                                     const QString& query, bool anyTask);

struct PaletteEmptyState {
  QString title;
  std::optional<QString> detail;
};
PaletteEmptyState paletteEmptyState(const QString& query, SearchScope scope);

QString paletteStatus(bool failedByMeaning, bool searching, const QString& query, SearchScope scope);

} // namespace velmora
