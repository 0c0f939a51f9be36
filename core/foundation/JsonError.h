#pragma once
// The error of JSON coding: where in the document (the coding path, such as
// "blocks.B1.marks[2].kind") and what went wrong.

#include <QString>

namespace velmora {

struct JsonError {
  QString path;
  QString message;

  // "path: message", or just the message at the top level.
  QString description() const { return path.isEmpty() ? message : path + QStringLiteral(": ") + message; }

  friend bool operator==(const JsonError&, const JsonError&) = default;
};

} // namespace velmora
