/*
 * Gives Qt's accessibility layer an interface for the drawn list and for each row a client reads.
 * The list's interface turns a child index or a screen point into a row and asks
 * LibraryRowElements for that row's object; Qt then calls the factory, which wraps the object in a
 * row interface. A row interface keeps no copy of the row: it reads the model each time, after
 * checking that the same match is still there. Elements are stored by row number, so they are
 * dropped just before rows are reset, inserted or removed.
 */
#include "Velmora/library/views/page/LibraryRowAccessibility.h"

#include "Velmora/library/LibrarySession.h"
#include "Velmora/library/views/page/LibraryListView.h"
#include "Velmora/library/views/page/LibraryRows.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QAccessibleWidget>
#include <QWindow>

namespace velmora {

namespace library_row_accessibility {

// The pointer leads into the model's own rows, so use it at once and do not keep it across a
// change of rows.
const SearchMatch* matchAt(const LibraryListView& list, int row) {
  const LibraryRowModel* model = list.rowModel();
  if (!model || row < 0 || row >= model->rowCount()) return nullptr;
  return &model->rows()[static_cast<std::size_t>(row)];
}

// One row: a button that reads like the row it stands for.
class RowAccessible final : public QAccessibleObject, public QAccessibleActionInterface {
public:
  explicit RowAccessible(LibraryRowElement* element) : QAccessibleObject(element) {}

  // Null once the element is deleted, which can happen while a client still holds this interface.
  LibraryRowElement* element() const { return static_cast<LibraryRowElement*>(object()); }
  LibraryListView* list() const { return element() ? element()->list() : nullptr; }
  const SearchMatch* match() const { return isValid() ? matchAt(*list(), element()->row()) : nullptr; }

  // The base check comes first, because element() is null after the object is gone. A true result
  // also means that the list exists and the row is in range, which the methods below rely on.
  bool isValid() const override { return QAccessibleObject::isValid() && element()->current(); }
  QWindow* window() const override {
    LibraryListView* view = list();
    return view && view->window() ? view->window()->windowHandle() : nullptr;
  }
  QAccessibleInterface* parent() const override {
    return list() ? QAccessible::queryAccessibleInterface(list()) : nullptr;
  }
  QAccessibleInterface* child(int) const override { return nullptr; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessible::Role role() const override { return QAccessible::Button; }

  QString text(QAccessible::Text kind) const override {
    const SearchMatch* row = match();
    if (!row) return {};
    if (kind == QAccessible::Name) return row->title;
    if (kind == QAccessible::Description) {
      // Joining the parts leaves no stray comma: a pinned row without a detail line reads just
      // "Pinned".
      QStringList parts;
      if (libraryRowHasDetail(*row)) parts.push_back(libraryRowDetail(*row));
      if (pinned()) parts.push_back(QStringLiteral("Pinned"));
      return parts.join(QStringLiteral(", "));
    }
    return {};
  }

  QRect rect() const override {
    LibraryListView* view = list();
    // Checked before the view is used, as list() may be null.
    if (!isValid()) return {};
    const QRect local = view->visualRect(view->model()->index(element()->row(), 0));
    return QRect(view->viewport()->mapToGlobal(local.topLeft()), local.size());
  }

  QAccessible::State state() const override {
    QAccessible::State state;
    LibraryListView* view = list();
    if (!isValid()) {
      state.invalid = true;
      state.disabled = true;
      return state;
    }
    const QModelIndex index = view->model()->index(element()->row(), 0);
    state.selectable = true;
    state.selected = index.data(LibraryRowModel::highlightedRole).toBool();
    state.disabled = !view->rowModel()->enabled();
    state.invisible = !view->isVisible();
    // Rows scrolled out of view still count as children, so they are reported as offscreen rather
    // than left out.
    state.offscreen = !view->viewport()->rect().intersects(view->visualRect(index));
    return state;
  }

  void* interface_cast(QAccessible::InterfaceType type) override {
    // The cast matters: the action interface is the second base and has its own address, which a
    // plain pointer to this would miss.
    return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
  }
  QStringList actionNames() const override {
    if (!isValid() || !list()->rowModel()->enabled()) return {};
    return {pressAction(), showMenuAction()};
  }
  void doAction(const QString& name) override {
    // actionNames is empty for a stale or disabled row, so this one check also refuses those.
    if (!actionNames().contains(name)) return;
    LibraryListView* view = list();
    // Read before the callbacks run, since activating a row may bring new rows and with them the
    // end of this element.
    const int row = element()->row();
    if (name == pressAction() && view->activate) view->activate(row);
    // There is no pointer position to go by, so the menu opens at the middle of the row.
    if (name == showMenuAction() && view->openMenu) view->openMenu(row, rect().center());
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
  // Call only while isValid() holds; text does so through match().
  bool pinned() const { return list()->model()->index(element()->row(), 0).data(LibraryRowModel::pinnedRole).toBool(); }
};

// The list: its rows first, then its own parts (the scroll bars).
class ListAccessible final : public QAccessibleWidget {
public:
  explicit ListAccessible(LibraryListView* list) : QAccessibleWidget(list, QAccessible::List) {}

  int childCount() const override { return rowCount() + QAccessibleWidget::childCount(); }
  // With 50 rows, index 49 is the last row and index 50 becomes the widget's own child 0. Asking
  // for a row makes its element if there is none yet.
  QAccessibleInterface* child(int index) const override {
    const int rows = rowCount();
    if (index < 0) return nullptr;
    if (index >= rows) return QAccessibleWidget::child(index - rows);
    return QAccessible::queryAccessibleInterface(LibraryRowElements::of(*list()).element(index));
  }
  // The inverse of child: with 50 rows, the widget's own child 0 gives 50. An element of another
  // list, or one whose match has left its row, gives -1.
  int indexOfChild(const QAccessibleInterface* child) const override {
    if (auto* element = child ? qobject_cast<LibraryRowElement*>(child->object()) : nullptr)
      return element->list() == list() && element->current() ? element->row() : -1;
    const int widget = QAccessibleWidget::indexOfChild(child);
    return widget < 0 ? -1 : widget + rowCount();
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    const QModelIndex at = list()->indexAt(list()->viewport()->mapFromGlobal(QPoint(x, y)));
    if (at.isValid()) return child(at.row());
    return QAccessibleWidget::childAt(x, y);
  }

private:
  LibraryListView* list() const { return static_cast<LibraryListView*>(widget()); }
  int rowCount() const { return list()->rowModel() ? list()->rowModel()->rowCount() : 0; }
};

// The names must equal the meta-object class names, namespace included; after a rename of either
// class its interface would silently no longer be made. Null leaves the object to Qt's other
// factories.
QAccessibleInterface* factory(const QString& className, QObject* object) {
  if (className == QLatin1String("velmora::LibraryListView"))
    if (auto* list = qobject_cast<LibraryListView*>(object)) return new ListAccessible(list);
  if (className == QLatin1String("velmora::LibraryRowElement"))
    if (auto* element = qobject_cast<LibraryRowElement*>(object)) return new RowAccessible(element);
  return nullptr;
}

} // namespace library_row_accessibility

LibraryRowElement::LibraryRowElement(LibraryListView& list, int row, const QString& matchID)
    : QObject(&list), list_(&list), row_(row), matchID_(matchID) {
  setObjectName(QStringLiteral("library-") + matchID);
}

// The row number alone is not enough: an element made for match "a" at row 3 is no longer current
// once row 3 holds "b".
bool LibraryRowElement::current() const {
  if (!list_) return false;
  const SearchMatch* match = library_row_accessibility::matchAt(*list_, row_);
  return match && searchMatchHasID(*match, matchID_);
}

// The collection is found as a direct child of the list, so each list has one and it dies with the
// list. The model must be set before the first call, because the constructor connects to it only
// once.
LibraryRowElements& LibraryRowElements::of(LibraryListView& list) {
  if (auto* found = list.findChild<LibraryRowElements*>(QString(), Qt::FindDirectChildrenOnly)) return *found;
  return *new LibraryRowElements(list);
}

LibraryRowElements::LibraryRowElements(LibraryListView& list) : QObject(&list), list_(list) {
  LibraryRowModel* model = list.rowModel();
  if (!model) return;
  // New rows: the elements of the old ones go (their interfaces with them).
  connect(model, &QAbstractItemModel::modelAboutToBeReset, this, &LibraryRowElements::drop);
  // Inserting or removing rows shifts the numbers of those after them, so the whole map goes, not
  // just the rows concerned.
  connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this, &LibraryRowElements::drop);
  connect(model, &QAbstractItemModel::rowsAboutToBeInserted, this, &LibraryRowElements::drop);
  // A new highlight or enabling changes what a client reads of a row.
  const auto restyled = [this](int row) {
    if (!QAccessible::isActive()) return;
    if (LibraryRowElement* element = made(row)) {
      // The flags name the states that may have changed, not their new values; the client reads
      // those from the row again.
      QAccessible::State changed;
      changed.selected = true;
      changed.disabled = true;
      QAccessibleStateChangeEvent event(element, changed);
      QAccessible::updateAccessibility(&event);
    }
  };
  connect(model, &LibraryRowModel::rowsRestyled, this, restyled);
  connect(model, &LibraryRowModel::allRowsRestyled, this, [this, restyled] {
    for (const auto& [row, element] : elements_) restyled(row);
  });
}

LibraryRowElement* LibraryRowElements::made(int row) const {
  const auto found = elements_.find(row);
  // An entry whose element was deleted elsewhere reads as null, and element() then makes a new one
  // in its place.
  return found == elements_.end() ? nullptr : found->second.data();
}

LibraryRowElement* LibraryRowElements::element(int row) {
  if (LibraryRowElement* existing = made(row)) return existing;
  const SearchMatch* match = library_row_accessibility::matchAt(list_, row);
  if (!match) return nullptr;
  auto* element = new LibraryRowElement(list_, row, match->id());
  elements_[row] = element;
  return element;
}

void LibraryRowElements::drop() {
  // Deleting an element removes its interface from the accessibility cache.
  for (const auto& [row, element] : elements_) delete element.data();
  elements_.clear();
}

void installLibraryRowAccessibility() {
  // The static initialiser runs on the first call only, though every list's constructor calls
  // this.
  static const bool installed = [] {
    QAccessible::installFactory(&library_row_accessibility::factory);
    return true;
  }();
  (void)installed;
}

} // namespace velmora
