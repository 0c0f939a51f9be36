#pragma once
// Where a query stands in a thought's writing. Its passage is the first
// block the thought shows whose folded text holds the whole query, else the
// first holding any of its words. Only an available block is shown (listed,
// with a record, not in the Trash, its owner not in the Trash): a block
// whose owner is a thought in the Trash never becomes a passage, so the hit
// keeps its row and, with no other block holding the query, shows its
// thought's text around it instead of leading where nobody can go.
//
// ThoughtPassages keeps a thought's shown blocks, their folds as UTF-8 one
// after another (each followed by a NUL) in one buffer, where finding the
// first block that holds a needle is one byte search. The search keeps them
// per writing revision; presentation makes them for a row it makes whole.

#include "core/model/Collection.h"

#include <QString>
#include <QStringView>

#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// Every unit below U+0080: each folds to one byte.
bool isAscii(QStringView text);

// The folded query and its words.
struct FoldedQuery {
  QString text;
  std::vector<QString> words;

  static FoldedQuery of(QStringView query);
};

// The folded query and its words as UTF-8, for the byte search; a query
// with surrogates (`wide`) is looked for as it is.
struct PassageNeedles {
  FoldedQuery folded;
  std::string text8;
  std::vector<std::string> words8;
  bool wide = false;

  explicit PassageNeedles(QStringView query);
};

// A block a thought shows: where its fold lies in its thought's buffer, and
// its fold as it is when it holds surrogates, which UTF-8 would not keep
// whole.
struct PassageText {
  QString id;
  std::size_t begin = 0;
  std::size_t end = 0;
  QString foldedWide;
  // What an excerpt is cut from: the block's own text when it is all common
  // letters (no table, no media, no chips, so its fold is the fold of this
  // text too); otherwise its readable text, read the first time it is
  // excerpted.
  std::optional<QString> readable;
  bool common = false;
  // Every unit below U+0080: each folds to one byte.
  bool ascii = false;
};

struct ThoughtPassages {
  std::vector<PassageText> shown;
  std::string folded;
  bool wide = false; // some block's fold holds surrogates

  static constexpr std::size_t none = std::numeric_limits<std::size_t>::max();

  static ThoughtPassages of(const Collection& library, const Thought& thought);

  // The place in `shown` of the query's passage, or none.
  std::size_t passageFor(const PassageNeedles& needles) const;

  std::string_view foldOf(const PassageText& passage) const {
    return std::string_view(folded).substr(passage.begin, passage.end - passage.begin);
  }

private:
  std::size_t firstHolding(const std::string& needle, const QString& wideNeedle, bool wideQuery) const;
  bool holdsWide(const PassageText& passage, const std::string& needle, const QString& wideNeedle,
                 bool wideQuery) const;
};

} // namespace velmora
