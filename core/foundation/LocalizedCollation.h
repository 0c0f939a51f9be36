#pragma once
// Comparing and finding text the way a reader of the given language expects:
// ICU collation for the locale, so case and accents are weighed as that
// language weighs them. These are for what the user sees sorted or filtered
// (lists, catalogues, filter fields); the order that must be the same on
// every machine is TextOrder.
//
// - localizedStandardCompare: case is ignored, accents count, and runs of
//   digits compare by their numeric value ("Note 9" before "Note 10").
// - LocalizedSearch: containment with case, accents and width ignored. Make
//   one per needle and ask it about many texts; an empty needle (or one
//   collation ignores entirely) is contained in every text.
//
// Collators are costly to make, so each thread keeps the few it used last.
// GUI thread or workers alike; a LocalizedSearch belongs to one thread.

#include <QLocale>
#include <QStringView>

#include <memory>

namespace velmora {

// <0, 0 or >0 as a sorts before, with, or after b.
int localizedStandardCompare(QStringView a, QStringView b, const QLocale& locale = QLocale());

class LocalizedSearch {
public:
  LocalizedSearch(QStringView needle, const QLocale& locale = QLocale());
  ~LocalizedSearch();
  LocalizedSearch(const LocalizedSearch&) = delete;
  LocalizedSearch& operator=(const LocalizedSearch&) = delete;

  bool foundIn(QStringView text) const;

private:
  struct Engine;
  std::unique_ptr<Engine> engine_;
};

// One-off containment; for many texts make a LocalizedSearch.
bool localizedStandardContains(QStringView text, QStringView needle, const QLocale& locale = QLocale());

} // namespace velmora
