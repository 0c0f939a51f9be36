#pragma once
// Writing as plain text, for everything outside the editor's own text: rows,
// titles, search indexes, cards, notifications. Chips become words (a date
// chip its label in the current locale, a link chip its title and address),
// set a space apart from a letter or digit beside them as the editor draws
// them apart; table cells are joined with " · " and rows with line breaks,
// previews tidy white space into single spaces, and a thought always has a
// name to show.
//
// Pure functions of a library value and its records; they never change it.
// Links to other thoughts read as those thoughts' titles, or, for an untitled
// one, as its own preview; `visited` (thought ids already being read) stops
// loops between untitled thoughts and bounds the nesting.
// Preview limits count user-perceived characters (grapheme clusters); a
// character is white space when all of its code points are.

#include "core/model/Block.h"
#include "core/model/Collection.h"
#include "core/model/ContentRef.h"
#include "core/model/TextMark.h"

#include <QSet>
#include <QString>

#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace velmora {

namespace ReadableTexts {
inline constexpr QStringView cellSeparator = u" \u00B7 ";
inline constexpr QStringView thoughtLinkPrefix = u"velmora://thought/";
inline constexpr int displayNameLimit = 72;
inline constexpr int linkedThoughtLabelLimit = 72;
} // namespace ReadableTexts

namespace InlineText {

// Names a link chip by its url, or gives nothing to fall back to the chip's
// own words.
using LinkLabel = std::function<std::optional<QString>(const QString& url)>;

// The text with every chip (a U+FFFC under a one-character mark carrying a
// link or date mention) replaced by words. A link chip reads as its stored
// title when linkLabel names it (as the label when the title is empty), and
// otherwise as "title (url)", or the url alone when the title is absent,
// empty or the url itself. A label gets a space before it when a letter or
// digit precedes the chip, and after it when one follows. Marks that cover no
// chip change nothing; of two chip marks at one position the first given
// wins.
QString readable(const QString& text, const std::vector<TextMark>& marks, const LinkLabel& linkLabel = {});

} // namespace InlineText

// Each table cell read on its own, in exactly the shape of `cells`.
std::vector<std::vector<QString>> readableCells(const Block& block);

// A block's text without library context: tables as cells and rows; media
// blocks their text and file name joined by " · " (either left out when
// empty).
QString plainText(const Block& block);

// A block's text in the context of the library: thought links name their
// thoughts ("Unavailable thought" when the thought is gone). No media name.
QString readableBlock(const Collection& library, const Block& block, const QSet<QString>& visited);

// A block's text as a row or a title outside the editor shows it: plainText()
// with thought links naming their thoughts, read from the thought that holds
// the block (so a link back to it reads "Linked thought" when untitled).
QString plainText(const Collection& library, const Block& block);

// The readable text of a thought's untrashed blocks (or of one block), one
// line per block.
QString text(const Collection& library, const ContentRef& ref);
// One line of text() of the thought `thoughtID`: the readable text of
// `block`, one of its blocks (for a caller that looked the blocks up).
QString textLine(const Collection& library, const Block& block, const QString& thoughtID);

// One line of at most `limit` characters: white space runs become single
// spaces, blocks are separated by a space, nothing leads or trails except a
// separating space that reached the limit. A thought's trashed blocks are
// skipped; a block reference reads its block even when trashed. Reads only
// as many blocks as the limit needs.
QString preview(const Collection& library, const ContentRef& ref, int limit);
QString preview(const Collection& library, const ContentRef& ref, int limit, const QSet<QString>& visited);

// The title to show for a thought: its trimmed title, except that an
// automatic title is not shown while the thought holds no readable writing.
// Nothing for blocks, missing thoughts and blank titles.
std::optional<QString> generatedTitle(const Collection& library, const ContentRef& ref);
// generatedTitle() of each of `thoughts` (titles[i] for thoughts[i], which
// must be in `library`): for many thoughts of a large library, whose
// automatic titles are nearly all decided by their first block, those
// blocks are looked up side by side.
void generatedTitles(const Collection& library, std::span<const Thought* const> thoughts,
                     std::vector<std::optional<QString>>& titles);

// Never empty: the generated title, else a 72-character preview, else
// "Untitled thought".
QString displayName(const Collection& library, const ContentRef& ref);

} // namespace velmora
