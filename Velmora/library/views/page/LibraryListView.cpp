/*
 * Turns the list's clicks and context-menu requests into the activate and openMenu callbacks by
 * row number, ignoring those that hit no row or find no callback set.
 */
#include "Velmora/library/views/page/LibraryListView.h"

#include "Velmora/library/views/page/LibraryRowAccessibility.h"
#include "Velmora/library/views/page/LibraryRows.h"

#include <QContextMenuEvent>

namespace velmora {

LibraryListView::LibraryListView(QWidget* parent) : QListView(parent) {
  installLibraryRowAccessibility();
  connect(this, &QListView::clicked, this, [this](const QModelIndex& clicked) {
    if (clicked.isValid() && activate) activate(clicked.row());
  });
}

LibraryRowModel* LibraryListView::rowModel() const {
  // Null before a model is set or when it is of another type.
  return qobject_cast<LibraryRowModel*>(model());
}

void LibraryListView::contextMenuEvent(QContextMenuEvent* event) {
  const QModelIndex at = indexAt(event->pos());
  if (at.isValid() && openMenu) openMenu(at.row(), event->globalPos());
}

} // namespace velmora
