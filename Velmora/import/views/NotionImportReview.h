#pragma once
// The import sheet's review of a prepared plan: a summary with "Choose
// another…", the "Find a page" filter, the count of new chosen pages with
// the selection buttons, the page list, the details of what the import
// changes and the privacy note. Choosing edits the controller's selection;
// the library is never changed here.
//
// The list is a QListView over NotionImportPageModel, so only the rows in
// view are painted: a keystroke in the filter is one pass over the plan's
// pages and a reset of the visible rows. The plan's thought ids are computed
// once per plan, and the "Already imported" marks once per plan and library
// revision.

#include "Velmora/controls/look/ControlPalette.h"
#include "Velmora/import/NotionImportReviewText.h"

#include <QAbstractListModel>
#include <QStyledItemDelegate>
#include <QWidget>

#include <memory>
#include <vector>

class QLabel;
class QListView;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace velmora {

class AppStore;
class ControlButton;
class NotionImportController;
class PageFilterField;
struct NotionImportPlan;

class NotionImportPageModel final : public QAbstractListModel {
  Q_OBJECT
public:
  enum Role { folderRole = Qt::UserRole + 1, pathRole, databaseRole, importedRole };

  NotionImportPageModel(NotionImportController& controller, AppStore& store, QObject* parent = nullptr);

  // Follows the controller's plan and the library; cheap when neither changed.
  void refresh();
  void setFilter(const QString& filter);
  const QString& filter() const { return filter_; }

  // Indices into the plan's pages, in plan order.
  const std::vector<int>& visible() const { return visible_; }
  bool isImported(int page) const { return page < static_cast<int>(imported_.size()) && imported_[page]; }
  qsizetype newCount() const;
  void toggle(const QModelIndex& index);

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
  void filterPages();

  NotionImportController& controller_;
  AppStore& store_;
  const NotionImportPlan* plan_ = nullptr;
  QString planID_;
  std::vector<QString> thoughtIDs_;
  // Each page's title and path folded once per plan, for the filter.
  std::vector<importReview::FoldedPage> folded_;
  std::vector<bool> imported_;
  std::int64_t markedRevision_ = -1;
  QString filter_;
  std::vector<int> visible_;
};

class NotionImportRowDelegate final : public QStyledItemDelegate {
  Q_OBJECT
public:
  static constexpr int kRowHeight = 50;
  explicit NotionImportRowDelegate(Appearance appearance, QObject* parent = nullptr);

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
  bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                 const QModelIndex& index) override;

private:
  Appearance appearance_;
};

class NotionImportReview final : public QWidget {
  Q_OBJECT
public:
  NotionImportReview(NotionImportController& controller, AppStore& store, Appearance appearance,
                     QWidget* parent = nullptr);

  // Follows the controller and the library.
  void refresh();
  // A new plan: the filter emptied, the details open when it has issues.
  void resetForPlan();
  qsizetype newCount() const { return model_->newCount(); }
  bool filterFocused() const { return filterFocused_; }

  PageFilterField* filterField() const { return filter_; }
  QListView* list() const { return list_; }
  NotionImportPageModel* model() const { return model_; }
  QLabel* summary() const { return pages_; }
  QLabel* files() const { return files_; }
  QLabel* newSelected() const { return newSelected_; }
  QLabel* noMatches() const { return noMatches_; }
  ControlButton* chooseAnother() const { return chooseAnother_; }
  ControlButton* selectButton() const { return select_; }
  ControlButton* deselectButton() const { return deselect_; }
  QToolButton* detailsToggle() const { return detailsToggle_; }
  QScrollArea* details() const { return details_; }
  QLabel* privacyNote() const { return privacy_; }

Q_SIGNALS:
  void newCountChanged();
  void filterFocusChanged(bool focused);

private:
  void selectVisible(bool chosen);
  void rebuildDetails();

  NotionImportController& controller_;
  AppStore& store_;
  Appearance appearance_;
  NotionImportPageModel* model_ = nullptr;
  QLabel* pages_ = nullptr;
  QLabel* files_ = nullptr;
  ControlButton* chooseAnother_ = nullptr;
  PageFilterField* filter_ = nullptr;
  QLabel* newSelected_ = nullptr;
  ControlButton* select_ = nullptr;
  ControlButton* deselect_ = nullptr;
  QListView* list_ = nullptr;
  QLabel* noMatches_ = nullptr;
  QToolButton* detailsToggle_ = nullptr;
  QScrollArea* details_ = nullptr;
  QString detailsPlan_;
  QLabel* privacy_ = nullptr;
  bool filterFocused_ = false;
};

// The primary text colour of the appearance at the given opacity.
QColor importInk(Appearance appearance, double opacity = 1.0);

} // namespace velmora
