/*
 * Turns the text typed after "@" into rows, orders the thoughts found, words the status line and
 * keeps the highlight. MentionChoice::dates tries its readings in turn and returns at the first
 * that fits: nothing typed, a reminder word, a day, the start of a day word, the start of a
 * calendar word. mergeMentionMatches orders the thoughts and thoughtChoice makes a row of one.
 * MentionSelection then holds the rows and refers to the highlighted one by id, so ids must be
 * distinct within a list.
 */
#include "Velmora/links/views/MentionChoice.h"

#include "core/dates/DateMentionDraft.h"
#include "core/dates/WallTime.h"

#include <QSet>

#include <algorithm>
#include <array>
#include <cmath>

namespace velmora {

namespace mention_choice {

struct DayWord {
  QStringView word;
  int days;
};

constexpr std::array<DayWord, 6> kDayWords{{
    {u"today", 0},
    {u"tomorrow", 1},
    {u"yesterday", -1},
    {u"\u0441\u0435\u0433\u043E\u0434\u043D\u044F", 0},
    {u"\u0437\u0430\u0432\u0442\u0440\u0430", 1},
    {u"\u0432\u0447\u0435\u0440\u0430", -1},
}};

constexpr std::array<QStringView, 4> kReminderWords{
    u"remind", u"reminder", u"\u043D\u0430\u043F\u043E\u043C\u043D\u0438",
    u"\u043D\u0430\u043F\u043E\u043C\u0438\u043D\u0430\u043D\u0438\u0435"};

constexpr std::array<QStringView, 5> kCalendarWords{u"date", u"calendar", u"reminder", u"\u0434\u0430\u0442\u0430",
                                                    u"\u043A\u0430\u043B\u0435\u043D\u0434\u0430\u0440\u044C"};

// A number of seconds as a decimal that reads back exactly, with at least
// one digit after the point ("1760000000.0").
QString decimalSeconds(double value) {
  // Below 2^53 a whole double converts to an integer without loss, so the id is written in plain
  // digits rather than in the exponent form the general format may choose.
  if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 9007199254740992.0)
    return QString::number(static_cast<qint64>(value)) + QStringLiteral(".0");
  QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
  if (!text.contains(u'.') && !text.contains(u'e')) text += QStringLiteral(".0");
  return text;
}

MentionChoice calendarChoice() {
  return {QStringLiteral("calendar"), MentionTexts::kPickDate, MentionTexts::kPickDateDetail,
          QStringLiteral("calendar"), MentionCalendarAction{}};
}

// One call's rows share this: the fresh chip and the calendar it is read in.
struct DateRows {
  DateMentionDraft draft;
  DateCalendar calendar;
  Timestamp now;
  const DateEnvironment& environment;

  MentionChoice day(Timestamp day) const {
    DateMentionDraft copy = draft;
    copy.selectDay(day, environment);
    const Timestamp start = WallTime::startOfDay(day, calendar);
    return {QStringLiteral("date:") + decimalSeconds(start.unixSeconds()), copy.mention.displayLabel(now, environment),
            copy.mention.label(environment), QStringLiteral("calendar"), MentionDateAction{copy.mention}};
  }
};

} // namespace mention_choice

std::vector<MentionChoice> MentionChoice::dates(const QString& query, Timestamp now,
                                                const DateEnvironment& environment) {
  using namespace mention_choice;
  const QString text = query.trimmed();
  DateMentionDraft draft(std::nullopt, now, environment);
  const DateCalendar calendar = environment.calendar(draft.mention.timeZoneID);
  const DateRows rows{draft, calendar, now, environment};

  if (text.isEmpty()) return {rows.day(now), rows.day(WallTime::addingDays(now, 1, calendar)), calendarChoice()};

  const QString lower = text.toLower();
  for (const QStringView word : kReminderWords) {
    // The space matters: "reminder friday" does not start with "remind ", so it passes the first
    // word and is matched by "reminder", leaving "friday" to parse. The rest is cut from the text
    // as typed, not from the lower-case copy.
    if (lower != word && !lower.startsWith(word.toString() + u' ')) continue;
    const QString rest = text.mid(word.size()).trimmed();
    if (!rest.isEmpty()) {
      const std::optional<Timestamp> day = DateMentionDraft::parse(rest, calendar, now);
      if (!day) return {calendarChoice()};
      draft.selectDay(*day, environment);
    }
    draft.mention.reminder = true;
    return {{QStringLiteral("reminder"), MentionTexts::kSetReminder,
             draft.mention.label(environment) + MentionTexts::kChooseTime, QStringLiteral("bell"),
             MentionCalendarAction{draft.mention}}};
  }

  if (const std::optional<Timestamp> day = DateMentionDraft::parse(text, calendar, now))
    return {rows.day(*day), calendarChoice()};

  if (lower.size() >= 2) {
    std::vector<MentionChoice> days;
    // Reached when parse finds no day. "to" then fits two words and gives today, tomorrow and the
    // calendar row, while "tod" gives today and the calendar row. A single letter skips this step
    // but can still match a calendar word below, as "d" does.
    for (const DayWord& word : kDayWords)
      if (word.word.startsWith(lower)) days.push_back(rows.day(WallTime::addingDays(now, word.days, calendar)));
    if (!days.empty()) {
      days.push_back(calendarChoice());
      return days;
    }
  }

  if (std::ranges::any_of(kCalendarWords, [&](QStringView word) { return word.startsWith(lower); }))
    return {calendarChoice()};
  return {};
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
  for (const SearchMatch& match : local)
    if (match.score >= kStrongMentionScore) take(match);
  for (const SearchMatch& match : meaning) take(match);
  // Goes over all local matches again; the strong ones are already in seen. With local A at 2.0
  // and B at 1.0, and meaning B and C, the result is A, B, C, and B is the match that meaning
  // found.
  for (const SearchMatch& match : local) take(match);
  return merged;
}

MentionChoice thoughtChoice(const SearchMatch& match) {
  const QString title = match.isContentPreview && !match.preview.isEmpty() ? match.preview : match.title;
  return {match.id(), title, match.detail(), QStringLiteral("doc.text"), MentionThoughtAction{match}};
}

// The first condition that holds wins, so the order is the priority: a failed local search shows
// even with nothing typed.
QString MentionSearchFeedback::message(const QString& query, bool restoring, bool preparing) const {
  if (localFailed) return MentionTexts::kLocalFailed;
  if (query.isEmpty()) return MentionTexts::kEmptyStatus;
  if (restoring) return MentionTexts::kRestoringMeaning;
  if (semanticFailed) return MentionTexts::kMeaningUnavailable;
  if (semanticPending) return MentionTexts::kSearchingByMeaning;
  if (localPending) return MentionTexts::kSearchingWriting;
  if (preparing) return MentionTexts::kStillPreparing;
  return QString();
}

void MentionSelection::update(std::vector<MentionChoice> next) {
  // Rows A, B, C followed by C, D, A become A, C, D: the old order decides for the rows that stay,
  // B goes, and D joins at the end.
  if (navigating) {
    std::vector<MentionChoice> kept;
    kept.reserve(next.size());
    QSet<QString> nextIDs;
    for (const MentionChoice& row : next) nextIDs.insert(row.id);
    QSet<QString> oldIDs;
    for (const MentionChoice& old : rows) {
      oldIDs.insert(old.id);
      if (!nextIDs.contains(old.id)) continue;
      // The newer row, with its newer words, in the old row's place.
      kept.push_back(*std::ranges::find_if(next, [&](const MentionChoice& row) { return row.id == old.id; }));
    }
    // Moving starts only here, because the lookups above search next by id for each old row and
    // need its rows whole.
    for (MentionChoice& row : next)
      if (!oldIDs.contains(row.id)) kept.push_back(std::move(row));
    rows = std::move(kept);
  } else {
    rows = std::move(next);
  }
  // A highlighted id that is still listed keeps the highlight even if its row changed place;
  // otherwise the first row gets it.
  if (selectedID && std::ranges::any_of(rows, [&](const MentionChoice& row) { return row.id == *selectedID; })) return;
  selectedID = rows.empty() ? std::nullopt : std::optional(rows.front().id);
}

void MentionSelection::move(int step) {
  navigating = true;
  if (rows.empty()) {
    selectedID.reset();
    return;
  }
  // Signed arithmetic lets a step up from row 0 give -1, which the clamp turns back to 0; with
  // three rows, a step down from index 2 gives 3 and stays at 2.
  const auto at = static_cast<long long>(selectedIndex().value_or(0)) + step;
  const auto last = static_cast<long long>(rows.size()) - 1;
  selectedID = rows[static_cast<std::size_t>(std::clamp(at, 0LL, last))].id;
}

std::optional<std::size_t> MentionSelection::selectedIndex() const {
  if (!selectedID) return std::nullopt;
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (rows[i].id == *selectedID) return i;
  return std::nullopt;
}

const MentionChoice* MentionSelection::selected() const {
  const std::optional<std::size_t> index = selectedIndex();
  return index ? &rows[*index] : nullptr;
}

} // namespace velmora
