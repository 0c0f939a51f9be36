#pragma once
// The rules of find in a document that need no widget: which match is
// active when the query changes, where stepping goes, which match stays
// active when the writing changes, the count the bar reads out, which
// selection fills the field, and the matches as text ranges sorted for
// painting (a paint visits only those in its rectangle). Pure.

#include "core/model/WritingFind.h"
#include "core/storage/LibraryPresentation.h"

#include <QHash>
#include <QString>

#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace velmora::FindRules {

// The selected text the field opens with: 1 to 256 UTF-16 units holding
// neither a line break nor an object replacement (a chip or an embedded
// element); none otherwise.
std::optional<QString> prefill(const QString& selected);

// "3 of 12" for the third of twelve matches; "No matches" when the query
// finds nothing; empty for an empty query.
QString countText(const QString& query, qsizetype active, qsizetype count);

// The first match at or after `start` (a block position and an offset in
// that block; the start of the writing without one), comparing a match by
// its block's position in `positions` (0 for a block not there) and its
// location; the first match when none qualifies, 0 when there are none.
qsizetype firstFrom(std::span<const WritingFind::Match> matches, const QHash<QString, qsizetype>& positions,
                    const std::optional<ReadingAnchor>& start);

// `active` moved by `delta`, wrapping around `count` matches.
qsizetype stepped(qsizetype active, int delta, qsizetype count);

// After the writing changed: the remembered match when it is still among
// the new ones, else the same index limited to the last match (0 without
// matches).
qsizetype keptActive(const std::optional<WritingFind::Match>& remembered, qsizetype active,
                     std::span<const WritingFind::Match> matches);

// The matches as ranges of the editor's text, in text order: each shown
// block's range (from `blockRange`; none when the block shows nowhere)
// offset by the match, dropped when the block's range is too short for it.
struct PlacedMatch {
  TextRange range;
  qsizetype index = 0;
};
std::vector<PlacedMatch> placed(std::span<const WritingFind::Match> matches,
                                const std::function<std::optional<TextRange>(const QString&)>& blockRange);

// The placed matches that meet [from, to): a sub-span found by binary search.
std::span<const PlacedMatch> meeting(std::span<const PlacedMatch> placed, qsizetype from, qsizetype to);

} // namespace velmora::FindRules
