#pragma once
// What the Library page does, without its widgets: it works out the current
// request (filter, category, content revision, the session's request id and
// the retry count), loads it from the local search index while the page is
// shown, drops answers for any other request, and opens rows.
//
// A load asks the index for the filter as typed; the index presents the hits
// against the searched library value on its worker and, for a blank filter,
// orders them there too, so the GUI thread only receives the finished list.
// A newer request cancels the running search. A click or a Return is applied
// only for the list of the current request, while the rows are current for
// the library's content and nothing covers the page. GUI thread only.

#include "Velmora/library/LibrarySession.h"
#include "Velmora/store/SearchMatch.h"
#include "Velmora/store/SearchScope.h"

#include <QObject>
#include <QString>
#include <QUuid>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace velmora {

class AppStore;
class LocalSearch;

struct LibraryRequest {
  QString query;
  SearchScope scope = SearchScope::thoughts;
  SearchContentRevision revision;
  QUuid requestID;
  int retry = 0;

  friend bool operator==(const LibraryRequest&, const LibraryRequest&) = default;
};

class LibraryBrowsing final : public QObject {
  Q_OBJECT
public:
  static inline const QString kLoadFailure = QStringLiteral("Couldn’t load the library.");

  LibraryBrowsing(AppStore& store, LibrarySession& session, LocalSearch& index, QObject* parent = nullptr);
  ~LibraryBrowsing() override;

  // Opens a chosen row (the store's opening of search results).
  void setOpen(std::function<void(const SearchMatch&)> open) { open_ = std::move(open); }

  // Loads run only while the page is shown.
  void setShown(bool shown);
  bool shown() const { return shown_; }

  LibraryRequest currentRequest() const;
  // The shown rows were loaded for the library's current content.
  bool rowsCurrent() const;
  // The rows of the current list and their ids, in order.
  const std::vector<SearchMatch>& rows() const { return session_.results(); }
  const std::vector<QString>& ids() const;

  // "Try again": the same filter, loaded again.
  void retry();
  // Up and Down: the highlight steps within the rows.
  void moveHighlight(int offset);
  // Return: opens the highlighted row, for `request`.
  void chooseHighlighted(const LibraryRequest& request);
  // A click on a row of the list built for `request`.
  void choose(const SearchMatch& row, const LibraryRequest& request);

  // How many loads reached the index; read by tests.
  int loadsStarted() const { return loadsStarted_; }

Q_SIGNALS:
  // The highlight moved by the keyboard: the list scrolls the row into view.
  void highlightMoved(const QString& id);

private:
  void update();
  void load(const LibraryRequest& request);
  bool stillCurrent(const LibraryRequest& request) const;
  bool pageUncovered() const;

  AppStore& store_;
  LibrarySession& session_;
  LocalSearch& index_;
  std::function<void(const SearchMatch&)> open_;
  bool shown_ = false;
  int retry_ = 0;
  std::optional<LibraryRequest> started_;
  std::shared_ptr<std::atomic<bool>> cancel_;
  int loadsStarted_ = 0;
  // The ids of the rows of one rows version, made once per list.
  mutable std::vector<QString> ids_;
  mutable int idsVersion_ = -1;
  mutable bool idsOfResults_ = false;
};

} // namespace velmora
