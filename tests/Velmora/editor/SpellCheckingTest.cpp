// Spell checking: which words are misspelt (never in code), Enchant's
// dictionary as the set-up script installs it, and the live editor's
// underlines, made only once typing pauses.
#include "LiveEditorTestSupport.h"

#include "Velmora/editor/document/MemoryEditorText.h"
#include "Velmora/editor/input/SpellChecking.h"
#include "Velmora/editor/input/SpellUnderlines.h"
#include "Velmora/store/SharedSpelling.h"

#include "tests/support/EventLoop.h"

#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <set>

#include <sys/stat.h>

namespace velmora::testing {
namespace {

class WordListChecker final : public SpellChecker {
public:
  explicit WordListChecker(std::set<QString> words, int* asked = nullptr) : words_(std::move(words)), asked_(asked) {}
  bool knows(QStringView word) const override {
    if (asked_) ++*asked_;
    return words_.contains(word.toString().toLower());
  }

private:
  std::set<QString> words_;
  int* asked_;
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

TEST(SpellChecking, EnchantsWordListsAreTheUsersAlone) {
  QTemporaryDir home;
  const QString folder = home.path() + QStringLiteral("/enchant");
  const QByteArray before = qgetenv("ENCHANT_CONFIG_DIR");
  qputenv("ENCHANT_CONFIG_DIR", QFile::encodeName(folder));
  const mode_t umaskBefore = ::umask(022);
  const std::unique_ptr<SpellChecker> checker = systemSpellChecker(QStringLiteral("en_US"));
  ::umask(umaskBefore);
  qputenv("ENCHANT_CONFIG_DIR", before);
  if (!checker) GTEST_SKIP() << "no en_US dictionary (scripts/setup.sh installs hunspell-en-us)";
  const struct {
    QString path;
    mode_t mode;
  } expected[] = {
      {folder, 0700}, {folder + QStringLiteral("/en_US.dic"), 0600}, {folder + QStringLiteral("/en_US.exc"), 0600}};
  for (const auto& file : expected) {
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(file.path).constData(), &status), 0) << file.path.toStdString();
    EXPECT_EQ(status.st_mode & 0777, file.mode) << file.path.toStdString();
  }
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

// After typing, only the paragraph typed into goes to the dictionary again;
// the others keep their underlines, which follow the text as it moves.
TEST(SpellChecking, OnlyChangedParagraphsAreCheckedAgain) {
  std::vector<Block> blocks;
  // Paragraphs of different words (the checked words are known by their
  // text, so equal paragraphs would be asked about once).
  for (int i = 0; i < 12; ++i)
    blocks.push_back(paragraph(QStringLiteral("P%1").arg(i),
                               QStringLiteral("the caat sat on teh mat") + QStringLiteral(" mat").repeated(i)));
  LiveEditor live(blocks);
  live.open();
  int asked = 0;
  SpellUnderlines& spelling = live.view()->spelling();
  spelling.setCheckerFactory([&asked] {
    return std::make_unique<WordListChecker>(std::set<QString>{QStringLiteral("the"), QStringLiteral("sat"),
                                                               QStringLiteral("on"), QStringLiteral("mat"),
                                                               QStringLiteral("cat")},
                                             &asked);
  });
  spelling.setPause(3600 * 1000);
  spelling.checkNow();
  const int everyWord = asked;
  ASSERT_GE(everyWord, 6 * 12);
  ASSERT_EQ(live.view()->extraSelections().size(), 2 * 12);

  // "caat" in the first paragraph becomes "cat".
  live.caretAt(6);
  keyClick(live.view(), Qt::Key_Backspace);
  live.settle();
  asked = 0;
  spelling.checkNow();
  EXPECT_EQ(asked, 6);
  const QList<QTextEdit::ExtraSelection> underlines = live.view()->extraSelections();
  ASSERT_EQ(underlines.size(), 2 * 12 - 1);
  for (const QTextEdit::ExtraSelection& underline : underlines)
    EXPECT_TRUE(underline.cursor.selectedText() == u"caat" || underline.cursor.selectedText() == u"teh");
}

} // namespace
// The window's editors share one dictionary, read once on a thread of its
// own: while it loads, a check underlines nothing and waits for nothing;
// once it is there, every editor checks again.
TEST(SpellChecking, EditorsShareOneDictionaryLoadedOffTheGuiThread) {
  std::promise<void> release;
  const std::shared_future<void> released = release.get_future().share();
  std::atomic<int> loads = 0;
  std::atomic<bool> loadedOnTheGuiThread = false;
  const QThread* gui = QThread::currentThread();
  SharedSpelling shared([&] {
    ++loads;
    loadedOnTheGuiThread = QThread::currentThread() == gui;
    // The bound only keeps a load on the wrong thread from hanging the test.
    released.wait_for(std::chrono::seconds(30));
    return std::make_unique<WordListChecker>(std::set<QString>{QStringLiteral("the"), QStringLiteral("cat")});
  });
  LiveEditor first({paragraph("A", "the caat")});
  first.open();
  LiveEditor second({paragraph("B", "teh cat")});
  second.open();
  for (LiveEditor* live : {&first, &second}) {
    live->view()->spelling().share(shared);
    live->view()->spelling().setPause(0);
    live->view()->spelling().checkNow();
    EXPECT_TRUE(live->view()->extraSelections().isEmpty());
  }
  EXPECT_FALSE(shared.loaded());

  release.set_value();
  ASSERT_TRUE(spinUntil(
      [&] { return first.view()->extraSelections().size() == 1 && second.view()->extraSelections().size() == 1; }));
  EXPECT_EQ(first.view()->extraSelections().front().cursor.selectedText(), "caat");
  EXPECT_EQ(second.view()->extraSelections().front().cursor.selectedText(), "teh");
  EXPECT_EQ(loads, 1);
  EXPECT_FALSE(loadedOnTheGuiThread);
}

} // namespace velmora::testing
