#pragma once
// Typed reading of the preferences file. On Linux the settings file is text,
// so a value read back from disk is a string even when a Boolean or a number
// was stored; these readers accept a value of the right type or its exact
// text form, and treat anything else as absent.
//
// - Booleans: a bool, or the text "true"/"false".
// - Dates: a Timestamp is stored as its number of seconds; read back from a
//   number or from text that is a whole finite number.
// - String lists: a list, or a single string (the file's form of a one-item
//   list); an empty list reads back as absent.

#include "core/foundation/Timestamp.h"

#include "Velmora/store/Preferences.h"

#include <QString>

#include <optional>
#include <vector>

namespace velmora {

std::optional<bool> preferenceBool(const Preferences& preferences, QAnyStringView key);
std::optional<QString> preferenceString(const Preferences& preferences, QAnyStringView key);
std::optional<std::vector<QString>> preferenceStrings(const Preferences& preferences, QAnyStringView key);
std::optional<Timestamp> preferenceTimestamp(const Preferences& preferences, QAnyStringView key);

void setPreferenceStrings(Preferences& preferences, QAnyStringView key, const std::vector<QString>& values);
void setPreferenceTimestamp(Preferences& preferences, QAnyStringView key, Timestamp value);

} // namespace velmora
