/*
 * Turns a query and its matches into the picker's rows, and keeps the highlight steady while those
 * rows are replaced. Local matches and those by meaning are first merged into one order,
 * mentionRows() puts the day rows before them, and MentionSelection::update() takes the result.
 * Rows are compared by the string from mentionRowID(), not by position or title, so a row may
 * change its words and still keep the highlight.
 */
#include "Velmora/links/MentionRows.h"

#include "core/dates/DateMention.h"
#include "core/dates/DateMentionDraft.h"

#include <QSet>

#include <algorithm>

namespace velmora {

namespace mention_rows {

MentionRow dayRow(const QString& title, Timestamp day, const DateCalendar& calendar) {
  const DateMention mention{QString(), day, false, calendar.zoneID};
  return {MentionRow::Kind::day, title, mention.label(calendar.locale), day, std::nullopt};
}

} // namespace mention_rows

std::vector<MentionRow> mentionRows(const QString& query, const std::vector<SearchMatch>& thoughts,
                                    const DateCalendar& calendar, Timestamp now) {
  std::vector<MentionRow> rows;
  const QString typed = query.trimmed();
  const std::optional<Timestamp> today = DateMentionDraft::parse(QStringLiteral("today"), calendar, now);
  const std::optional<Timestamp> tomorrow = DateMentionDraft::parse(QStringLiteral("tomorrow"), calendar, now);
  if (typed.isEmpty()) {
    if (today) rows.push_back(mention_rows::dayRow(MentionTexts::kToday, *today, calendar));
    if (tomorrow) rows.push_back(mention_rows::dayRow(MentionTexts::kTomorrow, *tomorrow, calendar));
    rows.push_back({MentionRow::Kind::pickDate, MentionTexts::kPickDate, QString(), std::nullopt, std::nullopt});
  } else {
    // A prefix is enough, in either case: "to" offers both Today and Tomorrow, "tom" only
    // Tomorrow.
    const bool namesToday = today && MentionTexts::kToday.startsWith(typed, Qt::CaseInsensitive);
    const bool namesTomorrow = tomorrow && MentionTexts::kTomorrow.startsWith(typed, Qt::CaseInsensitive);
    if (namesToday) rows.push_back(mention_rows::dayRow(MentionTexts::kToday, *today, calendar));
    if (namesTomorrow) rows.push_back(mention_rows::dayRow(MentionTexts::kTomorrow, *tomorrow, calendar));
    // Only a query that names neither day is parsed as a date; otherwise typing "today" in full
    // would list the same day twice, under one identity.
    if (!namesToday && !namesTomorrow)
      if (const std::optional<Timestamp> day = DateMentionDraft::parse(typed, calendar, now)) {
        const DateMention named{QString(), *day, false, calendar.zoneID};
        rows.push_back(mention_rows::dayRow(named.label(calendar.locale), *day, calendar));
      }
  }
  qsizetype added = 0;
  for (const SearchMatch& match : thoughts) {
    // The limit counts thought rows actually added, so day rows and skipped matches take no place
    // from it.
    if (added >= kMostMentionThoughts) break;
    if (!match.ref || match.ref->kind != ContentRef::Kind::thought) continue;
    rows.push_back({MentionRow::Kind::thought, match.title, match.detail(), std::nullopt, match.ref->rawID});
    ++added;
  }
  return rows;
}

std::vector<SearchMatch> mergeMentionMatches(const std::vector<SearchMatch>& local,
                                             const std::vector<SearchMatch>& meaning) {
  std::vector<SearchMatch> merged;
  QSet<QString> seen;
  auto take = [&](const SearchMatch& match) {
    if (!match.ref) return;
    if (seen.contains(match.id())) return;
    seen.insert(match.id());
    merged.push_back(match);
  };
  // The order of the three passes is the ranking, and the first copy of a match wins. With local A
  // at 2.0 and B at 1.0, and B and C by meaning, the result is A, B, C, with B as the search by
  // meaning returned it.
  for (const SearchMatch& match : local)
    if (match.score >= kStrongMentionScore) take(match);
  for (const SearchMatch& match : meaning) take(match);
  for (const SearchMatch& match : local) take(match);
  return merged;
}

std::optional<QString> mentionStatus(const QString& query, const std::vector<MentionRow>& rows,
                                     MentionMeaningState meaning) {
  // The first condition that holds decides, so the order is a priority. An empty list reads as "No
  // matching thoughts" only once no search by meaning is pending, failed or still restoring or
  // preparing.
  if (query.trimmed().isEmpty()) return MentionTexts::kEmptyStatus;
  if (meaning.restoring) return MentionTexts::kRestoringMeaning;
  if (meaning.failed) return MentionTexts::kMeaningUnavailable;
  if (meaning.pending) return MentionTexts::kSearchingByMeaning;
  if (meaning.preparing) return MentionTexts::kStillPreparing;
  if (rows.empty()) return MentionTexts::kNoMatches;
  return std::nullopt;
}

QString mentionRowID(const MentionRow& row) {
  switch (row.kind) {
  case MentionRow::Kind::thought: return QStringLiteral("t:") + row.thoughtID.value_or(QString());
  case MentionRow::Kind::day:
    // Written without fraction or exponent, so a day at 1700000000 seconds is "date:1700000000".
    return QStringLiteral("date:") + QString::number(row.day.value_or(Timestamp{}).seconds, 'f', 0);
  case MentionRow::Kind::pickDate: return QStringLiteral("calendar");
  }
  return QString();
}

// Once the user has navigated, old rows A, B, C updated with C, D, A become A, C, D: survivors
// keep their order, B goes, and D is appended.
void MentionSelection::update(std::vector<MentionRow> next) {
  if (navigating) {
    std::vector<MentionRow> kept;
    kept.reserve(next.size());
    QSet<QString> nextIDs;
    for (const MentionRow& row : next) nextIDs.insert(mentionRowID(row));
    QSet<QString> oldIDs;
    for (const MentionRow& old : rows) {
      const QString id = mentionRowID(old);
      oldIDs.insert(id);
      if (!nextIDs.contains(id)) continue;
      // The newer row, with its newer words, in the old row's place.
      kept.push_back(*std::ranges::find_if(next, [&](const MentionRow& row) { return mentionRowID(row) == id; }));
    }
    // Moving rows out of next must wait until here, since the loop above still searches it by
    // identity.
    for (MentionRow& row : next)
      if (!oldIDs.contains(mentionRowID(row))) kept.push_back(std::move(row));
    rows = std::move(kept);
  } else {
    rows = std::move(next);
  }
  // The highlight follows its row even before any navigation: if A is highlighted and the new rows
  // are X, A, it stays on A in second place. Only when its row is gone does it return to the top.
  if (selectedID && std::ranges::any_of(rows, [&](const MentionRow& row) { return mentionRowID(row) == *selectedID; }))
    return;
  selectedID = rows.empty() ? std::nullopt : std::optional(mentionRowID(rows.front()));
}

void MentionSelection::move(int step) {
  navigating = true;
  if (rows.empty()) {
    selectedID.reset();
    return;
  }
  // Signed arithmetic lets a step up from the first row reach -1 and be clamped to 0; unsigned, it
  // would wrap round to a huge index.
  const auto at = static_cast<long long>(selectedIndex().value_or(0)) + step;
  const auto last = static_cast<long long>(rows.size()) - 1;
  selectedID = mentionRowID(rows[static_cast<std::size_t>(std::clamp(at, 0LL, last))]);
}

std::optional<std::size_t> MentionSelection::selectedIndex() const {
  if (!selectedID) return std::nullopt;
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (mentionRowID(rows[i]) == *selectedID) return i;
  return std::nullopt;
}

} // namespace velmora
