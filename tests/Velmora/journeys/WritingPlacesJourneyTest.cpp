// Where the next key lands, in the real program: a person clicks into the
// second line of a thought and types, makes a new thought with Ctrl+N and
// types there, goes back with Ctrl+[ and types again, and the words land in
// the first thought where the caret was. Then Return on a divider just made
// with the slash picker keeps the divider and opens a paragraph below it,
// and the text typed right after a link is saved outside it. The saved
// library holds every word where it was typed, and the program quits with
// status 0.
#include "JourneyFixture.h"

namespace velmora::testing {
namespace {

class WritingPlacesJourney : public Journey {
protected:
  // The saved blocks of a thought, one "kind: text" a line, for failure
  // messages.
  std::string savedBlocks(const ContentRef& thought) {
    const std::optional<Archive> saved = savedLibrary();
    if (!saved) return "(the library can't be read)";
    QString lines;
    for (const Block& block : content(saved->collection, thought))
      lines += label(block.kind) + QStringLiteral(": ") + block.text + u'\n';
    return lines.toStdString();
  }

  bool waitForBlocks(const ContentRef& thought, const std::function<bool(const std::vector<Block>&)>& holds) {
    return waitForSaved([&](const Archive& saved) { return holds(content(saved.collection, thought)); });
  }

  static std::vector<QString> texts(const std::vector<Block>& blocks) {
    std::vector<QString> all;
    for (const Block& block : blocks) all.push_back(block.text);
    return all;
  }

  bool shows(const ContentRef& thought) {
    return waitUntilShows(QStringLiteral("Thought t:%1 \"[^\"]*\"").arg(QRegularExpression::escape(thought.rawID)));
  }
};

TEST_F(WritingPlacesJourney, BackGivesTheCaretBackAndReturnKeepsADivider) {
  ContentRef harbour;
  editLibrary([&](Archive& archive, Timestamp now) {
    harbour = addThought(archive.collection, QStringLiteral("Harbour"),
                         {Block::make(QStringLiteral("FIRST"), BlockKind::paragraph, QStringLiteral("Harbour log")),
                          Block::make(QStringLiteral("SECOND"), BlockKind::paragraph, QStringLiteral("tides"))},
                         now);
    archive.session.focused = harbour;
  });

  ASSERT_TRUE(step(QStringLiteral("the program opens the library on \"Harbour\"")));
  launchProgram(QStringLiteral("velmora.editor.info=true;velmora.blocks.info=true;velmora.controls.info=true"));
  ASSERT_TRUE(shows(harbour)) << where() << describe();

  ASSERT_TRUE(step(QStringLiteral("a click into the second line, Home, and \"calm \"")));
  const std::optional<QPoint> handle = hoverUntilHandle(QStringLiteral("SECOND"));
  ASSERT_TRUE(handle) << where() << describe();
  // The page already has the keyboard (for reading): the click puts the
  // caret on the line, past its end, and writing begins there.
  ASSERT_TRUE(click(*handle + QPoint(200, 0)));
  ASSERT_TRUE(key(QStringLiteral("Home")));
  ASSERT_TRUE(type(QStringLiteral("calm ")));
  ASSERT_TRUE(waitForBlocks(
      harbour,
      [](const std::vector<Block>& blocks) {
        return texts(blocks) == std::vector<QString>{QStringLiteral("Harbour log"), QStringLiteral("calm tides")};
      }))
      << where() << savedBlocks(harbour) << describe();

  ASSERT_TRUE(step(QStringLiteral("Ctrl+N and \"Moorings\" in the new thought")));
  listenFromNow();
  ASSERT_TRUE(key(QStringLiteral("ctrl+n")));
  ASSERT_TRUE(waitUntilShows(QStringLiteral("Thought t:(?!%1 )\\S+ \"[^\"]*\"").arg(harbour.rawID)))
      << where() << describe();
  const std::optional<QString> created = shownThought();
  ASSERT_TRUE(created) << where() << describe();
  ASSERT_TRUE(waitForEditorKeyboard()) << where() << describe();
  ASSERT_TRUE(type(QStringLiteral("Moorings")));
  ASSERT_TRUE(waitForBlocks(ContentRef::thought(*created),
                            [](const std::vector<Block>& blocks) {
                              return texts(blocks) == std::vector<QString>{QStringLiteral("Moorings")};
                            }))
      << where() << savedBlocks(ContentRef::thought(*created)) << describe();

  ASSERT_TRUE(step(QStringLiteral("Ctrl+[ and \"and still \": the words land where the caret was")));
  listenFromNow();
  ASSERT_TRUE(key(QStringLiteral("ctrl+bracketleft")));
  ASSERT_TRUE(shows(harbour)) << where() << describe();
  ASSERT_TRUE(waitForLog(QStringLiteral("editor took the keyboard for editing"))) << where() << describe();
  ASSERT_TRUE(type(QStringLiteral("and still ")));
  ASSERT_TRUE(waitForBlocks(harbour,
                            [](const std::vector<Block>& blocks) {
                              return texts(blocks) == std::vector<QString>{QStringLiteral("Harbour log"),
                                                                           QStringLiteral("calm and still tides")};
                            }))
      << where() << savedBlocks(harbour) << describe();

  ASSERT_TRUE(step(QStringLiteral("Ctrl+End, Return, \"/divi\" and Return, then Return on the divider")));
  ASSERT_TRUE(keys({QStringLiteral("ctrl+End"), QStringLiteral("Return")}));
  ASSERT_TRUE(type(QStringLiteral("/divi")));
  ASSERT_TRUE(key(QStringLiteral("Return")));
  ASSERT_TRUE(waitForBlocks(harbour,
                            [](const std::vector<Block>& blocks) {
                              return std::ranges::count(blocks, BlockKind::divider, &Block::kind) == 1;
                            }))
      << where() << savedBlocks(harbour) << describe();
  ASSERT_TRUE(key(QStringLiteral("Return")));
  ASSERT_TRUE(type(QStringLiteral("Below")));
  ASSERT_TRUE(waitForBlocks(harbour,
                            [](const std::vector<Block>& blocks) {
                              return blocks.size() == 4 && blocks[2].kind == BlockKind::divider &&
                                     blocks[3].kind == BlockKind::paragraph && blocks[3].text == u"Below";
                            }))
      << where() << savedBlocks(harbour) << describe();

  ASSERT_TRUE(step(QStringLiteral("a link made by its Markdown, then \" and more\" typed right after it")));
  ASSERT_TRUE(keys({QStringLiteral("ctrl+End"), QStringLiteral("Return")}));
  ASSERT_TRUE(type(QStringLiteral("see [charts](https://example.com)")));
  ASSERT_TRUE(type(QStringLiteral(" and more")));
  ASSERT_TRUE(waitForBlocks(harbour,
                            [](const std::vector<Block>& blocks) {
                              if (blocks.size() != 5 || blocks[4].text != u"see charts and more") return false;
                              return std::ranges::all_of(blocks[4].marks, [](const TextMark& mark) {
                                return !mark.link ||
                                       (mark.start == 4 && mark.length == 6 && !mark.underline.value_or(false));
                              });
                            }))
      << where() << savedBlocks(harbour) << describe();

  quitWithKeys();
}

} // namespace
} // namespace velmora::testing
