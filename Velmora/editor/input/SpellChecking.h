#pragma once
// Which words of the editor's text are misspelt: the words that the word
// boundaries find in the checked runs (everything but code blocks and
// inline code) that the checker does not know. The system's checker is
// Enchant's.

#include "Velmora/editor/document/EditorText.h"

#include "core/foundation/SpellChecker.h"

#include <QString>
#include <QStringView>

#include <memory>
#include <vector>

namespace velmora {

// The runs of `range` that text checking may look at: code blocks and inline
// code are never checked. A range beyond the text gives none.
std::vector<TextRange> checkedRuns(const EditorText& text, TextRange range);

// The misspelt words within `range`, in text order. Words holding a digit
// are left alone (version numbers, dates, identifiers).
std::vector<TextRange> misspeltWords(const EditorText& text, TextRange range, const SpellChecker& checker);

// Enchant's dictionary for `language` (such as "en_US"), falling back to
// "en_US"; none when Enchant has no dictionary for either.
std::unique_ptr<SpellChecker> systemSpellChecker(const QString& language);

} // namespace velmora
