#pragma once
// The rows of the "@" picker for what follows the "@": with nothing typed,
// Today, Tomorrow, "Pick a date…" and the recent thoughts; with a query, the
// day it names (when it reads as one), Today or Tomorrow when their names
// begin with it, then the thoughts that match, at most 8. A thought row
// inserts a chip linking "velmora://thought/<id>"; a day row a date chip;
// "Pick a date…" opens the date picker over the typed "@" text.

#ifndef Q_MOC_RUN
#include "Velmora/pickers/SearchMatch.h"
#include "core/dates/DateEnvironment.h"
#include "core/foundation/Timestamp.h"
#endif

#include <QString>

#include <optional>
#include <vector>

namespace velmora {

struct MentionRow {
  enum class Kind { day, pickDate, thought };
  Kind kind = Kind::thought;
  QString title;
  QString detail;
  std::optional<Timestamp> day;       // day rows
  std::optional<QString> thoughtID;   // thought rows

  friend bool operator==(const MentionRow&, const MentionRow&) = default;
};

namespace MentionTexts {
inline const QString kToday = QStringLiteral("Today");
inline const QString kTomorrow = QStringLiteral("Tomorrow");
inline const QString kPickDate = QStringLiteral("Pick a date\u2026");
inline const QString kEmptyStatus = QStringLiteral("Type a thought or date");
inline const QString kNoMatches = QStringLiteral("No matching thoughts");
inline const QString kMentionThought = QStringLiteral("Mention thought");
inline const QString kThoughtLinkPrefix = QStringLiteral("velmora://thought/");
inline const QString kSearchingByMeaning = QStringLiteral("Searching by meaning\u2026");
inline const QString kMeaningUnavailable = QStringLiteral("Meaning search unavailable \u00B7 showing local matches");
inline const QString kRestoringMeaning = QStringLiteral("Restoring meaning search \u00B7 local matches are available");
inline const QString kStillPreparing = QStringLiteral("Showing available matches \u00B7 library still preparing");
} // namespace MentionTexts

inline constexpr qsizetype kMostMentionThoughts = 8;

std::vector<MentionRow> mentionRows(const QString& query, const std::vector<SearchMatch>& thoughts,
                                    const DateCalendar& calendar, Timestamp now);

// A local match scoring at least this is listed before the matches by
// meaning; weaker ones come after them.
inline constexpr double kStrongMentionScore = 1.6;

// The thought candidates in listing order: strong local matches, then those
// by meaning, then the other local ones; each thought once, at its first
// place.
std::vector<SearchMatch> mergeMentionMatches(const std::vector<SearchMatch>& local,
                                             const std::vector<SearchMatch>& meaning);

// How the search by meaning stands for the current query.
struct MentionMeaningState {
  bool pending = false;
  bool failed = false;
  // The saved model key is still being read: only text matches for now.
  bool restoring = false;
  // A key is in use and the library is still being indexed, so some
  // writing cannot be found by meaning yet.
  bool preparing = false;
};

// The status line under the rows: the hint while nothing is typed, the
// state of the search by meaning, the empty result's words when nothing
// matches, else none.
std::optional<QString> mentionStatus(const QString& query, const std::vector<MentionRow>& rows,
                                     MentionMeaningState meaning = {});

// A row's identity, which the highlight follows while rows are rebuilt:
// "t:" and the thought's id, "date:" and the day, "calendar" for the date
// picker's row.
QString mentionRowID(const MentionRow& row);

// The picker's rows and its highlight, kept by row identity. Until the user
// moves the highlight, new rows simply replace the old ones; once they have,
// rows that stay keep their places and new ones are appended after them, so
// late answers never shift the list under the highlight.
struct MentionSelection {
  std::vector<MentionRow> rows;
  std::optional<QString> selectedID;
  bool navigating = false;

  void update(std::vector<MentionRow> next);
  // One row down (+1) or up (-1), stopping at either end.
  void move(int step);
  std::optional<std::size_t> selectedIndex() const;
};

} // namespace velmora
