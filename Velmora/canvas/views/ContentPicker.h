#pragma once
// The content picker: a floating panel in which the user searches the
// library and chooses a thought or a passage, to add to the open workspace
// or, given writing to connect, to connect to it. Results come from the
// catalogue actor: an empty query shows a quick first page, then the full
// list; a change of the query, the kind or the library cancels the load
// under way, and results of an older request never show. At most
// `visibleLimit` rows exist (80, growing by 80 as the end scrolls into
// view), each a ContentPickerRow as high as what it shows; Up, Down and
// Return drive the highlight (PaletteSelection). The choice itself and the
// refusals are ContentPickerAction's.

#include "Velmora/controls/look/ControlPalette.h"
#include "Velmora/controls/look/FloatingContentView.h"
#include "Velmora/store/ContentCatalogIndex.h"
#include "Velmora/store/ContentPickerAction.h"
#include "Velmora/store/PaletteSelection.h"

#include <QPointer>

#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace velmora {

class AppStore;
class ControlButton;
class ContentPickerRow;
class PageSegments;
class PaletteInput;

class ContentPicker final : public FloatingContentView {
  Q_OBJECT
public:
  static constexpr std::int64_t kPage = 80;

  ContentPicker(AppStore& store, ContentCatalogIndex& catalog, ConnectionPrompts prompts,
                std::optional<ContentRef> connecting, std::function<void()> dismiss, std::function<void()> back,
                Appearance appearance, QWidget* parent = nullptr);
  ~ContentPicker() override;

  // Read by tests.
  PaletteInput* searchField() const { return search_; }
  QScrollArea* resultsView() const { return list_; }
  // The results of the request shown, and the rows on screen (the first
  // `visibleLimit` of them).
  const std::vector<ContentCandidate>& results() const { return results_; }
  const std::vector<ContentPickerRow*>& rows() const { return rows_; }
  std::int64_t visibleLimit() const { return limit_; }
  QLabel* emptyLabel() const { return empty_; }
  QLabel* issueLabel() const { return issue_; }
  PageSegments* kindSegments() const { return kinds_; }
  const PaletteSelection& selection() const { return selection_; }
  bool loading() const { return loading_; }
  ContentPickerAction& actions() { return *actions_; }

protected:
  void keyPressEvent(QKeyEvent* event) override;
  void hideEvent(QHideEvent* event) override;

private:
  struct Request {
    QString query;
    bool blocks = false;
    std::int64_t revision = 0;
    std::optional<ContentRef> connecting;
    friend bool operator==(const Request&, const Request&) = default;
  };
  Request currentRequest() const;
  void reload();
  void showResults(const Request& request, std::vector<ContentCandidate> results, bool finished);
  // Makes the rows of the first `limit_` results (the rows already made stay).
  void fillRows();
  void clearRows();
  QString actionLabel(const ContentRef& ref) const;
  std::vector<QString> shownIDs() const;
  void refreshState();
  void moveSelection(int step);

  AppStore& store_;
  ContentCatalogIndex& catalog_;
  std::unique_ptr<ContentPickerAction> actions_;
  std::optional<Request> loadedRequest_;
  std::optional<Request> loadingRequest_;
  CatalogCancellation cancel_;
  PaletteSelection selection_;
  bool loading_ = true;
  std::vector<ContentCandidate> results_;
  std::int64_t limit_ = kPage;

  PaletteInput* search_ = nullptr;
  PageSegments* kinds_ = nullptr;
  QScrollArea* list_ = nullptr;
  QVBoxLayout* rowsLayout_ = nullptr;
  std::vector<ContentPickerRow*> rows_;
  QLabel* empty_ = nullptr;
  QLabel* issue_ = nullptr;
};

} // namespace velmora
