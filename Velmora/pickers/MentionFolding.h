#pragma once
// Folding for finding thoughts by their words: case and accents as in find
// (TextFolding.h), and widths too, so full-width "Ｐｌａｎ" finds "plan" and
// half-width katakana their usual forms. The width step maps one UTF-16
// unit to one, so offsets in the folded text map back as find's do.

#include "core/foundation/TextFolding.h"

#include <QString>
#include <QStringView>

namespace velmora {

// Full-width and half-width forms (and the ideographic space) as their
// usual characters; every other unit unchanged.
QString withoutWidths(QStringView text);

QString foldedForMention(QStringView text);
FoldedText foldForMention(QStringView text);

} // namespace velmora
