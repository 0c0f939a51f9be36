#pragma once
// A dictionary's one question: whether it knows a word. An interface, so
// the rules that underline words are tested without a dictionary and the
// loaded one is shared by every editor.

#include <QStringView>

namespace velmora {

class SpellChecker {
public:
  virtual ~SpellChecker() = default;
  // Whether the dictionary knows `word` (one word, no white space).
  virtual bool knows(QStringView word) const = 0;
};

} // namespace velmora
