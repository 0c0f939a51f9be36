#pragma once
// Extended grapheme clusters (Unicode UAX #29, as ICU implements it): what a
// reader takes for one character — a base letter with its combining marks, an
// emoji with its modifiers and joiners, a flag, CR LF. Cutting text at cluster
// boundaries never splits a surrogate pair, an emoji or a combining sequence.
// Offsets and lengths count UTF-16 units.

#include <QStringView>

#include <functional>
#include <utility>
#include <vector>

namespace velmora {

qsizetype graphemeCount(QStringView text);

// UTF-16 length of the first `clusters` clusters: 0 for clusters <= 0, the whole
// length when the text has fewer clusters.
qsizetype graphemePrefixLength(QStringView text, qsizetype clusters);

// Every cluster as (start, length), in order.
std::vector<std::pair<qsizetype, qsizetype>> graphemeRanges(QStringView text);

// Calls visit(start, length) for each cluster in order; stops early when visit
// returns false.
void forEachGrapheme(QStringView text, const std::function<bool(qsizetype start, qsizetype length)>& visit);

} // namespace velmora
