#pragma once
// The limits an equation's LaTeX source must keep before it is typeset: a
// blank source is nothing to typeset; more than 16,000 UTF-8 bytes is "This
// equation is too long to display."; braces nested deeper than 40 (counted
// "{" up, "}" down, escaped or not) is "This equation is too deeply
// nested.". Pure functions.

#include <QString>

#include <optional>

namespace velmora::WritingEquations {

inline constexpr qsizetype kMaximumBytes = 16000;
inline constexpr int kMaximumDepth = 40;
inline const QString kTooLong = QStringLiteral("This equation is too long to display.");
inline const QString kTooDeep = QStringLiteral("This equation is too deeply nested.");

bool isBlank(const QString& source);
// The refusal of the limits, or none when the typesetter may have it.
std::optional<QString> limitError(const QString& source);
// The cache key of a source in a look: "dark:" or "light:" and the source.
QString cacheKey(const QString& source, bool dark);

} // namespace velmora::WritingEquations
