// Code blocks and tables in the real program, driven from outside: the
// caret put into a table shows its controls, whose add-row bar adds a row;
// a code block's header opens the language picker, where typing "typescript" and
// Return store the language. The program says where its controls stand
// (their log, asked for here); the library file is read back after quitting.
// VELMORA_CODE_TABLE_SCREENSHOT=<file.png> keeps a screenshot of the window
// with both, the code coloured.
#include "EndToEndFixture.h"

#include "core/model/ContentReplacement.h"

#include <QRegularExpression>
#include <QThread>

namespace velmora {
namespace {

using testing::EndToEnd;

class CodeAndTableEndToEnd : public EndToEnd {
protected:
  // A wide table first (so the caret starts in its first cell), then a
  // paragraph and a JavaScript code block.
  void writeCodeAndTable() {
    std::vector<std::vector<QString>> cells = {
        {"Planet", "Distance from the sun", "Moons", "Notes on the atmosphere", "Day length", "Discovered"},
        {"Mercury", "58 million km", "0", "Almost none, a thin exosphere", "176 days", "Antiquity"},
        {"Neptune", "4.5 billion km", "16", "Hydrogen, helium and methane", "16 hours", "1846"}};
    Block table = Block::make("T", BlockKind::table, QString(), {}, false, 0, std::move(cells));
    Block code = Block::make("C", BlockKind::code,
                             "// Greets everyone once\nfunction greet(names) {\n  for (const name of names) {\n"
                             "    console.log(`Hello, ${name}!`);\n  }\n  return names.length;\n}");
    code.setCodeLanguage(QStringLiteral("javascript"));
    writeFocusedThought({table, Block::make("P", BlockKind::paragraph, "A greeting in code:"), code,
                         Block::make("Z", BlockKind::paragraph, "The end.")});
  }

  // The last place the program said for `pattern` (two captured numbers), on
  // the screen, once the screen stopped changing (its layout settled, and
  // the places it said for it read).
  std::optional<QPoint> saidPlace(const QString& pattern) {
    stillScreen();
    return lastPlaceSaid(pattern);
  }

  bool click(QPoint at) {
    return xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(at.x()),
                    QString::number(at.y()), QStringLiteral("click"), QStringLiteral("1")});
  }
};

TEST_F(CodeAndTableEndToEnd, TheTableBarAddsARowAndThePickerStoresALanguage) {
  writeCodeAndTable();
  launch(QStringLiteral("velmora.blocks.info=true"));
  ASSERT_TRUE(waitForSaying(QStringLiteral("editor took the keyboard"))) << describe();
  ASSERT_TRUE(key(QStringLiteral("ctrl+Home")));
  ASSERT_TRUE(waitForSaying(QStringLiteral("table controls of T"))) << describe();
  const std::optional<QPoint> addRow = saidPlace(QStringLiteral("table controls of T: add row at (\\d+),(\\d+)"));
  ASSERT_TRUE(addRow) << describe();
  ASSERT_TRUE(click(*addRow));

  ASSERT_TRUE(waitForSaying(QStringLiteral("code header of C"))) << describe();
  const std::optional<QPoint> language = saidPlace(QStringLiteral("code header of C: language at (\\d+),(\\d+)"));
  ASSERT_TRUE(language) << describe();
  ASSERT_TRUE(click(*language));
  // Said once its search field has the keyboard; the keys after it come in
  // order, Return choosing before Ctrl+Home moves the caret.
  ASSERT_TRUE(waitForSaying(QStringLiteral("code language picker for C"))) << describe();
  ASSERT_TRUE(type(QStringLiteral("typescript")));
  ASSERT_TRUE(key(QStringLiteral("Return")));
  // The table's controls again, the code coloured in its new language.
  ASSERT_TRUE(key(QStringLiteral("ctrl+Home")));
  keepScreenshot("VELMORA_CODE_TABLE_SCREENSHOT");
  quit();

  std::vector<Block> blocks;
  readFocusedBlocks(blocks);
  ASSERT_EQ(blocks.size(), 4u);
  EXPECT_EQ(blocks[0].cells.size(), 4u);
  EXPECT_EQ(blocks[2].codeLanguage(), QString("typescript"));
}

} // namespace
} // namespace velmora
