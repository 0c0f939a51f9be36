#pragma once
// Whether a typed query names a command, and how closely: lower scores are
// closer, none is no match. Tiers: 0 the same name; 1000 the name begins
// with the query; 2000 every query word begins a name word; 3000 + offset
// the query stands inside the name; 4000 and up the query's characters in
// order from the start of a name word; 5000 to 5040 one typing error away.
// Numbers must agree, so "h2" never names "Heading 1".
//
// Built once per query; each name is folded and split when it is scored.
// Callers add a name's position in its entry's list to its score and keep
// the least per entry.

#include "Velmora/pickers/CommandText.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

namespace velmora {

class SlashCommandMatcher {
public:
  explicit SlashCommandMatcher(QStringView query);

  // The query's words and compact characters; the number characters among
  // them; whether the query is blank (empty after trimming white space).
  // A query of punctuation only has no characters and is not blank.
  const CommandText& query() const { return query_; }
  QStringList words() const { return query_.wordTexts(); }
  qsizetype characterCount() const { return query_.size(); }
  bool hasCharacters() const { return query_.size() > 0; }
  bool isEmpty() const { return empty_; }

  // Not asked without characters.
  std::optional<int> score(QStringView alias) const;
  std::optional<int> score(const CommandText& alias) const;

  static QStringList words(QStringView text) { return CommandText(text).wordTexts(); }

private:
  CommandText query_;
  std::vector<qsizetype> digits_; // character indexes of the query's numbers
  bool empty_ = true;
};

} // namespace velmora
