#pragma once
// What the Markdown and HTML writers take from their surroundings besides the
// blocks: the locale in which date chips are labelled. A default value labels
// them in the process's current locale, as copy does; tests pass a fixed one.

#include <QLocale>

namespace velmora {

struct InterchangeOptions {
  QLocale locale;
};

} // namespace velmora
