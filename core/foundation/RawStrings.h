#pragma once
// The raw-string table of an enumeration without payload. Next to the enum:
//
//   enum class WritingColor { gray, brown, ... };
//   template <> struct RawStrings<WritingColor> {
//     static constexpr const char* typeName = "WritingColor";
//     static constexpr std::pair<WritingColor, std::string_view> entries[] = {
//         {WritingColor::gray, "gray"}, ...};
//   };

#include <array>
#include <iterator>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>

namespace velmora {

template <class E>
struct RawStrings;

template <class E, class = void>
inline constexpr bool HasRawStringsImpl = false;
template <class E>
inline constexpr bool HasRawStringsImpl<E, std::void_t<decltype(RawStrings<E>::entries)>> = true;
template <class E>
inline constexpr bool HasRawStrings = std::is_enum_v<E>&& HasRawStringsImpl<E>;

template <class E>
constexpr std::string_view rawString(E e) {
  for (const auto& [value, text] : RawStrings<E>::entries)
    if (value == e) return text;
  return {};
}

template <class E>
constexpr std::optional<E> fromRawString(std::string_view text) {
  for (const auto& [value, name] : RawStrings<E>::entries)
    if (name == text) return value;
  return std::nullopt;
}

// All cases in declaration order of the table.
template <class E>
constexpr auto allCases() {
  constexpr auto count = std::size(RawStrings<E>::entries);
  std::array<E, count> cases{};
  for (std::size_t i = 0; i < count; ++i) cases[i] = RawStrings<E>::entries[i].first;
  return cases;
}

} // namespace velmora
