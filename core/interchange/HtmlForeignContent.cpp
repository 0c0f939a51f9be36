/*
 * Copies HTML bytes and puts "x-" in front of the name in every svg or math tag. One pass jumps
 * from "<" to "<", tests the name that follows, and copies the stretches between matches
 * untouched.
 */
#include "core/interchange/HtmlForeignContent.h"

namespace velmora {

namespace {

char lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Whether a foreign root's name starts at `at` and ends where a tag name ends.
bool foreignNameAt(QByteArrayView html, qsizetype at) {
  for (const char* name : {"svg", "math"}) {
    qsizetype i = at;
    const char* n = name;
    while (*n != '\0' && i < html.size() && lower(html[i]) == *n) {
      ++i;
      ++n;
    }
    if (*n != '\0') continue;
    if (i == html.size()) return true;
    const char c = html[i];
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '/' || c == '>') return true;
  }
  return false;
}

} // namespace

QByteArray withoutForeignContent(QByteArrayView html) {
  QByteArray out;
  out.reserve(html.size());
  qsizetype copied = 0;
  for (qsizetype i = html.indexOf('<'); i >= 0; i = html.indexOf('<', i + 1)) {
    const qsizetype name = i + 1 < html.size() && html[i + 1] == '/' ? i + 2 : i + 1;
    if (!foreignNameAt(html, name)) continue;
    // The name itself stays in the part not yet copied, so its letter case survives: "</SVG>"
    // becomes "</x-SVG>".
    out.append(html.sliced(copied, name - copied));
    out.append("x-");
    copied = name;
  }
  out.append(html.sliced(copied));
  return out;
}

} // namespace velmora
