#pragma once
// "White space and line breaks" as the application means it: the Unicode
// White_Space characters, which include the line breaks U+000A..U+000D, U+0085,
// U+2028 and U+2029 as well as U+00A0, U+3000 and the other space separators.
// Zero-width characters (U+200B, U+FEFF) are not white space.

#include <QString>
#include <QStringView>

namespace velmora {

bool isWhitespaceOrNewline(char32_t c);

// text without white space or line breaks at either end.
QString trimmedWhitespace(QStringView text);

// True when text is empty or only white space and line breaks.
bool isBlank(QStringView text);

} // namespace velmora
