#pragma once
// The words people type for days, months, weekdays and times of day, in
// English and Russian (and the Kazakh day words of the picker), each looked
// up in its lowercased form.

#include <QStringView>

#include <optional>

namespace velmora {

// Days from today for the words a typed day may be on its own and that give
// that day's midnight: "today", "tomorrow", "yesterday", "next week" and
// their Russian and Kazakh forms.
std::optional<int> plainDayWord(QStringView word);

// The plain day words and the longer ones a phrase may carry ("day after
// tomorrow", "послезавтра").
std::optional<int> relativeDayWord(QStringView word);

// 1-12 for a month's name: English full, its first three letters or "sept";
// Russian in the nominative or the genitive ("декабря"), or shortened
// ("дек").
int monthNamed(QStringView word);

// 1-7, Sunday first as the calendar counts, for a weekday's name: English
// full or its first three letters; Russian as named or as in "в пятницу".
int weekdayNamed(QStringView word);

// Whether the word asks for the weekday after this one: "next",
// "следующий" and its other genders.
bool isNextWord(QStringView word);

} // namespace velmora
