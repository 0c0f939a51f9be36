/*
 * Scores how closely a query names a command by trying ever looser comparisons and returning at
 * the first that holds. The constructor folds the query and notes where its numbers stand; score
 * then checks the numbers, equality, beginnings, inner matches, characters in order and finally a
 * single typing error. The looser comparisons need longer queries, at least two characters for
 * inner matches and four for typing errors.
 */
#include "Velmora/pickers/SlashCommandMatcher.h"

#include <algorithm>

namespace velmora {

namespace {

// The bases lie 1000 apart so that, for names of ordinary length, the offset or penalty added
// within a tier does not reach the next one.
constexpr int kPrefix = 1000;
constexpr int kWords = 2000;
constexpr int kInside = 3000;
constexpr int kInOrder = 4000;
constexpr int kNearMiss = 5000;
// Upper limit on what unmatched characters add, so a long name is not pushed ever further down.
constexpr int kCap = 40;

// One character of `text` as a view, for comparing across texts.
struct Characters {
  const CommandText& text;
  qsizetype start;
  qsizetype length;
  QStringView at(qsizetype i) const { return text.character(start + i); }
};

// Equal from `a`'s and `b`'s positions to both ends.
bool sameRest(const Characters& a, qsizetype i, const Characters& b, qsizetype j) {
  // Comparing the remaining lengths first also covers a position one past the end: -1 never equals
  // the other side's 0 or more, so no character is read there.
  if (a.length - i != b.length - j) return false;
  for (; i < a.length; ++i, ++j)
    if (a.at(i) != b.at(j)) return false;
  return true;
}

// One typing error apart: after the common beginning, one character
// replaced, inserted or removed, or two neighbours swapped.
bool close(const Characters& query, const Characters& candidate) {
  // A single error changes the length by at most one.
  if (std::abs(query.length - candidate.length) > 1) return false;
  qsizetype p = 0;
  while (p < query.length && p < candidate.length && query.at(p) == candidate.at(p)) ++p;
  if (p == query.length && p == candidate.length) return true;
  if (sameRest(query, p + 1, candidate, p + 1)) return true; // replaced
  if (sameRest(query, p + 1, candidate, p)) return true;     // one extra in the query
  if (sameRest(query, p, candidate, p + 1)) return true;     // one missing from the query
  // For "tabel" against "table" the common beginning is "tab"; then e and l match crosswise and
  // nothing remains on either side.
  return p + 1 < query.length && p + 1 < candidate.length && query.at(p) == candidate.at(p + 1) &&
         query.at(p + 1) == candidate.at(p) && sameRest(query, p + 2, candidate, p + 2);
}

} // namespace

SlashCommandMatcher::SlashCommandMatcher(QStringView query) : query_(query) {
  empty_ = query.trimmed().isEmpty();
  for (qsizetype i = 0; i < query_.size(); ++i)
    if (query_.isNumber(i)) digits_.push_back(i);
}

std::optional<int> SlashCommandMatcher::score(QStringView alias) const {
  return score(CommandText(alias));
}

std::optional<int> SlashCommandMatcher::score(const CommandText& alias) const {
  const CommandText& q = query_;
  const qsizetype n = q.size();
  const qsizetype m = alias.size();

  // Numbers must agree, in order.
  if (!digits_.empty()) {
    // The name's number characters must be exactly the query's, with none left over on either
    // side. A query without numbers skips this test, so "heading" still finds "heading 1".
    std::size_t next = 0;
    for (qsizetype i = 0; i < m; ++i) {
      if (!alias.isNumber(i)) continue;
      if (next == digits_.size() || !alias.sameCharacter(i, q, digits_[next])) return std::nullopt;
      ++next;
    }
    if (next != digits_.size()) return std::nullopt;
  }

  if (alias.compact() == q.compact()) return 0;
  if (alias.matchesAt(0, q)) return kPrefix;

  // The length test keeps a match from running on into the next word of the name. Word order is
  // not compared: "list bul" reaches this tier for "bulleted list".
  const auto beginsAWord = [&](const CommandText::Word& queryWord) {
    return std::ranges::any_of(alias.words(), [&](const CommandText::Word& word) {
      return queryWord.length <= word.length && alias.matchesAt(word.start, q, queryWord.start, queryWord.length);
    });
  };
  if (!q.words().empty() && std::ranges::all_of(q.words(), beginsAWord)) return kWords;

  // A single character counts only at the start of a name or of a word.
  if (n < 2) return std::nullopt;

  // The first occurrence on whole characters; the text search finds the
  // candidates, the character bounds confirm them.
  for (qsizetype unit = alias.compact().indexOf(q.compact()); unit >= 0;
       unit = alias.compact().indexOf(q.compact(), unit + 1))
    if (const std::optional<qsizetype> at = alias.characterStartingAt(unit); at && alias.matchesAt(*at, q))
      return kInside + static_cast<int>(*at);

  // Each word that begins with the query's first character is tried as a start, taking the nearest
  // next occurrence of every further character, and the lowest value wins.
  std::optional<int> best;
  for (const CommandText::Word& word : alias.words()) {
    if (!alias.sameCharacter(word.start, q, 0)) continue;
    qsizetype position = word.start;
    qsizetype skipped = 0;
    int breaks = 0;
    bool found = true;
    for (qsizetype i = 1; i < n && found; ++i) {
      qsizetype next = position + 1;
      while (next < m && !alias.sameCharacter(next, q, i)) ++next;
      if (next == m) {
        found = false;
        break;
      }
      if (next > position + 1) {
        skipped += next - position - 1;
        ++breaks;
      }
      position = next;
    }
    if (!found) continue;
    const qsizetype tail = m - position - 1;
    // A late start costs 8 a character, a skipped character 4, each gap 1 and the tail up to 40.
    // "tbl" in "table" skips the a and leaves the e: 4000 + 0 + 4 + 1 + 1 = 4006.
    const int value = kInOrder + static_cast<int>(8 * word.start + 4 * skipped) + breaks +
                      static_cast<int>(std::min<qsizetype>(tail, kCap));
    if (!best || value < *best) best = value;
  }
  if (best) return best;

  if (n < 4) return std::nullopt;

  const Characters query{q, 0, n};
  std::optional<qsizetype> least;
  const auto consider = [&](qsizetype start, qsizetype length) {
    if (!close(query, Characters{alias, start, length})) return;
    // Counts the name's characters outside the compared part: "tabel" scores 5000 for "table" but
    // 5006 for "simple table", where six characters are left over.
    const qsizetype d = m - length;
    if (!least || d < *least) least = d;
  };
  consider(0, m);
  for (const CommandText::Word& word : alias.words()) consider(word.start, word.length);
  if (!least) return std::nullopt;
  return kNearMiss + static_cast<int>(std::min<qsizetype>(*least, kCap));
}

} // namespace velmora
