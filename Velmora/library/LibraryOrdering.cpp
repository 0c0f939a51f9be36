/*
 * Sorts search rows in place: each row is moved into an entry that carries its sort keys, the
 * entries are sorted, and the rows are moved back. Because ids settle ties, the result doesn't
 * depend on the order in which the search found the rows.
 */
#include "Velmora/library/LibraryOrdering.h"

#include "core/model/Availability.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>

namespace velmora {

namespace {

struct KeyedRow {
  QString id;
  std::optional<Timestamp> created;
  SearchMatch row;
};

} // namespace

void orderLibraryRows(std::vector<SearchMatch>& rows, const Collection& library, SearchScope scope) {
  if (rows.size() < 2) return;
  // Ids are computed once per row, not once per comparison.
  std::vector<KeyedRow> keyed;
  keyed.reserve(rows.size());
  for (SearchMatch& row : rows) {
    std::optional<Timestamp> created;
    // Rows without a reference, with a workspace id or whose source isn't found keep an empty
    // date.
    if (scope != SearchScope::workspaces && row.ref && !row.workspaceID)
      if (const Thought* thought = source(library, *row.ref)) created = thought->created;
    // Read before the row is moved from on the next line.
    QString id = row.id();
    keyed.push_back({std::move(id), created, std::move(row)});
  }
  if (scope == SearchScope::workspaces) {
    // A fixed locale: the order must not change with the process's locale
    // (the C locale compares digits as text).
    QCollator collator{QLocale(QLocale::English, QLocale::UnitedStates)};
    // With this, "Note 2" comes before "note 10".
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::sort(keyed.begin(), keyed.end(), [&](const KeyedRow& a, const KeyedRow& b) {
      const int order = collator.compare(a.row.title, b.row.title);
      if (order != 0) return order < 0;
      return a.id < b.id;
    });
  } else {
    std::sort(keyed.begin(), keyed.end(), [](const KeyedRow& a, const KeyedRow& b) {
      if (a.created != b.created) {
        // The dates differ here, so at most one is empty; two empty ones go on to the ids.
        if (!a.created) return false;
        if (!b.created) return true;
        return *a.created > *b.created;
      }
      return a.id < b.id;
    });
  }
  for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = std::move(keyed[i].row);
}

} // namespace velmora
