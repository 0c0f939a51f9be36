#include "core/dates/TimePhrases.h"

#include <QRegularExpression>

#include <array>

namespace velmora {

namespace {

struct NamedTime {
  QStringView word;
  int hour;
};

constexpr std::array<NamedTime, 4> kNamedTimes{{
    {u"noon", 12},
    {u"midnight", 0},
    {u"\u043F\u043E\u043B\u0434\u0435\u043D\u044C", 12}, // полдень
    {u"\u043F\u043E\u043B\u043D\u043E\u0447\u044C", 0},  // полночь
}};

// The words that may stand before a time: "at 9", "в 9", "@ 9".
constexpr std::array<QStringView, 3> kTimeLeads{u"at ", u"\u0432 ", u"@ "};

// Russian parts of the day after an hour of the twelve-hour clock.
std::optional<int> russianHour(int hour, QStringView part) {
  if (hour < 1 || hour > 12) return std::nullopt;
  const int morning = hour % 12;
  if (part == u"\u0443\u0442\u0440\u0430") return morning; // утра
  if (part == u"\u0434\u043D\u044F" || part == u"\u0432\u0435\u0447\u0435\u0440\u0430")
    return morning + 12; // дня, вечера
  // ночи: late evening hours ("11 ночи") and the small hours ("2 ночи").
  return hour >= 6 && hour < 12 ? hour + 12 : morning;
}

} // namespace

std::optional<HourMinute> readTimePhrase(QString text, bool needsMark) {
  for (QStringView lead : kTimeLeads)
    if (text.startsWith(lead)) {
      text.remove(0, lead.size());
      needsMark = false;
      break;
    }
  for (const NamedTime& named : kNamedTimes)
    if (text == named.word) return HourMinute{named.hour, 0};

  // Russian parts of the day: "10 утра", "3 часа дня", "7:30 вечера".
  static const QRegularExpression russian(QStringLiteral(
      "^(\\d{1,2})(?::(\\d{2}))?(?: "
      "(?:\u0447|\u0447\u0430\u0441|\u0447\u0430\u0441\u0430|\u0447\u0430\u0441\u043E\u0432))?"
      " (\u0443\u0442\u0440\u0430|\u0434\u043D\u044F|\u0432\u0435\u0447\u0435\u0440\u0430|\u043D\u043E\u0447\u0438)$"));
  if (const auto m = russian.match(text); m.hasMatch()) {
    const int minute = m.hasCaptured(2) ? m.captured(2).toInt() : 0;
    const std::optional<int> hour = russianHour(m.captured(1).toInt(), m.capturedView(3));
    if (!hour || minute > 59) return std::nullopt;
    return HourMinute{*hour, minute};
  }
  // Russian hours said as such: "9 часов".
  static const QRegularExpression hours(
      QStringLiteral("^(\\d{1,2}(?::\\d{2})?) "
                     "(?:\u0447|\u0447\u0430\u0441|\u0447\u0430\u0441\u0430|\u0447\u0430\u0441\u043E\u0432)$"));
  if (const auto m = hours.match(text); m.hasMatch()) return readTimeOfDay(m.captured(1));

  text.replace(QStringLiteral("a.m."), QStringLiteral("am")).replace(QStringLiteral("p.m."), QStringLiteral("pm"));
  if (needsMark && !text.contains(u':') && !text.endsWith(u"am") && !text.endsWith(u"pm")) return std::nullopt;
  return readTimeOfDay(text);
}

} // namespace velmora
