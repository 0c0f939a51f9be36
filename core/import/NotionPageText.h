#pragma once
// The text of an exported page file: UTF-8 whenever the bytes decode as
// UTF-8, else UTF-16 in the order of a leading byte-order mark when the
// number of bytes is even; nothing otherwise. One leading U+FEFF is removed
// (a UTF-8 file may begin with one too). Conversion and the repair of earlier
// imports read pages through this one rule.

#include <QByteArray>
#include <QString>

#include <optional>

namespace velmora::NotionImporter {

std::optional<QString> pageText(const QByteArray& bytes);

} // namespace velmora::NotionImporter
