#pragma once
// The Library page's state, one per store for its whole life so the page
// keeps it while hidden: the filter text, the category, the rows of the last
// finished load and what they were loaded for, the highlight, the row the
// list is scrolled to, whether a load runs and the last load's failure.
//
// It loads nothing itself. A new filter or category invalidates at once: a
// fresh request id (so a load still running is dropped when it returns), no
// rows, no highlight, no scroll position, nothing loaded, loading. The rows
// are shown only while they were loaded for the current filter and category;
// whether they are current for the library's content is the page's test
// (the rows stay, disabled, until the reload arrives). GUI thread only.

#include "Velmora/store/NavigationSnapshots.h"
#include "Velmora/store/StoreSeams.h"

#include <QObject>
#include <QString>
#include <QStringView>
#include <QUuid>

#include <optional>
#include <vector>

namespace velmora {

// Whether the match's id ("t:", "b:" or "w:" and an id) is `id`, without
// making the match's id: lists of thousands are searched for a highlight.
bool searchMatchHasID(const SearchMatch& match, QStringView id);

class LibrarySession final : public QObject, public LibraryPageSeam {
  Q_OBJECT
public:
  LibrarySession();

  const QString& query() const { return query_; }
  void setQuery(const QString& query);
  SearchScope scope() const override { return scope_; }
  // The category tabs' and the store's way in: a different category also
  // forgets the highlight and the scroll position.
  void setScope(SearchScope scope) override;
  void setScopeChanged(std::function<void(SearchScope)> callback) override { scopeChanged_ = std::move(callback); }
  void renewRequest() override;

  // The loaded rows while they belong to the current filter and category.
  const std::vector<SearchMatch>& results() const;
  const std::vector<SearchMatch>& matches() const { return matches_.vector(); }

  const PaletteSelection& selection() const { return selection_; }
  void setSelection(PaletteSelection selection);
  const std::optional<QString>& scrollID() const { return scrollID_; }
  void setScrollID(std::optional<QString> id);
  bool loading() const { return loading_; }
  const std::optional<QString>& error() const { return error_; }
  const std::optional<QString>& loadedQuery() const { return loadedQuery_; }
  const std::optional<SearchScope>& loadedScope() const { return loadedScope_; }
  const std::optional<SearchContentRevision>& contentRevision() const { return contentRevision_; }
  const QUuid& requestID() const { return requestID_; }
  // Moves whenever the loaded rows or what they were loaded for change, so
  // the page can tell a new list from a refresh of the same one.
  int rowsVersion() const { return rowsVersion_; }

  // A load starts (clearing an old failure), finishes, or fails.
  void beginLoad();
  void finishLoad(const QString& query, SearchScope scope, SearchContentRevision revision,
                  std::vector<SearchMatch> rows);
  void failLoad(const QString& message);

  LibrarySnapshot snapshot() const override;
  void restore(const LibrarySnapshot& snapshot) override;

Q_SIGNALS:
  // Anything the page shows changed.
  void changed();

private:
  // Assigns the scope; a different one invalidates and is reported.
  void assignScope(SearchScope scope);
  void invalidateResults();

  QString query_;
  SearchScope scope_ = SearchScope::thoughts;
  std::function<void(SearchScope)> scopeChanged_;
  SharedVector<SearchMatch> matches_;
  PaletteSelection selection_;
  std::optional<QString> scrollID_;
  bool loading_ = false;
  std::optional<QString> error_;
  std::optional<QString> loadedQuery_;
  std::optional<SearchScope> loadedScope_;
  std::optional<SearchContentRevision> contentRevision_;
  QUuid requestID_ = QUuid::createUuid();
  int rowsVersion_ = 0;
};

} // namespace velmora
