// Spell checking: which words are misspelt (never in code), Enchant's
// dictionary as the set-up script installs it, and the live editor's
// underlines, made only once typing pauses.
#include "LiveEditorTestSupport.h"

#include "Velmora/editor/MemoryEditorText.h"
#include "Velmora/editor/SpellChecking.h"
#include "Velmora/editor/SpellUnderlines.h"

#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <set>

namespace velmora::testing {
namespace {

class WordListChecker final : public SpellChecker {
public:
  explicit WordListChecker(std::set<QString> words) : words_(std::move(words)) {}
  bool knows(QStringView word) const override { return words_.contains(word.toString().toLower()); }

private:
  std::set<QString> words_;
};

EditorAttributes spellKind(const char* kind) {
  EditorAttributes attributes;
  attributes.set(EditorKey::blockKind, QString::fromLatin1(kind));
  return attributes;
}

TEST(SpellChecking, MisspeltWordsOutsideCodeOnly) {
  EditorAttributes inlineCode = spellKind("paragraph");
  inlineCode.set(EditorKey::inlineCode, true);
  AttributedText content(u"Teh cat ", spellKind("paragraph"));
  content.append(u"hlep", inlineCode);
  content.append(u" v2x misspeld\n", spellKind("paragraph"));
  content.append(u"teh code", spellKind("code"));
  content.append(u"\nthe cat", spellKind("paragraph"));
  const MemoryEditorText text(content);
  const WordListChecker checker({QStringLiteral("the"), QStringLiteral("cat")});

  const std::vector<TextRange> misspelt = misspeltWords(text, {0, text.length()}, checker);
  std::vector<QString> words;
  for (const TextRange range : misspelt) words.push_back(text.text(range));
  EXPECT_EQ(words, (std::vector<QString>{"Teh", "misspeld"}));
  // Only the range asked for; a range beyond the text gives nothing.
  EXPECT_TRUE(misspeltWords(text, {4, 3}, checker).empty());
  EXPECT_TRUE(misspeltWords(text, {0, text.length() + 1}, checker).empty());
}

TEST(SpellChecking, EnchantKnowsEnglishWords) {
  const std::unique_ptr<SpellChecker> checker = systemSpellChecker(QStringLiteral("en_US"));
  if (!checker) GTEST_SKIP() << "no en_US dictionary (scripts/setup.sh installs hunspell-en-us)";
  EXPECT_TRUE(checker->knows(u"hello"));
  EXPECT_TRUE(checker->knows(u"Writing"));
  EXPECT_FALSE(checker->knows(u"helo"));
  EXPECT_FALSE(checker->knows(u"wrting"));
}

TEST(SpellChecking, TheEditorUnderlinesWhenTypingPausesNeverPerKey) {
  LiveEditor live({paragraph("A", "")});
  live.open();
  int made = 0;
  SpellUnderlines& spelling = live.view()->spelling();
  spelling.setCheckerFactory([&made] {
    ++made;
    return std::make_unique<WordListChecker>(std::set<QString>{QStringLiteral("the"), QStringLiteral("cat")});
  });
  spelling.setPause(3600 * 1000);
  spelling.checkNow();
  const int before = spelling.checks();
  live.caretAt(0);
  keyClicks(live.view(), "the caat");
  live.settle();
  // Typing itself checked nothing: the check waits for the pause.
  EXPECT_EQ(spelling.checks(), before);
  EXPECT_TRUE(spelling.pending());
  spelling.setPause(0);
  spelling.schedule();
  // Waits for the check itself (the bound only keeps a broken timer from hanging).
  const int waited = spelling.checks();
  QEventLoop pause;
  QObject::connect(&spelling, &SpellUnderlines::checked, &pause, &QEventLoop::quit);
  QTimer::singleShot(10000, &pause, &QEventLoop::quit);
  pause.exec();
  ASSERT_EQ(spelling.checks(), waited + 1);
  const QList<QTextEdit::ExtraSelection> underlines = live.view()->extraSelections();
  ASSERT_EQ(underlines.size(), 1);
  EXPECT_EQ(underlines.front().cursor.selectedText(), "caat");
  EXPECT_EQ(underlines.front().format.underlineStyle(), QTextCharFormat::SpellCheckUnderline);
  EXPECT_EQ(made, 1);

  // A view that cannot be edited shows none.
  live.view()->setReadOnly(true);
  spelling.checkNow();
  EXPECT_TRUE(live.view()->extraSelections().isEmpty());
}

} // namespace
} // namespace velmora::testing
