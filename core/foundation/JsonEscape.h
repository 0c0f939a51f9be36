#pragma once
// Text as the inside of a JSON string: UTF-8 out, raw except for '"', '\\'
// and control characters, which are escaped (\n, \t, ... or \u00XX).
//
// Both functions write to `out`, which must have room for
// kJsonEscapedBytesPerUnit bytes per input unit, and return where they
// stopped. UTF-8 input is copied byte for byte apart from escapes; in UTF-16
// input a lone surrogate (which has no UTF-8 form) becomes U+FFFD.

#include <QStringView>

#include <cstddef>
#include <string_view>

namespace velmora {

inline constexpr std::size_t kJsonEscapedBytesPerUnit = 6; // \u00XX

char* escapeJsonText(std::string_view utf8, char* out);
char* escapeJsonText(QStringView text, char* out);

} // namespace velmora
