#pragma once
// What highlighting deals in: a request key (a code paragraph's text exactly
// as the editor holds it, and its language as stored) and the tokens of a
// result (a span of that text in UTF-16 units and the highlighter's class
// names for it, such as "hljs-title function_"). Plain values that cross
// threads by copy.

#include <QHashFunctions>
#include <QString>

#include <optional>
#include <vector>

namespace velmora {

struct CodeSyntaxKey {
  QString source;
  // As stored, not resolved: "py" and "python" are different keys.
  std::optional<QString> language;

  friend bool operator==(const CodeSyntaxKey&, const CodeSyntaxKey&) = default;
};

inline size_t qHash(const CodeSyntaxKey& key, size_t seed = 0) {
  return qHashMulti(seed, key.source, key.language.has_value(), key.language.value_or(QString()));
}

struct CodeToken {
  qsizetype location = 0;
  qsizetype length = 0;
  QString scope;

  qsizetype end() const { return location + length; }
  friend bool operator==(const CodeToken&, const CodeToken&) = default;
};

using CodeTokens = std::vector<CodeToken>;

} // namespace velmora
