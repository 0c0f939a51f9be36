// The slash picker typed into as people type, in the real program on a new
// library: "/divi" and Return, and "/callo" and Return right after an
// equation was written in its editor, each at full speed (every key at
// once, as a busy program reads them) and at a person's pace. Each time the
// block becomes the kind the picker listed, and no slash text is left.
#include "JourneyFixture.h"

namespace velmora::testing {
namespace {

int countKind(const std::vector<Block>& blocks, BlockKind kind) {
  return static_cast<int>(std::ranges::count(blocks, kind, &Block::kind));
}

class SlashPickerJourney : public Journey {
protected:
  // The text and then Return, `delay` milliseconds between keys.
  bool typeAndReturn(const QString& text, int delay) {
    return xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QString::number(delay), QStringLiteral("--"),
                    text}) &&
           xdotool(
               {QStringLiteral("key"), QStringLiteral("--delay"), QString::number(delay), QStringLiteral("Return")});
  }

  bool waitForBlocks(const std::function<bool(const std::vector<Block>&)>& holds) {
    return waitForSaved([&](const Archive& saved) { return holds(focusedBlocks(saved)); });
  }

  // A fresh paragraph at the end of the thought.
  bool newParagraphAtTheEnd() { return keys({QStringLiteral("ctrl+End"), QStringLiteral("Return")}); }

  // The saved blocks, one "kind: text" a line, for failure messages.
  std::string savedBlocks() {
    const std::optional<Archive> saved = savedLibrary();
    if (!saved) return "(the library can't be read)";
    QString lines;
    for (const Block& block : focusedBlocks(*saved))
      lines += label(block.kind) + QStringLiteral(": ") + block.text + u'\n';
    return lines.toStdString();
  }

  static bool slashTextLeft(const std::vector<Block>& blocks) {
    return std::ranges::any_of(blocks, [](const Block& block) { return block.text.startsWith(u'/'); });
  }
};

TEST_F(SlashPickerJourney, ReturnTurnsTheBlockAtAnySpeed) {
  ASSERT_TRUE(step(QStringLiteral("the program opens a new library on an untitled thought")));
  launchProgram(QStringLiteral("velmora.blocks.info=true"));
  ASSERT_TRUE(waitForLog(QStringLiteral("editor took the keyboard for editing")))
      << where() << savedBlocks() << describe();
  ASSERT_TRUE(waitUntilShows(QStringLiteral("Thought t:\\S+ \"Untitled thought\"")))
      << where() << savedBlocks() << describe();
  ASSERT_TRUE(type(QStringLiteral("Harbour log")));

  int dividers = 0;
  int callouts = 0;
  for (const int delay : {0, 120}) {
    ASSERT_TRUE(step(QStringLiteral("\"/divi\" and Return, %1 ms between keys").arg(delay)));
    ASSERT_TRUE(newParagraphAtTheEnd());
    ASSERT_TRUE(typeAndReturn(QStringLiteral("/divi"), delay));
    ++dividers;
    ASSERT_TRUE(waitForBlocks([&](const std::vector<Block>& blocks) {
      return countKind(blocks, BlockKind::divider) == dividers && !slashTextLeft(blocks);
    })) << where()
        << savedBlocks() << describe();

    ASSERT_TRUE(step(QStringLiteral("an equation applied in its editor, then at once \"/callo\" and Return, %1 ms "
                                    "between keys")
                         .arg(delay)));
    ASSERT_TRUE(newParagraphAtTheEnd());
    listenFromNow();
    ASSERT_TRUE(typeAndReturn(QStringLiteral("/equation"), delay));
    ASSERT_TRUE(waitForLog(QStringLiteral("element editor of [^:]+: apply at .*")))
        << where() << savedBlocks() << describe();
    ASSERT_TRUE(type(QStringLiteral("e^{i\\pi} + 1 = 0")));
    // Apply where it was said last (it moves only for an error line).
    const std::optional<QPoint> applyAt =
        lastPlaceSaid(QStringLiteral("element editor of [^:]+: apply at (\\d+),(\\d+)"));
    // Typed on at once, the caret still on the equation: the new paragraph
    // after it takes the command.
    ASSERT_TRUE(applyAt && click(*applyAt)) << where() << savedBlocks() << describe();
    ASSERT_TRUE(typeAndReturn(QStringLiteral("/callo"), delay));
    ++callouts;
    ASSERT_TRUE(waitForBlocks([&](const std::vector<Block>& blocks) {
      return countKind(blocks, BlockKind::callout) == callouts && countKind(blocks, BlockKind::equation) == callouts &&
             !slashTextLeft(blocks);
    })) << where()
        << savedBlocks() << describe();
    ASSERT_TRUE(type(QStringLiteral("Mind the tide")));
  }

  ASSERT_TRUE(step(QStringLiteral("a page filled with lines, then at its foot \"/divi\" and Return at full speed")));
  ASSERT_TRUE(newParagraphAtTheEnd());
  for (int i = 1; i <= 40; ++i)
    ASSERT_TRUE(type(QStringLiteral("Line %1").arg(i)) && (i == 40 || key(QStringLiteral("Return"))));
  ASSERT_TRUE(waitForBlocks([](const std::vector<Block>& blocks) {
    return !blocks.empty() && blocks.back().text == u"Line 40";
  })) << where()
      << savedBlocks() << describe();
  ASSERT_TRUE(key(QStringLiteral("Return")));
  ASSERT_TRUE(typeAndReturn(QStringLiteral("/divi"), 0));
  ++dividers;
  ASSERT_TRUE(waitForBlocks([&](const std::vector<Block>& blocks) {
    return countKind(blocks, BlockKind::divider) == dividers && !slashTextLeft(blocks);
  })) << where()
      << savedBlocks() << describe();

  quitWithKeys();
  const std::optional<Archive> saved = savedLibrary();
  ASSERT_TRUE(saved) << "the library can't be read after quitting";
  const std::vector<Block> blocks = focusedBlocks(*saved);
  EXPECT_EQ(countKind(blocks, BlockKind::divider), 3);
  EXPECT_EQ(countKind(blocks, BlockKind::callout), 2);
  EXPECT_EQ(countKind(blocks, BlockKind::equation), 2);
  EXPECT_FALSE(slashTextLeft(blocks));
}

} // namespace
} // namespace velmora::testing
