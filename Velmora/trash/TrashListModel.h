#pragma once
// The Trash page's rows as a list model for one painting delegate. It holds
// its own copy of the rows, taken at a reset, so painting never reaches into
// a library that changed meanwhile; a reset happens only when the session's
// rows differ from the copy, other than by rows added at the end. Besides the display
// title (also the tool tip and accessible text) and the detail, each row
// carries its symbol name, its id and the accessible names of its two
// actions ("Restore …" and "More actions for …").

#include "Velmora/store/TrashItems.h"

#include <QAbstractListModel>

#include <vector>

namespace velmora {

class TrashSession;

class TrashListModel final : public QAbstractListModel {
  Q_OBJECT
public:
  enum Role {
    DetailRole = Qt::UserRole + 1,
    SymbolRole,
    IdRole,
    CategoryRole,
    RestoreLabelRole,
    MoreActionsLabelRole,
  };

  explicit TrashListModel(TrashSession& session, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

  const std::vector<TrashItem>& items() const { return rows_; }

private:
  void reload();

  TrashSession& session_;
  std::vector<TrashItem> rows_;
};

} // namespace velmora
