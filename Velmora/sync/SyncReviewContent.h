#pragma once
// How one saved version of a passage reads in review: the block it holds,
// a deletion, or a value this build cannot read. Beside the decoding it
// gives the version's title and the plain-text lines that tell what the
// rendered text alone does not show (indent, kind settings, task dates,
// the attachment record, the table layout and every styled range with its
// styles, links and dates), so two versions that differ only in formatting
// or metadata differ visibly. Pure: nothing is stored, and only the date
// and number formats follow the locale.

#include "core/model/Block.h"

#include <QLocale>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace velmora {

class SyncReviewContent {
public:
  enum class Kind { writing, deleted, unreadable };

  // An absent value is a deletion; a value that does not decode as a block
  // is unreadable (the error itself is dropped).
  static SyncReviewContent read(const std::optional<QString>& value);
  static SyncReviewContent writing(Block block) { return SyncReviewContent(Kind::writing, std::move(block)); }
  static SyncReviewContent deleted() { return SyncReviewContent(Kind::deleted, {}); }
  static SyncReviewContent unreadable() { return SyncReviewContent(Kind::unreadable, {}); }

  Kind kind() const { return kind_; }
  // The block of a writing version; null otherwise.
  const Block* block() const { return kind_ == Kind::writing ? &block_ : nullptr; }

  // "Version <position + 1>", "Deleted version" or "Unreadable version".
  QString title(int position) const;

  // The detail lines of a block, in display order.
  static QStringList details(const Block& block, const QLocale& locale = QLocale());

  friend bool operator==(const SyncReviewContent&, const SyncReviewContent&) = default;

private:
  SyncReviewContent(Kind kind, Block block) : kind_(kind), block_(std::move(block)) {}

  Kind kind_ = Kind::deleted;
  Block block_;
};

namespace SyncReviewText {

// One line per describable mark of `text`: a mark outside the text or
// without any attribute gives none.
QStringList markDetails(const QString& text, const std::vector<TextMark>& marks, const QString& prefix,
                        const QLocale& locale);
// A date as a detail: its label, its zone as stored, and the reminder state.
QString reminderLine(const DateMention& mention, const QLocale& locale);
// A double as the shortest text that reads back to it, always with a
// fraction or an exponent ("1.0", "0.5", "0.3333333333333333").
QString shortestDecimal(double value);
// At most `limit` user-perceived characters, "…" appended when cut.
QString excerpt(const QString& text, int limit);

} // namespace SyncReviewText

} // namespace velmora
