#pragma once
// The content picker: a floating panel in which the user searches the
// library and chooses a thought or a passage, to add to the open workspace
// or, given writing to connect, to connect to it. Results come from the
// catalogue actor: an empty query shows a quick first page, then the full
// list; a change of the query, the kind or the library cancels the load
// under way, and results of an older request never show. At most
// `visibleLimit` rows exist (80, growing by 80 as the end scrolls into
// view); Up, Down and Return drive the highlight (PaletteSelection). The
// choice itself and the refusals are ContentPickerAction's.

#include "Velmora/control-look/ControlPalette.h"
#include "Velmora/control-look/FloatingContentView.h"
#include "Velmora/store/ContentCatalogIndex.h"
#include "Velmora/store/ContentPickerAction.h"
#include "Velmora/store/PaletteSelection.h"

#include <QAbstractListModel>
#include <QPointer>

#include <memory>
#include <optional>

class QLabel;
class QListView;

namespace velmora {

class AppStore;
class ControlButton;
class PageSegments;
class PaletteInput;

// The rows on screen: the first `limit` results, each with its action label.
class ContentPickerModel final : public QAbstractListModel {
  Q_OBJECT
public:
  enum Role { RefRole = Qt::UserRole + 1, SourceRole, ActionRole, SelectedRole };
  explicit ContentPickerModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}
  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;

  void setResults(std::vector<ContentCandidate> results, std::int64_t limit);
  void setLimit(std::int64_t limit);
  void setSelected(const std::optional<QString>& id);
  std::function<QString(const ContentRef&)> actionLabel;

  const std::vector<ContentCandidate>& results() const { return results_; }
  std::int64_t limit() const { return limit_; }
  std::vector<QString> shownIDs() const;

private:
  std::vector<ContentCandidate> results_;
  std::int64_t limit_ = 80;
  std::optional<QString> selected_;
};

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
  QListView* resultsView() const { return list_; }
  ContentPickerModel* results() const { return model_; }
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
  void chooseRow(const QModelIndex& index);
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

  PaletteInput* search_ = nullptr;
  PageSegments* kinds_ = nullptr;
  QListView* list_ = nullptr;
  ContentPickerModel* model_ = nullptr;
  QLabel* empty_ = nullptr;
  QLabel* issue_ = nullptr;
};

} // namespace velmora
