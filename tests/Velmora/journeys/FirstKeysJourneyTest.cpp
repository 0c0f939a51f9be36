// The first keys of a fresh start, beside eight busy processes: Ctrl+N and a
// sentence typed as soon as the window appears land whole in a new thought.
// On a busy machine the window shows its placeholder while the library is
// still read; Ctrl+N and the words typed then went nowhere, and a sentence
// typed across the opening's end lost its first letters (the rest landed in
// the thought the window opened on). Here the keys come while a library of
// 100,000 blocks opens, and on a new library as the tester met it. A page's
// own keys typed then land on the page that opened: Down on the tasks page
// selects its first task, and writing shown for reading does with the keys
// what reading does (letters nowhere, Return to editing).
#include "BusyProcesses.h"
#include "JourneyFixture.h"

#include "Velmora/store/Preferences.h"

#include <memory>
#include <vector>

namespace velmora::testing {
namespace {

const QString kSentence = QStringLiteral("Typed before the window was ready.");

class FirstKeys : public Journey {
protected:
  static QString textOf(const Archive& saved, const ContentRef& thought) {
    QStringList lines;
    for (const Block& block : content(saved.collection, thought)) lines << block.text;
    return lines.join(u'\n');
  }

  // Every thought's text that holds a part of the sentence, for failure
  // messages.
  std::string typedSoFar() {
    const std::optional<Archive> saved = savedLibrary();
    if (!saved) return "(the library can't be read)";
    std::string found;
    for (const auto& [id, thought] : saved->collection.thoughts) {
      const QString text = textOf(*saved, ContentRef::thought(id));
      if (text.contains(QStringLiteral("ready")))
        found += "t:" + id.toStdString() + " \"" + text.toStdString() + "\"\n";
    }
    return found.empty() ? "(no thought holds the sentence)" : found;
  }

  // Ctrl+N and the sentence at a person's pace, right after the window
  // appeared; whether the keys went out before the window showed a page.
  bool newThoughtTypedAtOnce() {
    const bool beforeAPage = windowShows().isEmpty();
    EXPECT_TRUE(key(QStringLiteral("ctrl+n")));
    EXPECT_TRUE(type(kSentence));
    return beforeAPage;
  }

  // The program's preferences, as an earlier run left them: the window
  // opens on the tasks page, its "All" list, nothing selected.
  void openOnTheTasksPage() {
    Preferences preferences(home.filePath(QStringLiteral("config/Velmora/Velmora.conf")));
    preferences.setValue(QStringLiteral("tasksVisible"), true);
    preferences.setValue(QStringLiteral("taskListState"), QByteArray(R"({"page":"All","query":"","selected":[]})"));
    preferences.flushAndWait();
  }

  // A person's keys a tenth of a second after the window appeared; whether
  // they went out before the window showed a page.
  bool keysAtOnce(const QStringList& names) {
    settle(100);
    const bool beforeAPage = windowShows().isEmpty();
    EXPECT_TRUE(keys(names));
    return beforeAPage;
  }

  // Where the window said the keyboard went, for failure messages.
  std::string keyboardLines() {
    std::string lines;
    for (auto it = QRegularExpression(QStringLiteral("keyboard at [^\n]*")).globalMatch(said()); it.hasNext();)
      lines += it.next().captured(0).toStdString() + "\n";
    return lines.empty() ? "(the keyboard was never said to move)\n" : lines;
  }

  // The saved library holds a thought other than `first` made of the whole
  // sentence.
  bool sentenceSavedWhole(const std::optional<QString>& first) {
    return waitForSaved([&](const Archive& saved) {
      for (const auto& [id, thought] : saved.collection.thoughts)
        if (id != first && textOf(saved, ContentRef::thought(id)) == kSentence) return true;
      return false;
    });
  }
};

TEST_F(FirstKeys, CtrlNAndASentenceTypedWhileALargeLibraryOpensLandWhole) {
  useGeneratedLibrary(100000);
  const std::optional<Archive> generated = savedLibrary();
  ASSERT_TRUE(generated && generated->session.focused);
  const std::optional<QString> first = generated->session.focused->rawID;
  BusyProcesses busy(8);
  ASSERT_EQ(busy.running(), 8u);

  ASSERT_TRUE(step(QStringLiteral("the program starts on 100,000 blocks; Ctrl+N and a sentence as the window shows")));
  launchProgram();
  if (!newThoughtTypedAtOnce()) skipStep(QStringLiteral("the library showed before Ctrl+N was pressed"));

  ASSERT_TRUE(step(QStringLiteral("the new thought holds the whole sentence")));
  ASSERT_TRUE(sentenceSavedWhole(first)) << where() << "\n" << typedSoFar() << describe();
  quitWithKeys();
}

TEST_F(FirstKeys, CtrlNAndASentenceAfterTheFirstPaintOfANewLibraryLandWhole) {
  BusyProcesses busy(8);
  ASSERT_EQ(busy.running(), 8u);

  ASSERT_TRUE(step(QStringLiteral("the program starts on a new library; Ctrl+N and a sentence as the window shows")));
  launchProgram();
  newThoughtTypedAtOnce();

  ASSERT_TRUE(step(QStringLiteral("a thought besides the first holds the whole sentence")));
  ASSERT_TRUE(waitUntilShows(QStringLiteral("Thought t:\\S+ \"[^\"]*\""))) << where() << describe();
  std::optional<QString> first;
  if (const QRegularExpressionMatch opened =
          QRegularExpression(QStringLiteral("window shows Thought t:(\\S+) ")).match(said());
      opened.hasMatch())
    first = opened.captured(1);
  ASSERT_TRUE(sentenceSavedWhole(first)) << where() << "\n" << typedSoFar() << describe();
  quitWithKeys();
}

// Down typed as the tasks page opens selects its first task: Return, once
// the page has the keyboard, opens that task's writing.
TEST_F(FirstKeys, DownTypedWhileTheTasksPageOpensSelectsItsFirstTask) {
  useGeneratedLibrary(100000);
  openOnTheTasksPage();
  BusyProcesses busy(8);
  ASSERT_EQ(busy.running(), 8u);

  ASSERT_TRUE(step(QStringLiteral("the program starts on the tasks page of 100,000 blocks; Down 0.1 s after the "
                                  "window shows")));
  launchProgram();
  if (!keysAtOnce({QStringLiteral("Down")})) skipStep(QStringLiteral("the library showed before Down was pressed"));

  ASSERT_TRUE(step(QStringLiteral("the tasks page has the keyboard; Return opens the task Down selected")));
  ASSERT_TRUE(waitUntilShows(QStringLiteral("Tasks"))) << where() << describe();
  ASSERT_TRUE(waitUntil([&] { return said().contains(QStringLiteral("keyboard at QWidget \"task-list-keys\"")); }))
      << where() << ": " << keyboardLines() << describe();
  listenFromNow();
  ASSERT_TRUE(key(QStringLiteral("Return")));
  EXPECT_TRUE(waitUntilShows(QStringLiteral("Thought t:\\S+ \"[^\"]*\"")))
      << where() << ": " << windowShows().toStdString();
  quitWithKeys();
}

// Letters typed as writing opens for reading go nowhere, as reading takes
// none; the Return after them starts editing, and the letters typed then
// are the writing's.
TEST_F(FirstKeys, KeysTypedWhileWritingOpensForReadingDoWhatReadingDoes) {
  useGeneratedLibrary(100000);
  BusyProcesses busy(8);
  ASSERT_EQ(busy.running(), 8u);

  ASSERT_TRUE(step(QStringLiteral("the program starts on 100,000 blocks, its thought for reading; \"zqxj\" and "
                                  "Return 0.1 s after the window shows")));
  launchProgram();
  if (!keysAtOnce({QStringLiteral("z"), QStringLiteral("q"), QStringLiteral("x"), QStringLiteral("j"),
                   QStringLiteral("Return")}))
    skipStep(QStringLiteral("the library showed before the keys were pressed"));

  ASSERT_TRUE(step(QStringLiteral("the writing is edited; \"vwkx\" typed lands in it, \"zqxj\" nowhere")));
  ASSERT_TRUE(waitForLog(QStringLiteral("editor took the keyboard for editing"))) << where() << describe();
  ASSERT_TRUE(type(QStringLiteral("vwkx")));
  const auto holds = [](const Archive& saved, const QString& text) {
    return std::ranges::any_of(focusedBlocks(saved), [&](const Block& block) { return block.text.contains(text); });
  };
  ASSERT_TRUE(waitForSaved([&](const Archive& saved) { return holds(saved, QStringLiteral("vwkx")); }))
      << where() << describe();
  const std::optional<Archive> saved = savedLibrary();
  ASSERT_TRUE(saved);
  EXPECT_FALSE(holds(*saved, QStringLiteral("zqxj"))) << where();
  quitWithKeys();
}

} // namespace
} // namespace velmora::testing
