#pragma once
// The search palette inside the search layer: the field, the scope tabs,
// the result list and the footer, over the store's search session.
//
// Whenever the request the store would make changes (typing, a scope tab,
// a library change that moves the scope's revision, the model key's state)
// the retrieval is asked to load it; the rows shown are the session's
// presented hits, or, in the blank overview, the recent workspaces and
// thoughts. Of a long list only the first rows come whole (excerpt, title,
// context); the others are listed, and the worker makes them whole before
// the view, scrolled or moved down, comes to them. While the results are stale (the library moved under them)
// the rows stay, disabled, the busy mark shows and Return does nothing.
// Up and Down move the highlight (no wrap), Return opens it, Escape closes
// the palette; the field hands those keys to an input method while it
// composes. Tab and Shift+Tab leave the keyboard in the field. A chosen row opens through `open` only while its results
// are still the ones it was drawn from.

#include "Velmora/controls/look/ControlPalette.h"

#ifndef Q_MOC_RUN
#include "Velmora/library/SearchRequest.h"
#include "Velmora/store/SearchMatch.h"
#endif

#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QAbstractButton;
class QHBoxLayout;
class QLabel;
class QListView;
class QStackedLayout;

namespace velmora {

class AppStore;
class ControlButton;
class DelayedCalls;
class LocalSearch;
class MeaningSearch;
class PaletteInput;
class PaletteRecentLabels;
class PaletteResultModel;
class SearchRetrieval;
class SearchSession;

class SearchPalette final : public QWidget {
  Q_OBJECT
public:
  SearchPalette(AppStore& store, SearchSession& session, LocalSearch& local, MeaningSearch& meaning,
                DelayedCalls& delays, Appearance appearance, QWidget* parent = nullptr);
  ~SearchPalette() override;

  // What choosing a result does (the store's opening of search results).
  void setOpen(std::function<void(const SearchMatch&)> open) { open_ = std::move(open); }
  // What Escape and the close button do; by default the palette is hidden.
  void setDismiss(std::function<void()> dismiss) { dismiss_ = std::move(dismiss); }

  // The symbol drawn on a result's icon: "checklist" for a task, else
  // "square.grid.2x2" for a workspace, "text.quote" for a block,
  // "text.alignleft" for a thought (with or without a passage).
  static QString rowSymbolName(const SearchMatch& match, bool task);

  // The rows shown now, in order.
  const std::vector<SearchMatch>& results() const;
  bool stale() const;
  bool searchingShown() const;
  PaletteInput* field() const { return field_; }
  QListView* list() const { return list_; }
  QLabel* statusLabel() const { return status_; }
  QLabel* emptyTitle() const { return emptyTitle_; }
  QWidget* emptyState() const { return empty_; }
  ControlButton* scopeTab(int index) const { return tabs_.at(static_cast<std::size_t>(index)); }
  // The header drawn above each row (empty where none), for tests.
  std::vector<QString> headers() const;

  // The keys of the field.
  void moveSelection(int by);
  void chooseSelected();
  void choose(const SearchMatch& result, const QString& requestID);

protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  bool focusNextPrevChild(bool next) override;

private:
  // The palette top to bottom: the field, the scopes, the results (or why
  // there are none) and the key hints; then what it follows.
  QHBoxLayout* buildHeader(Appearance appearance);
  void answerFieldKeys(QAbstractButton* close);
  QHBoxLayout* buildTabs(Appearance appearance);
  QWidget* buildResults(Appearance appearance);
  QWidget* buildEmptyState(Appearance appearance, QWidget* inset);
  QHBoxLayout* buildFooter(Appearance appearance);
  void watchSession();
  void watchLibrary();
  // Asks for the current request when it changed.
  void requestLoad();
  // Re-derives the rows, texts and highlight from the session and store.
  void refresh();
  // Has listed rows made whole before they come into view.
  void askForWholeRows();
  std::shared_ptr<const std::vector<SearchMatch>> currentResults();

  AppStore& store_;
  SearchSession& session_;
  std::unique_ptr<SearchRetrieval> retrieval_;
  std::function<void(const SearchMatch&)> open_;
  std::function<void()> dismiss_;
  std::optional<SearchRequest> loaded_;
  // What the rows shown were made from: they are made again when it changes.
  struct ListedRows {
    bool overview = false;
    std::uint64_t presentation = 0;
    std::int64_t collection = 0;
    bool current = false;
    SearchScope scope = SearchScope::all;
    QString query;
    QString requestID;
    friend bool operator==(const ListedRows&, const ListedRows&) = default;
  };
  std::optional<ListedRows> listed_;
  // The highlight the list was last scrolled to.
  std::optional<QString> shownSelection_;
  // The recents of the blank overview, for one library revision, and how
  // many times they were made.
  std::optional<std::int64_t> recentsRevision_;
  std::uint64_t recentsMade_ = 0;
  PaletteRecentLabels* recentLabels_ = nullptr;
  std::shared_ptr<const std::vector<SearchMatch>> recents_ = std::make_shared<const std::vector<SearchMatch>>();
  bool refreshing_ = false;
  // The request whose rows were last said to be listed.
  QString listedRequest_;

  PaletteInput* field_ = nullptr;
  QWidget* busy_ = nullptr;
  std::vector<ControlButton*> tabs_;
  PaletteResultModel* model_ = nullptr;
  QListView* list_ = nullptr;
  QWidget* empty_ = nullptr;
  QLabel* emptyTitle_ = nullptr;
  QLabel* emptyDetail_ = nullptr;
  QStackedLayout* body_ = nullptr;
  QLabel* status_ = nullptr;
};

} // namespace velmora
