#pragma once
// The Library list to assistive technology: one button per row, named by
// the row's title and described by its detail line (and "Pinned" for a
// pinned workspace), selected while highlighted, disabled while the rows
// are stale, and identified as "library-" followed by the row's match id.
// Pressing a row does what a click does; its menu action opens the row's
// context menu.
//
// Rows are drawn, so each row's element is a small object made the first
// time a client asks for it and dropped when the list gets new rows: a list
// of thousands costs only the rows a client reads.

#include "Velmora/library/views/page/LibraryListView.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <unordered_map>

namespace velmora {

// The identity of one listed row while the list holds it.
class LibraryRowElement final : public QObject {
  Q_OBJECT
public:
  LibraryRowElement(LibraryListView& list, int row, const QString& matchID);
  LibraryListView* list() const { return list_; }
  int row() const { return row_; }
  // The list still shows this match at this row.
  bool current() const;

private:
  QPointer<LibraryListView> list_;
  int row_;
  QString matchID_;
};

// The elements of one list, made on demand (a child of the list).
class LibraryRowElements final : public QObject {
  Q_OBJECT
public:
  static LibraryRowElements& of(LibraryListView& list);
  // The row's element, made now if need be; null for a row not listed.
  LibraryRowElement* element(int row);
  // The row's element if one was made.
  LibraryRowElement* made(int row) const;

private:
  explicit LibraryRowElements(LibraryListView& list);
  void drop();

  LibraryListView& list_;
  std::unordered_map<int, QPointer<LibraryRowElement>> elements_;
};

// The accessibility factory of Library lists and rows; installed once.
void installLibraryRowAccessibility();

} // namespace velmora
