#pragma once
// The rows of the "@" picker and what choosing one does: a thought to link
// (a chip to "velmora://thought/<id>"), a day to insert as a date chip, or
// the date-and-reminder picker opened over the "@" text ("Pick a date…",
// "Set reminder…"), preset with a suggested chip or none.
//
// MentionChoice::dates turns the text typed after "@" into the date rows.
// With nothing typed: today, tomorrow and "Pick a date…". A query that
// starts with a reminder word ("remind", "reminder", "напомни",
// "напоминание") alone or before a space and a day gives "Set reminder…"
// alone (or "Pick a date…" when the rest is no day). A typed day gives its
// row and "Pick a date…"; the first two or more letters of "today",
// "tomorrow", "yesterday" and their Russian words complete to those days;
// the first letters of "date", "calendar", "reminder", "дата" or
// "календарь" give "Pick a date…" alone. Every row of one call carries the
// same new chip, at the next whole hour of the chosen day (late in the
// evening: the current time), so only the chosen row's chip is inserted.
//
// A day row's id is "date:" and the start of its day in seconds since
// 1970, written as a decimal with at least one digit after the point, so
// the keyboard highlight stays on a day while the rows are rebuilt.

#ifndef Q_MOC_RUN
#include "Velmora/pickers/SearchMatch.h"
#include "core/dates/DateEnvironment.h"
#include "core/dates/DateMention.h"
#include "core/foundation/Timestamp.h"
#endif

#include <QString>

#include <optional>
#include <variant>
#include <vector>

namespace velmora {

struct MentionThoughtAction {
  SearchMatch match;
  friend bool operator==(const MentionThoughtAction&, const MentionThoughtAction&) = default;
};
struct MentionDateAction {
  DateMention mention;
  friend bool operator==(const MentionDateAction&, const MentionDateAction&) = default;
};
// Opens the date-and-reminder picker, preset with `mention` when given.
struct MentionCalendarAction {
  std::optional<DateMention> mention;
  friend bool operator==(const MentionCalendarAction&, const MentionCalendarAction&) = default;
};
using MentionAction = std::variant<MentionThoughtAction, MentionDateAction, MentionCalendarAction>;

struct MentionChoice {
  QString id;
  QString title;
  QString detail;
  QString symbol;
  MentionAction action;

  // The date rows for the query as typed, read in `environment`'s zone and
  // locale at `now`.
  static std::vector<MentionChoice> dates(const QString& query, Timestamp now, const DateEnvironment& environment);

  friend bool operator==(const MentionChoice&, const MentionChoice&) = default;
};

namespace MentionTexts {
inline const QString kPickDate = QStringLiteral("Pick a date\u2026");
inline const QString kPickDateDetail = QStringLiteral("Add a date or reminder");
inline const QString kSetReminder = QStringLiteral("Set reminder\u2026");
inline const QString kChooseTime = QStringLiteral(" \u00B7 choose a time");
inline const QString kEmptyStatus = QStringLiteral("Type a thought or date");
inline const QString kNoMatches = QStringLiteral("No matching thoughts");
inline const QString kSearchingWriting = QStringLiteral("Searching your writing\u2026");
inline const QString kLocalFailed = QStringLiteral("Couldn\u2019t search local writing. Try changing your search.");
inline const QString kUnavailable = QStringLiteral("That thought is no longer available. Choose another match.");
inline const QString kMentionThought = QStringLiteral("Mention thought");
inline const QString kThoughtLinkPrefix = QStringLiteral("velmora://thought/");
inline const QString kSearchingByMeaning = QStringLiteral("Searching by meaning\u2026");
inline const QString kMeaningUnavailable = QStringLiteral("Meaning search unavailable \u00B7 showing local matches");
inline const QString kRestoringMeaning = QStringLiteral("Restoring meaning search \u00B7 local matches are available");
inline const QString kStillPreparing = QStringLiteral("Showing available matches \u00B7 library still preparing");
} // namespace MentionTexts

inline constexpr qsizetype kMostMentionThoughts = 8;
// With nothing typed, only this many recent thoughts are offered.
inline constexpr qsizetype kMostRecentMentionThoughts = 3;

// A local match scoring at least this is listed before the matches by
// meaning; weaker ones come after them.
inline constexpr double kStrongMentionScore = 1.6;

// The thought candidates in listing order: strong local matches, then those
// by meaning, then the other local ones; each thought or block once, at its
// first place.
std::vector<SearchMatch> mergeMentionMatches(const std::vector<SearchMatch>& local,
                                             const std::vector<SearchMatch>& meaning);

// The row of a found thought: its preview as the title when the match is a
// content preview, its detail line below.
MentionChoice thoughtChoice(const SearchMatch& match);

// How the two searches for the current query stand.
struct MentionSearchFeedback {
  bool localPending = false;
  bool semanticPending = false;
  bool semanticFailed = false;
  bool localFailed = false;

  // The status line for the query as typed (empty: no line); `restoring`:
  // the saved model key is still being read; `preparing`: a key is in use
  // and the library is still being indexed.
  QString message(const QString& query, bool restoring, bool preparing) const;

  friend bool operator==(const MentionSearchFeedback&, const MentionSearchFeedback&) = default;
};

// The picker's rows and its highlight, kept by row id. Until the user
// moves the highlight, new rows simply replace the old ones; once they have,
// rows that stay keep their places and new ones are appended after them, so
// late answers never shift the list under the highlight.
struct MentionSelection {
  std::vector<MentionChoice> rows;
  std::optional<QString> selectedID;
  bool navigating = false;

  void update(std::vector<MentionChoice> next);
  // One row down (+1) or up (-1), stopping at either end.
  void move(int step);
  std::optional<std::size_t> selectedIndex() const;
  const MentionChoice* selected() const;
};

} // namespace velmora
