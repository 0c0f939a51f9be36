#pragma once
// A name as the command matcher reads it: folded (case and accents), cut
// into user-perceived characters, and split into words at every character
// that is neither a letter nor a number. The compact form is the words
// joined with nothing between them.
//
// Characters are grapheme clusters; positions count characters, not UTF-16
// units. A character is a letter when its first code point is Alphabetic
// and a number when that code point has a numeric type (0-9, Roman
// numerals, fractions, digits of other scripts).

#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>
#include <vector>

namespace velmora {

class CommandText {
public:
  CommandText() = default;
  explicit CommandText(QStringView text);

  // The compact text and its characters.
  const QString& compact() const { return compact_; }
  qsizetype size() const { return static_cast<qsizetype>(bounds_.size()) - 1; }
  QStringView character(qsizetype index) const {
    return QStringView(compact_).mid(bounds_[index], bounds_[index + 1] - bounds_[index]);
  }
  // The UTF-16 offset of character `index` (size() gives the length).
  qsizetype offset(qsizetype index) const { return bounds_[index]; }
  bool isNumber(qsizetype index) const { return numbers_[index]; }
  // The character that starts at UTF-16 offset `unit`; none inside one.
  std::optional<qsizetype> characterStartingAt(qsizetype unit) const;

  // The words, as character ranges of the compact text.
  struct Word {
    qsizetype start = 0;
    qsizetype length = 0;
  };
  const std::vector<Word>& words() const { return words_; }
  QStringList wordTexts() const;

  // Whether `other`'s characters stand here from character `at` on (whole
  // characters: the match ends on a boundary of this text).
  bool matchesAt(qsizetype at, const CommandText& other, qsizetype from = 0, qsizetype count = -1) const;
  bool sameCharacter(qsizetype index, const CommandText& other, qsizetype otherIndex) const {
    return character(index) == other.character(otherIndex);
  }

private:
  QString compact_;
  std::vector<qsizetype> bounds_{0};
  std::vector<bool> numbers_;
  std::vector<Word> words_;
};

} // namespace velmora
