#pragma once
// The eight colours of text and highlights. The raw value is the case name;
// the label (the raw value capitalised) names the colour in menus and reviews.

#include "core/foundation/RawStrings.h"

#include <QString>

#include <cstdint>

namespace velmora {

// One byte: a mark holds two of these.
enum class WritingColor : std::uint8_t { gray, brown, orange, yellow, green, blue, purple, red };

template <>
struct RawStrings<WritingColor> {
  static constexpr const char* typeName = "WritingColor";
  static constexpr std::pair<WritingColor, std::string_view> entries[] = {
      {WritingColor::gray, "gray"},     {WritingColor::brown, "brown"}, {WritingColor::orange, "orange"},
      {WritingColor::yellow, "yellow"}, {WritingColor::green, "green"}, {WritingColor::blue, "blue"},
      {WritingColor::purple, "purple"}, {WritingColor::red, "red"}};
};

// "Gray", "Brown", …: the raw value with its first letter in upper case.
inline QString label(WritingColor color) {
  QString text = QString::fromLatin1(rawString(color));
  text[0] = text[0].toUpper();
  return text;
}

} // namespace velmora
