/*
 * Encodes a manifest as indented JSON and reads it back. Encoding first produces compact JSON and
 * then only inserts white space, so decoding needs no step to undo the layout.
 */
#include "core/import/NotionImportReport.h"

namespace velmora {

// One pass over the bytes, tracking nesting depth and whether a string is open. The input must
// have no white space between tokens, since "{ }" would not be seen as empty. For example,
// {"a":[1],"b":{}} puts "a" at two spaces, 1 at four and "b": {} on one line.
QByteArray prettyPrintedJson(QByteArrayView compact) {
  QByteArray out;
  out.reserve(compact.size() + compact.size() / 2);
  int depth = 0;
  bool inString = false;
  auto newline = [&] {
    out.append('\n');
    out.append(QByteArray(depth * 2, ' '));
  };
  for (qsizetype i = 0; i < compact.size(); ++i) {
    const char c = compact[i];
    if (inString) {
      out.append(c);
      // An escaped character is copied together with its backslash, so \" does not end the string.
      if (c == '\\' && i + 1 < compact.size()) {
        out.append(compact[++i]);
      } else if (c == '"') {
        inString = false;
      }
      continue;
    }
    switch (c) {
    case '"':
      inString = true;
      out.append(c);
      break;
    case '{':
    case '[':
      out.append(c);
      if (i + 1 < compact.size() && (compact[i + 1] == '}' || compact[i + 1] == ']')) {
        out.append(compact[++i]);
      } else {
        ++depth;
        newline();
      }
      break;
    case '}':
    case ']':
      // The depth drops before the line break, so the bracket lines up with the line that opened
      // it.
      --depth;
      newline();
      out.append(c);
      break;
    case ',':
      out.append(c);
      newline();
      break;
    case ':': out.append(": "); break;
    default: out.append(c);
    }
  }
  out.append('\n');
  return out;
}

std::expected<QByteArray, JsonError> encodeImportReport(const NotionImportManifest& manifest) {
  auto compact = encodeJson(manifest);
  if (!compact) return std::unexpected(compact.error());
  return prettyPrintedJson(*compact);
}

std::expected<NotionImportManifest, JsonError> decodeImportReport(QByteArrayView json) {
  return decodeJson<NotionImportManifest>(json);
}

} // namespace velmora
