/*
 * Reads preferences by checking the stored variant's type before converting it, so that Qt's
 * lenient conversions can't turn an unrelated value into a plausible one. The readers return none
 * for a missing key and for an unusable value alike, leaving the default to the caller.
 */
#include "Velmora/store/PreferenceValues.h"

#include "Velmora/store/Preferences.h"

#include <QStringList>

#include <cmath>

namespace velmora {

std::optional<bool> preferenceBool(const Preferences& preferences, QAnyStringView key) {
  const QVariant value = preferences.value(key);
  if (value.typeId() == QMetaType::Bool) return value.toBool();
  if (value.typeId() == QMetaType::QString) {
    const QString text = value.toString();
    // The match is exact: "True" or "1" counts as absent.
    if (text == QLatin1String("true")) return true;
    if (text == QLatin1String("false")) return false;
  }
  return std::nullopt;
}

std::optional<QString> preferenceString(const Preferences& preferences, QAnyStringView key) {
  const QVariant value = preferences.value(key);
  if (value.typeId() != QMetaType::QString) return std::nullopt;
  return value.toString();
}

std::optional<std::vector<QString>> preferenceStrings(const Preferences& preferences, QAnyStringView key) {
  const QVariant value = preferences.value(key);
  if (value.typeId() == QMetaType::QStringList) {
    const QStringList list = value.toStringList();
    return std::vector<QString>(list.begin(), list.end());
  }
  // The text is not split, so "a, b" comes back as one entry.
  if (value.typeId() == QMetaType::QString) return std::vector<QString>{value.toString()};
  return std::nullopt;
}

std::optional<Timestamp> preferenceTimestamp(const Preferences& preferences, QAnyStringView key) {
  const QVariant value = preferences.value(key);
  double seconds = 0;
  bool ok = false;
  if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Int ||
      value.typeId() == QMetaType::LongLong) {
    seconds = value.toDouble(&ok);
  } else if (value.typeId() == QMetaType::QString) {
    // The whole text must be a number: "12.5" gives 12.5, while "12.5s" leaves ok false.
    seconds = value.toString().toDouble(&ok);
  }
  if (!ok || !std::isfinite(seconds)) return std::nullopt;
  return Timestamp{seconds};
}

void setPreferenceStrings(Preferences& preferences, QAnyStringView key, const std::vector<QString>& values) {
  preferences.setValue(key, QStringList(values.begin(), values.end()));
}

void setPreferenceTimestamp(Preferences& preferences, QAnyStringView key, Timestamp value) {
  // Stored as a plain double, which the reader accepts from memory as well as in its text form
  // from disk.
  preferences.setValue(key, value.seconds);
}

} // namespace velmora
