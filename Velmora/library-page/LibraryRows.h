#pragma once
// The Library page's rows as a list model and their drawing: one row per
// loaded match, no widget per row, so a list of thousands costs what is on
// screen. The model hands out the match, the highlight and whether the rows
// are current (stale rows are disabled); the delegate draws the icon, the
// title (two lines for a content preview, one otherwise), the detail line
// with its line breaks turned into spaces, and the pin mark.

#include "Velmora/control-look/ControlPalette.h"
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

  // A new list; the highlight, the pins and the enabling follow.
  void setRows(std::vector<SearchMatch> rows);
  const std::vector<SearchMatch>& rows() const { return rows_; }
  void setHighlight(const std::optional<QString>& id);
  void setPinned(QSet<QString> workspaceIDs);
  void setEnabled(bool enabled);
  bool enabled() const { return enabled_; }
  int rowOf(const QString& id) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
  void touch(int row);

  std::vector<SearchMatch> rows_;
  // Row by id, made on the first look-up of a list.
  mutable QHash<QString, int> rowByID_;
  mutable bool indexed_ = false;
  std::optional<QString> highlight_;
  QSet<QString> pinned_;
  bool enabled_ = true;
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
