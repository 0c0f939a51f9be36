/*
 * Turns typed words into numbers by looking them up in fixed tables: day words give an offset from
 * today, month and weekday names give a position counted from 1. Comparison is exact, so callers
 * pass text already lowercased, with single spaces and ё folded to е, as parseDatePhrase prepares
 * it. Day words are matched as whole phrases, while months and weekdays share one template that
 * tries the English and Russian spellings of each position. The tables are constant and nothing is
 * remembered between calls.
 */
#include "core/dates/DateWords.h"

#include <array>

namespace velmora {

namespace {

struct DayWord {
  QStringView word;
  int days;
};

// Membership here also steers parseDatePhrase: a text that is just one of these words is not
// resolved there at noon, so a word added to this table changes that result as well as its offset.
constexpr std::array<DayWord, 11> kPlainDayWords{{
    {u"today", 0},
    {u"tomorrow", 1},
    {u"yesterday", -1},
    {u"next week", 7},
    {u"\u0441\u0435\u0433\u043E\u0434\u043D\u044F", 0}, // сегодня
    {u"\u0437\u0430\u0432\u0442\u0440\u0430", 1},       // завтра
    {u"\u0432\u0447\u0435\u0440\u0430", -1},            // вчера
    {u"\u043D\u0430 \u0441\u043B\u0435\u0434\u0443\u044E\u0449\u0435\u0439 \u043D\u0435\u0434\u0435\u043B\u0435",
     7},                                    // на следующей неделе
    {u"\u0431\u04AF\u0433\u0456\u043D", 0}, // бүгін
    {u"\u0435\u0440\u0442\u0435\u04A3", 1}, // ертең
    {u"\u043A\u0435\u0448\u0435", -1},      // кеше
}};

// Kept apart from the plain words because plainDayWord must not know them: parseDatePhrase then
// resolves them itself, at noon, even when they stand alone.
constexpr std::array<DayWord, 3> kLongerDayWords{{
    {u"day after tomorrow", 2},
    {u"the day after tomorrow", 2},
    {u"\u043F\u043E\u0441\u043B\u0435\u0437\u0430\u0432\u0442\u0440\u0430", 2}, // послезавтра
}};

// The order is the meaning, since index plus one is the month number, and it must match
// kRussianMonths row for row. The first three letters differ between all twelve names, so a short
// form fits one month at most.
constexpr std::array<QStringView, 12> kEnglishMonths{u"january",   u"february", u"march",    u"april",
                                                     u"may",       u"june",     u"july",     u"august",
                                                     u"september", u"october",  u"november", u"december"};

// Each Russian month as named, in the genitive of "15 декабря", and shortened.
constexpr std::array<std::array<QStringView, 4>, 12> kRussianMonths{{
    {u"\u044F\u043D\u0432\u0430\u0440\u044C", u"\u044F\u043D\u0432\u0430\u0440\u044F", u"\u044F\u043D\u0432", {}},
    {u"\u0444\u0435\u0432\u0440\u0430\u043B\u044C",
     u"\u0444\u0435\u0432\u0440\u0430\u043B\u044F",
     u"\u0444\u0435\u0432",
     {}},
    {u"\u043C\u0430\u0440\u0442", u"\u043C\u0430\u0440\u0442\u0430", u"\u043C\u0430\u0440", {}},
    {u"\u0430\u043F\u0440\u0435\u043B\u044C", u"\u0430\u043F\u0440\u0435\u043B\u044F", u"\u0430\u043F\u0440", {}},
    {u"\u043C\u0430\u0439", u"\u043C\u0430\u044F", {}, {}},
    {u"\u0438\u044E\u043D\u044C", u"\u0438\u044E\u043D\u044F", u"\u0438\u044E\u043D", {}},
    {u"\u0438\u044E\u043B\u044C", u"\u0438\u044E\u043B\u044F", u"\u0438\u044E\u043B", {}},
    {u"\u0430\u0432\u0433\u0443\u0441\u0442", u"\u0430\u0432\u0433\u0443\u0441\u0442\u0430", u"\u0430\u0432\u0433", {}},
    {u"\u0441\u0435\u043D\u0442\u044F\u0431\u0440\u044C", u"\u0441\u0435\u043D\u0442\u044F\u0431\u0440\u044F",
     u"\u0441\u0435\u043D", u"\u0441\u0435\u043D\u0442"},
    {u"\u043E\u043A\u0442\u044F\u0431\u0440\u044C",
     u"\u043E\u043A\u0442\u044F\u0431\u0440\u044F",
     u"\u043E\u043A\u0442",
     {}},
    {u"\u043D\u043E\u044F\u0431\u0440\u044C", u"\u043D\u043E\u044F\u0431\u0440\u044F", u"\u043D\u043E\u044F",
     u"\u043D\u043E\u044F\u0431"},
    {u"\u0434\u0435\u043A\u0430\u0431\u0440\u044C",
     u"\u0434\u0435\u043A\u0430\u0431\u0440\u044F",
     u"\u0434\u0435\u043A",
     {}},
}};

// Sunday comes first so that the numbers can be subtracted from the calendar's weekday in
// weekdayDay.
constexpr std::array<QStringView, 7> kEnglishWeekdays{u"sunday",   u"monday", u"tuesday", u"wednesday",
                                                      u"thursday", u"friday", u"saturday"};

// Each Russian weekday as named and as after "в" ("в среду").
constexpr std::array<std::array<QStringView, 2>, 7> kRussianWeekdays{{
    {u"\u0432\u043E\u0441\u043A\u0440\u0435\u0441\u0435\u043D\u044C\u0435", {}}, // воскресенье
    {u"\u043F\u043E\u043D\u0435\u0434\u0435\u043B\u044C\u043D\u0438\u043A", {}}, // понедельник
    {u"\u0432\u0442\u043E\u0440\u043D\u0438\u043A", {}},                         // вторник
    {u"\u0441\u0440\u0435\u0434\u0430", u"\u0441\u0440\u0435\u0434\u0443"},      // среда, среду
    {u"\u0447\u0435\u0442\u0432\u0435\u0440\u0433", {}},                         // четверг
    {u"\u043F\u044F\u0442\u043D\u0438\u0446\u0430", u"\u043F\u044F\u0442\u043D\u0438\u0446\u0443"}, // пятница, пятницу
    {u"\u0441\u0443\u0431\u0431\u043E\u0442\u0430", u"\u0441\u0443\u0431\u0431\u043E\u0442\u0443"}, // суббота, субботу
}};

// The feminine accusative is listed beside the nominatives because "в следующую среду" uses it.
constexpr std::array<QStringView, 5> kNextWords{
    u"next",
    u"\u0441\u043B\u0435\u0434\u0443\u044E\u0449\u0438\u0439", // следующий
    u"\u0441\u043B\u0435\u0434\u0443\u044E\u0449\u0443\u044E", // следующую
    u"\u0441\u043B\u0435\u0434\u0443\u044E\u0449\u0435\u0435", // следующее
    u"\u0441\u043B\u0435\u0434\u0443\u044E\u0449\u0430\u044F", // следующая
};

template <std::size_t N>
std::optional<int> daysOf(const std::array<DayWord, N>& table, QStringView word) {
  // Zero is a real answer here ("today"), so a missing word has to be told apart by an empty
  // optional.
  for (const DayWord& entry : table)
    if (word == entry.word) return entry.days;
  return std::nullopt;
}

// A full English name, or its first three letters.
bool namesEnglish(QStringView name, QStringView word) {
  // The length test keeps shorter beginnings such as "ma" from matching, and also turns away
  // "sept", which monthNamed handles itself.
  return word == name || (word.size() == 3 && name.startsWith(word));
}

// 1-N for the entry an English or Russian name stands for, 0 for none.
template <std::size_t N, std::size_t Forms>
int numberNamed(QStringView word, const std::array<QStringView, N>& english,
                const std::array<std::array<QStringView, Forms>, N>& russian) {
  if (word.isEmpty()) return 0;
  for (std::size_t i = 0; i < N; ++i) {
    // "dec" fits the entry at index 11 and gives 12. Counting from 1 leaves 0 free to mean no
    // match, which monthDay and weekdayDay test for.
    if (namesEnglish(english[i], word)) return int(i) + 1;
    // Rows with fewer spellings are padded with empty views, which must not count as forms.
    for (QStringView form : russian[i])
      if (!form.isEmpty() && word == form) return int(i) + 1;
  }
  return 0;
}

} // namespace

std::optional<int> plainDayWord(QStringView word) {
  return daysOf(kPlainDayWords, word);
}

std::optional<int> relativeDayWord(QStringView word) {
  if (const auto days = plainDayWord(word)) return days;
  return daysOf(kLongerDayWords, word);
}

int monthNamed(QStringView word) {
  if (word == u"sept") return 9;
  return numberNamed(word, kEnglishMonths, kRussianMonths);
}

int weekdayNamed(QStringView word) {
  return numberNamed(word, kEnglishWeekdays, kRussianWeekdays);
}

// weekdayDay uses this to turn a distance of 0 into 7: on a Friday "friday" is today and "next
// friday" is a week away, while on a Thursday both are one day ahead.
bool isNextWord(QStringView word) {
  for (QStringView next : kNextWords)
    if (word == next) return true;
  return false;
}

} // namespace velmora
