// Steady typing on a new library, as a person writes for a long while: a
// short word every 0.20–0.45 s, now and then Return, Ctrl+Z, Ctrl+Shift+Z or
// Backspace. Every save of the stream runs while the next words arrive; the
// program must stay up throughout, and at the end a last line typed after
// the stream is saved and Ctrl+Q ends the program with status 0.
//
// CI types for about 40 seconds. Lengthen or replay a run with:
//   VELMORA_TYPING_SECONDS=<s>     how long (default 40)
//   VELMORA_TYPING_SEED=<seed>     the seed of the words and pauses (default 5)
#include "JourneyFixture.h"

#include <QElapsedTimer>

#include <random>

namespace velmora::testing {
namespace {

int typingSetting(const char* name, int fallback) {
  bool ok = false;
  const int value = qEnvironmentVariableIntValue(name, &ok);
  return ok ? value : fallback;
}

const QStringList kTypedWords = {
    QStringLiteral("tide "), QStringLiteral("harbour "), QStringLiteral("rope "), QStringLiteral("north "),
    QStringLiteral("gull "), QStringLiteral("lantern "), QStringLiteral("keel "), QStringLiteral("café "),
    QStringLiteral("mast "), QStringLiteral("ledger "),  QStringLiteral("fog "),  QStringLiteral("sail "),
};

class SteadyTyping : public Journey {};

TEST_F(SteadyTyping, WordsAtAPersonsPaceWithUndoRedoAndNewLines) {
  const int seconds = typingSetting("VELMORA_TYPING_SECONDS", 40);
  const int seed = typingSetting("VELMORA_TYPING_SEED", 5);
  std::mt19937 random(seed);
  const auto pick = [&](int from, int to) { return std::uniform_int_distribution<int>(from, to)(random); };

  ASSERT_TRUE(step(QStringLiteral("the program opens a new library on an untitled thought")));
  launchProgram();
  ASSERT_TRUE(waitForLog(QStringLiteral("editor took the keyboard for editing"))) << where() << describe();
  ASSERT_TRUE(waitUntilShows(QStringLiteral("Thought t:\\S+ \"Untitled thought\""))) << where() << describe();

  QElapsedTimer typing;
  typing.start();
  int actions = 0;
  int words = 0;
  while (typing.elapsed() < seconds * 1000LL) {
    if (actions % 50 == 0) {
      ASSERT_TRUE(step(QStringLiteral("typing, seed %1, from action %2").arg(seed).arg(actions + 1)));
    }
    const int roll = pick(0, 99);
    bool sent = false;
    if (roll < 8)
      sent = key(QStringLiteral("Return"));
    else if (roll < 12)
      sent = key(QStringLiteral("ctrl+z"));
    else if (roll < 16)
      sent = key(QStringLiteral("ctrl+shift+z"));
    else if (roll < 20)
      sent = key(QStringLiteral("BackSpace"));
    else {
      sent = type(kTypedWords[pick(0, int(kTypedWords.size()) - 1)]);
      ++words;
    }
    ++actions;
    ASSERT_TRUE(sent) << where() << describe();
    ASSERT_TRUE(running()) << "the program ended after " << actions << " actions; " << where() << describe();
    settle(pick(200, 450));
  }
  std::printf("[ typing   ] %d actions (%d words) in %lld s, seed %d\n", actions, words,
              static_cast<long long>(typing.elapsed() / 1000), seed);
  std::fflush(stdout);

  ASSERT_TRUE(step(QStringLiteral("a last line after the stream is saved")));
  const QString last = QStringLiteral("moored at %1").arg(actions);
  ASSERT_TRUE(keys({QStringLiteral("ctrl+End"), QStringLiteral("Return")}));
  ASSERT_TRUE(type(last));
  ASSERT_TRUE(waitForSaved([&](const Archive& saved) {
    return std::ranges::any_of(focusedBlocks(saved), [&](const Block& block) { return block.text == last; });
  })) << where()
      << describe();
  quitWithKeys();
  const std::optional<Archive> saved = savedLibrary();
  ASSERT_TRUE(saved) << "the library can't be read after the typing";
  EXPECT_GT(focusedBlocks(*saved).size(), 1u);
}

} // namespace
} // namespace velmora::testing
