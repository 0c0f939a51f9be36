#include "Velmora/trash/TrashListModel.h"

#include "Velmora/trash/TrashSession.h"

#include <algorithm>

namespace velmora {

TrashListModel::TrashListModel(TrashSession& session, QObject* parent) : QAbstractListModel(parent), session_(session) {
  rows_ = session_.items();
  connect(&session_, &TrashSession::changed, this, &TrashListModel::reload);
}

void TrashListModel::reload() {
  // The session tells of tab and filter changes too, which may leave the
  // rows as they were.
  const std::vector<TrashItem>& rows = session_.items();
  if (rows == rows_) return;
  // The rest of a first gathering comes after its first screen: appended,
  // the rows shown (and where the list stands) stay as they are.
  if (rows.size() > rows_.size() && std::equal(rows_.begin(), rows_.end(), rows.begin())) {
    beginInsertRows(QModelIndex(), int(rows_.size()), int(rows.size()) - 1);
    rows_.insert(rows_.end(), rows.begin() + std::ptrdiff_t(rows_.size()), rows.end());
    endInsertRows();
    return;
  }
  beginResetModel();
  rows_ = rows;
  endResetModel();
}

int TrashListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(rows_.size());
}

QVariant TrashListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= int(rows_.size())) return {};
  const TrashItem& row = rows_[std::size_t(index.row())];
  switch (role) {
  case Qt::DisplayRole:
  case Qt::ToolTipRole:
  case Qt::AccessibleTextRole: return row.displayTitle();
  case Qt::AccessibleDescriptionRole:
  case DetailRole: return row.detail;
  case SymbolRole: return row.symbol;
  case IdRole: return row.id;
  case CategoryRole: return int(row.category);
  case RestoreLabelRole: return QStringLiteral("Restore ") + row.displayTitle();
  case MoreActionsLabelRole: return QStringLiteral("More actions for ") + row.displayTitle();
  default: return {};
  }
}

} // namespace velmora
