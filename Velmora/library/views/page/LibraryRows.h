#pragma once
// The Library page's rows as a list model and their drawing: one row per
// loaded match, no widget per row, so a list of thousands costs what is on
// screen. The model hands out the match, the highlight and whether the rows
// are current (stale rows are disabled); the delegate draws the icon, the
// title (two lines for a content preview, one otherwise), the detail line
// with its line breaks turned into spaces, and the pin mark.

#include "Velmora/controls/look/ControlPalette.h"
#include "Velmora/store/SearchMatch.h"

#include <QAbstractListModel>
#include <QHash>
#include <QSet>
#include <QStyledItemDelegate>

#include <vector>

namespace velmora {

class LibraryRowModel final : public QAbstractListModel {
  Q_OBJECT
public:
  enum Role { matchRole = Qt::UserRole + 1, highlightedRole, pinnedRole, detailRole };

  using QAbstractListModel::QAbstractListModel;

  // A new list, read where it is (the session's rows, not a copy of
  // thousands): it must stay until the next call, which follows every
  // change of it. The highlight, the pins and the enabling follow.
  void setRows(const std::vector<SearchMatch>& rows);
  const std::vector<SearchMatch>& rows() const { return *rows_; }
  void setHighlight(const std::optional<QString>& id);
  void setPinned(QSet<QString> workspaceIDs);
  void setEnabled(bool enabled);
  bool enabled() const { return enabled_; }
  int rowOf(const QString& id) const;
  // What the tallest row of the list holds: every row takes its height, so
  // the list measures one row instead of thousands.
  bool anyTwoLineTitle() const { return anyPreview_; }
  bool anyDetail() const { return anyDetail_; }

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

Q_SIGNALS:
  // How rows are drawn changed, not what they hold or their sizes: the view
  // repaints them (a dataChanged would lay out every row again).
  void rowsRestyled(int row);
  void allRowsRestyled();

private:
  void touch(int row);

  const std::vector<SearchMatch>* rows_ = &noRows_;
  static inline const std::vector<SearchMatch> noRows_;
  std::optional<QString> highlight_;
  QSet<QString> pinned_;
  bool enabled_ = true;
  bool anyPreview_ = false;
  bool anyDetail_ = false;
};

// The detail line as one line: line breaks become spaces.
QString libraryRowDetail(const SearchMatch& match);
// Whether the row shows a detail line (a workspace only with a context).
bool libraryRowHasDetail(const SearchMatch& match);

class LibraryRowDelegate final : public QStyledItemDelegate {
  Q_OBJECT
public:
  LibraryRowDelegate(Appearance appearance, QObject* parent = nullptr);

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                 const QModelIndex& index) override;

  static constexpr int kPadding = 14;
  static constexpr int kIconWidth = 22;

private:
  // Line heights of the title and detail fonts, measured once per base font.
  void measure(const QFont& base) const;

  Appearance appearance_;
  mutable QFont measuredFont_;
  mutable int titleLine_ = 0;
  mutable int detailLine_ = 0;
};

} // namespace velmora
