/*
 * Decides from the text alone whether parsing it would cost too much, by estimating two kinds of
 * work against budgets. Both estimates go through the text line by line with a shared helper,
 * which stops as soon as a budget is passed. One verdict is enough, so the padding pass is skipped
 * when the brackets already decide.
 */
#include "core/interchange/MarkdownHazards.h"

#include "core/interchange/MarkdownTableCells.h"

#include <algorithm>
#include <cstdint>

namespace velmora {

namespace {

// About 25 ms of walking for the parser.
constexpr std::int64_t kBracketWalkBudget = 10'000'000;
constexpr std::int64_t kMinimumPaddingBudget = 200'000;

bool isBlank(QStringView line) {
  return std::all_of(line.begin(), line.end(), [](QChar c) { return c == u' ' || c == u'\t'; });
}

// The line without container markers (quote ">" and indentation).
QStringView withoutPrefix(QStringView line) {
  qsizetype i = 0;
  while (i < line.size() && (line[i] == u' ' || line[i] == u'\t' || line[i] == u'>')) ++i;
  return line.sliced(i);
}

bool isDelimiterRow(QStringView line) {
  const QStringView content = withoutPrefix(line);
  bool dash = false;
  for (QChar c : content) {
    if (c == u'-')
      dash = true;
    else if (c != u'|' && c != u':' && c != u' ' && c != u'\t')
      return false;
  }
  // The pipe is required so that a plain "---" line starts no table.
  return dash && content.contains(u'|');
}

template <class F>
void forEachLine(QStringView text, F&& f) {
  // The loop also runs at start == size, so a text ending in a line feed still yields its last,
  // empty line.
  qsizetype start = 0;
  while (start <= text.size()) {
    qsizetype end = text.indexOf(u'\n', start);
    if (end < 0) end = text.size();
    if (!f(text.sliced(start, end - start))) return;
    start = end + 1;
  }
}

bool bracketsRunAway(QStringView text) {
  std::int64_t walked = 0;
  std::int64_t open = 0;
  bool runsAway = false;
  forEachLine(text, [&](QStringView line) {
    if (isBlank(line)) {
      open = 0;
      return true;
    }
    // A "]" adds the openers left after its own is taken. The n-th "![[]()" of a paragraph adds n,
    // so 4,472 of them add up to 10,001,628 and pass the budget.
    for (qsizetype i = 0; i < line.size(); ++i) {
      const QChar c = line[i];
      if (c == u'\\')
        ++i;
      else if (c == u'[')
        ++open;
      else if (c == u']' && open > 0)
        walked += --open;
    }
    runsAway = walked > kBracketWalkBudget;
    return !runsAway;
  });
  return runsAway;
}

bool paddingRunsAway(QStringView text) {
  const std::int64_t budget = std::max<std::int64_t>(kMinimumPaddingBudget, text.size());
  std::int64_t padding = 0;
  int columns = 0; // of the table being read, 0 outside tables
  bool runsAway = false;
  forEachLine(text, [&](QStringView line) {
    if (isBlank(withoutPrefix(line))) {
      columns = 0;
    } else if (isDelimiterRow(line)) {
      columns = markdownTableCellCount(withoutPrefix(line));
    } else if (columns > 0) {
      // Under a delimiter row of 1,000 cells each one-cell line adds 999, so the 201st passes the
      // 200,000 minimum.
      padding += std::max(0, columns - markdownTableCellCount(withoutPrefix(line)));
    }
    runsAway = padding > budget;
    return !runsAway;
  });
  return runsAway;
}

} // namespace

bool markdownParsingRunsAway(QStringView markdown) {
  return bracketsRunAway(markdown) || paddingRunsAway(markdown);
}

} // namespace velmora
