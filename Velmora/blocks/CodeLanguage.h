#pragma once
// The code languages the program offers: a fixed table of 33 rows, in the
// order of the language picker, and the two lookups over it.
//
// - matching(query): the languages a typed query finds, best first. The
//   query is trimmed and lower-cased; a language is kept when its lower-cased
//   name, its id or one of its aliases contains it; an exact id or alias
//   comes before the rest; ties keep table order. An empty query keeps all.
// - resolve(stored): the language a stored string names, for titles and for
//   the highlighter's grammar. The key is the value lower-cased (not
//   trimmed), or "plaintext" when there is none; the first row whose id, or
//   lower-cased name, or an alias equals it. An empty string names none.
//
// Ids and aliases are lower case. Pure values; the table is built once.

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace velmora {

struct CodeLanguage {
  // The highlighter's language name, and what a block stores.
  QString id;
  QString name;
  QStringList aliases;

  static const std::vector<CodeLanguage>& all();
  static std::vector<CodeLanguage> matching(const QString& query);
  static std::optional<CodeLanguage> resolve(const std::optional<QString>& stored);

  // The title a code block shows for its stored language: the resolved
  // name, else the stored string itself, else "Plain text".
  static QString title(const std::optional<QString>& stored);

  friend bool operator==(const CodeLanguage&, const CodeLanguage&) = default;
};

inline const QString kPlainTextLanguage = QStringLiteral("plaintext");

} // namespace velmora
