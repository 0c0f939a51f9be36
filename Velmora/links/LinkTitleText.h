#pragma once
// A fetched page title as chips show it: white space runs (any Unicode white
// space, line breaks included) become one space, nothing leads or trails, at
// most 500 user-perceived characters; nothing when no word is left.

#include <QString>
#include <QStringView>

#include <optional>

namespace velmora {

std::optional<QString> normalisedLinkTitle(QStringView raw);

} // namespace velmora
