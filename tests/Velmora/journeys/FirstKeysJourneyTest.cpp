// The first keys of a fresh start, beside eight busy processes: Ctrl+N and a
// sentence typed as soon as the window appears land whole in a new thought.
// On a busy machine the window shows its placeholder while the library is
// still read; Ctrl+N and the words typed then went nowhere, and a sentence
// typed across the opening's end lost its first letters (the rest landed in
// the thought the window opened on). Here the keys come while a library of
// 100,000 blocks opens, and on a new library as the tester met it.
#include "BusyProcesses.h"
#include "JourneyFixture.h"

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

} // namespace
} // namespace velmora::testing
