// Writing a thought with every kind of block in the real program on a new
// library, as a person does: Markdown shortcuts for headings, lists, the
// to-do, the quote, the code block and the divider; the slash picker for the
// callout, the toggle, the table, the equation, the bookmark, the table of
// contents and an image chosen from a file; the code block's language picked
// from its header; then undo and redo. The saved library holds each block,
// and the program quits with status 0.
#include "JourneyFixture.h"

#include <QImage>

#include <csignal>

namespace velmora::testing {
namespace {

bool holdsKind(const std::vector<Block>& blocks, BlockKind kind, const QString& text = {}) {
  return std::ranges::any_of(
      blocks, [&](const Block& block) { return block.kind == kind && (text.isEmpty() || block.text == text); });
}

class WritingJourney : public Journey {
protected:
  bool typeLine(const QString& text) { return type(text) && key(QStringLiteral("Return")); }

  // "/" and the kind's name in an empty paragraph, and Return: the slash
  // picker turns the paragraph into that kind.
  bool slash(const QString& kind) {
    // The picker takes Return at any speed (the slash picker's journey).
    return type(QStringLiteral("/")) && type(kind) && key(QStringLiteral("Return"));
  }

  // A fresh paragraph at the end of the thought.
  bool newParagraphAtTheEnd() { return keys({QStringLiteral("ctrl+End"), QStringLiteral("Return")}); }

  // Waits until the saved thought holds what `holds` looks for.
  bool waitForSavedBlocks(const std::function<bool(const std::vector<Block>&)>& holds) {
    return waitForSaved([&](const Archive& saved) { return holds(focusedBlocks(saved)); });
  }

  // Clicks the element editor's Apply where the program last said it is.
  // Clicks Apply where the editor last said it is, until the editor says it
  // applies (a click on a busy machine, as the window comes back from a file
  // dialog, can be lost).
  bool applyElement() {
    for (int attempt = 0; attempt < 6; ++attempt) {
      const std::optional<QPoint> apply =
          lastPlaceSaid(QStringLiteral("element editor of [^:]+: apply at (\\d+),(\\d+)"));
      if (!apply || !click(*apply)) return false;
      if (waitForLog(QStringLiteral("element editor of [^:]+: applying"), journeyPatience() / 6)) return true;
    }
    return false;
  }
};

TEST_F(WritingJourney, EveryBlockKindWithUndoAndRedo) {
  const QString picture = home.filePath(QStringLiteral("harbour.png"));
  {
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(QColor(30, 90, 160));
    ASSERT_TRUE(image.save(picture));
  }
  ASSERT_TRUE(step(QStringLiteral("the program opens a new library on an untitled thought")));
  launchProgram(QStringLiteral("velmora.blocks.info=true"));
  ASSERT_TRUE(waitForLog(QStringLiteral("editor took the keyboard for editing"))) << where() << describe();
  ASSERT_TRUE(waitUntilShows(QStringLiteral("Thought t:\\S+ \"Untitled thought\""))) << where() << describe();

  ASSERT_TRUE(step(QStringLiteral("headings, lists, a to-do and a quote by their shortcuts")));
  ASSERT_TRUE(typeLine(QStringLiteral("# Voyage plans")));
  ASSERT_TRUE(typeLine(QStringLiteral("## Route")));
  ASSERT_TRUE(typeLine(QStringLiteral("### Harbours")));
  ASSERT_TRUE(typeLine(QStringLiteral("- rope")));
  ASSERT_TRUE(typeLine(QStringLiteral("sails")));
  ASSERT_TRUE(key(QStringLiteral("Return")));
  ASSERT_TRUE(typeLine(QStringLiteral("1. charts")));
  ASSERT_TRUE(typeLine(QStringLiteral("tides")));
  ASSERT_TRUE(key(QStringLiteral("Return")));
  ASSERT_TRUE(typeLine(QStringLiteral("[] call the harbour master")));
  ASSERT_TRUE(key(QStringLiteral("Return")));
  ASSERT_TRUE(type(QStringLiteral("> Fair winds")));
  ASSERT_TRUE(waitForSavedBlocks([](const std::vector<Block>& blocks) {
    return holdsKind(blocks, BlockKind::heading1, QStringLiteral("Voyage plans")) &&
           holdsKind(blocks, BlockKind::heading2, QStringLiteral("Route")) &&
           holdsKind(blocks, BlockKind::heading3, QStringLiteral("Harbours")) &&
           holdsKind(blocks, BlockKind::bullet, QStringLiteral("sails")) &&
           holdsKind(blocks, BlockKind::numbered, QStringLiteral("tides")) &&
           holdsKind(blocks, BlockKind::todo, QStringLiteral("call the harbour master")) &&
           holdsKind(blocks, BlockKind::quote, QStringLiteral("Fair winds"));
  })) << where()
      << describe();

  ASSERT_TRUE(step(QStringLiteral("a callout and a toggle from the slash picker")));
  ASSERT_TRUE(newParagraphAtTheEnd());
  ASSERT_TRUE(slash(QStringLiteral("callout")));
  ASSERT_TRUE(type(QStringLiteral("Check the weather")));
  ASSERT_TRUE(newParagraphAtTheEnd());
  ASSERT_TRUE(slash(QStringLiteral("toggle")));
  ASSERT_TRUE(type(QStringLiteral("Spare parts")));
  ASSERT_TRUE(waitForSavedBlocks([](const std::vector<Block>& blocks) {
    return holdsKind(blocks, BlockKind::callout, QStringLiteral("Check the weather")) &&
           holdsKind(blocks, BlockKind::toggle, QStringLiteral("Spare parts"));
  })) << where()
      << describe();

  ASSERT_TRUE(step(QStringLiteral("a code block by three backticks, its language picked as C++")));
  ASSERT_TRUE(newParagraphAtTheEnd());
  listenFromNow();
  ASSERT_TRUE(type(QStringLiteral("```")));
  ASSERT_TRUE(type(QStringLiteral("int main() { return 11; }")));
  const std::optional<QPoint> language =
      waitForPlace(QStringLiteral("code header of [^:]+: language at (\\d+),(\\d+)"));
  ASSERT_TRUE(language) << where() << describe();
  ASSERT_TRUE(click(*language));
  // Said once its search field has the keyboard.
  ASSERT_TRUE(waitForLog(QStringLiteral("code language picker for .*"))) << where() << describe();
  ASSERT_TRUE(type(QStringLiteral("c++")));
  ASSERT_TRUE(key(QStringLiteral("Return")));
  ASSERT_TRUE(waitForSavedBlocks([](const std::vector<Block>& blocks) {
    return std::ranges::any_of(blocks, [](const Block& block) {
      return block.kind == BlockKind::code && block.text == u"int main() { return 11; }" && block.codeLanguage() &&
             *block.codeLanguage() == u"cpp";
    });
  })) << where()
      << describe();

  ASSERT_TRUE(step(QStringLiteral("a divider and a table")));
  // Return stays in the code; Ctrl+Return leaves it for a paragraph.
  ASSERT_TRUE(keys({QStringLiteral("ctrl+End"), QStringLiteral("ctrl+Return")}));
  ASSERT_TRUE(type(QStringLiteral("--- ")));
  ASSERT_TRUE(waitForSavedBlocks([](const std::vector<Block>& blocks) {
    return holdsKind(blocks, BlockKind::divider);
  })) << where()
      << describe();
  ASSERT_TRUE(newParagraphAtTheEnd());
  ASSERT_TRUE(slash(QStringLiteral("table")));
  ASSERT_TRUE(type(QStringLiteral("Port")));
  ASSERT_TRUE(key(QStringLiteral("Tab")));
  ASSERT_TRUE(type(QStringLiteral("Depth")));
  ASSERT_TRUE(waitForSavedBlocks([](const std::vector<Block>& blocks) {
    return std::ranges::any_of(blocks, [](const Block& block) {
      return block.kind == BlockKind::table && !block.cells.empty() && block.cells[0].size() >= 2 &&
             block.cells[0][0] == u"Port" && block.cells[0][1] == u"Depth";
    });
  })) << where()
      << describe();

  ASSERT_TRUE(step(QStringLiteral("an equation written in its editor")));
  ASSERT_TRUE(key(QStringLiteral("ctrl+Return")));
  ASSERT_TRUE(newParagraphAtTheEnd());
  listenFromNow();
  ASSERT_TRUE(slash(QStringLiteral("equation")));
  // Said once the formula's field has the keyboard.
  ASSERT_TRUE(waitForLog(QStringLiteral("element editor of [^:]+: apply at .*"))) << where() << describe();
  ASSERT_TRUE(type(QStringLiteral("a^2 + b^2 = c^2")));
  ASSERT_TRUE(applyElement()) << where() << describe();
  ASSERT_TRUE(waitForSavedBlocks([](const std::vector<Block>& blocks) {
    return holdsKind(blocks, BlockKind::equation, QStringLiteral("a^2 + b^2 = c^2"));
  })) << where()
      << describe();

  ASSERT_TRUE(step(QStringLiteral("a web bookmark and a table of contents")));
  ASSERT_TRUE(newParagraphAtTheEnd());
  listenFromNow();
  ASSERT_TRUE(slash(QStringLiteral("bookmark")));
  ASSERT_TRUE(waitForLog(QStringLiteral("element editor of [^:]+: apply at .*"))) << where() << describe();
  // Nothing listens there: the bookmark keeps its address without a page title.
  ASSERT_TRUE(type(QStringLiteral("http://127.0.0.1:9/tides")));
  ASSERT_TRUE(key(QStringLiteral("Return")));
  ASSERT_TRUE(waitForSavedBlocks([](const std::vector<Block>& blocks) {
    return holdsKind(blocks, BlockKind::bookmark);
  })) << where()
      << describe();
  ASSERT_TRUE(newParagraphAtTheEnd());
  ASSERT_TRUE(slash(QStringLiteral("table of contents")));
  ASSERT_TRUE(waitForSavedBlocks([](const std::vector<Block>& blocks) {
    return holdsKind(blocks, BlockKind::bookmark) && holdsKind(blocks, BlockKind::contents);
  })) << where()
      << describe();

  ASSERT_TRUE(step(QStringLiteral("an image chosen from a file")));
  ASSERT_TRUE(newParagraphAtTheEnd());
  listenFromNow();
  ASSERT_TRUE(slash(QStringLiteral("image")));
  ASSERT_TRUE(waitForLog(QStringLiteral("element editor of [^:]+: apply at .*"))) << where() << describe();
  // "Choose file…" comes before the address field that has the keyboard.
  ASSERT_TRUE(keys({QStringLiteral("shift+Tab"), QStringLiteral("space")}));
  ASSERT_TRUE(focusWindowNamed(QStringLiteral("Choose image"))) << where() << describe();
  ASSERT_TRUE(type(picture));
  ASSERT_TRUE(key(QStringLiteral("Return")));
  // Once the file is taken the editor says again where Apply is (it also
  // says so when the page moves under it, before any file).
  ASSERT_TRUE(waitForLog(QStringLiteral("element editor of [^:]+: file harbour\\.png chosen")))
      << where() << describe();
  ASSERT_TRUE(waitForLog(QStringLiteral("element editor of [^:]+: apply at .*"))) << where() << describe();
  ASSERT_TRUE(applyElement()) << where() << describe();
  ASSERT_TRUE(waitForSavedBlocks([](const std::vector<Block>& blocks) {
    return std::ranges::any_of(blocks, [](const Block& block) {
      return block.kind == BlockKind::image && block.media && block.media->assetID &&
             block.media->name == u"harbour.png";
    });
  })) << where()
      << describe();

  ASSERT_TRUE(step(QStringLiteral("a last line, undone and redone")));
  ASSERT_TRUE(newParagraphAtTheEnd());
  ASSERT_TRUE(type(QStringLiteral("Last words")));
  const auto lastWords = [](const std::vector<Block>& blocks) {
    return holdsKind(blocks, BlockKind::paragraph, QStringLiteral("Last words"));
  };
  ASSERT_TRUE(waitForSavedBlocks(lastWords)) << where() << describe();
  ASSERT_TRUE(key(QStringLiteral("ctrl+z")));
  ASSERT_TRUE(waitForSavedBlocks([&](const std::vector<Block>& blocks) { return !lastWords(blocks); }))
      << where() << describe();
  ASSERT_TRUE(key(QStringLiteral("ctrl+shift+z")));
  ASSERT_TRUE(waitForSavedBlocks(lastWords)) << where() << describe();

  quitWithKeys();
  const std::optional<Archive> saved = savedLibrary();
  ASSERT_TRUE(saved) << "the library can't be read after quitting";
  const std::vector<Block> blocks = focusedBlocks(*saved);
  for (const BlockKind kind :
       {BlockKind::heading1, BlockKind::heading2, BlockKind::heading3, BlockKind::bullet, BlockKind::numbered,
        BlockKind::todo, BlockKind::quote, BlockKind::callout, BlockKind::toggle, BlockKind::code, BlockKind::divider,
        BlockKind::table, BlockKind::equation, BlockKind::bookmark, BlockKind::contents, BlockKind::image})
    EXPECT_TRUE(holdsKind(blocks, kind)) << "no " << label(kind).toStdString() << " block saved";
  EXPECT_TRUE(lastWords(blocks));
}

// Letters beyond US English typed while the program is busy (stopped here,
// as a slowed or loaded program is for a while) reach it all the same: the
// journeys' display has keys for them, so xdotool never rebinds a key under
// a program that reads the press late.
TEST_F(WritingJourney, LettersBeyondEnglishReachABusyProgram) {
  ASSERT_TRUE(step(QStringLiteral("the program opens a new library on an untitled thought")));
  launchProgram();
  ASSERT_TRUE(waitForLog(QStringLiteral("editor took the keyboard for editing"))) << where() << describe();
  ASSERT_TRUE(waitUntilShows(QStringLiteral("Thought t:\\S+ \"Untitled thought\""))) << where() << describe();

  ASSERT_TRUE(step(QStringLiteral("\"café Straße\" typed while the program is stopped, then it goes on")));
  ASSERT_EQ(::kill(pid_t(program->processId()), SIGSTOP), 0);
  const bool typed = type(QStringLiteral("café Straße"));
  ASSERT_EQ(::kill(pid_t(program->processId()), SIGCONT), 0);
  ASSERT_TRUE(typed);
  ASSERT_TRUE(waitForSavedBlocks([](const std::vector<Block>& blocks) {
    return holdsKind(blocks, BlockKind::paragraph, QStringLiteral("café Straße"));
  })) << where()
      << describe();
  quitWithKeys();
}

} // namespace
} // namespace velmora::testing
