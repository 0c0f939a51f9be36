#pragma once
// The Library page's list view over a LibraryRowModel, its rows drawn by
// LibraryRowDelegate. A right click opens a row's menu; to assistive
// technology every row is a button of its own (LibraryRowAccessibility),
// which presses and opens menus through the same two callbacks.

#include <QListView>

#include <functional>

namespace velmora {

class LibraryRowModel;

class LibraryListView final : public QListView {
  Q_OBJECT
public:
  explicit LibraryListView(QWidget* parent = nullptr);

  // What a click on a row does (the page chooses it with its list's request).
  std::function<void(int row)> activate;
  std::function<void(int row, QPoint global)> openMenu;

  LibraryRowModel* rowModel() const;

protected:
  void contextMenuEvent(QContextMenuEvent* event) override;
};

} // namespace velmora
