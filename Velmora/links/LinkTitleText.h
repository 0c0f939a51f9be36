#pragma once
// A fetched page title as chips show it: white space runs (any Unicode white
// space, line breaks included) become one space, nothing leads or trails, at
// most 500 user-perceived characters; nothing when no word is left. The
// controls that reorder text (U+061C, U+200E, U+200F, U+202A to U+202E,
// U+2066 to U+2069) are dropped, so no title reads other than it is.

#include <QString>
#include <QStringView>

#include <optional>

namespace velmora {

std::optional<QString> normalisedLinkTitle(QStringView raw);

} // namespace velmora
