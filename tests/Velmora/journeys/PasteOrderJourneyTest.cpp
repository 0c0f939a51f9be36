// Around a large paste, beside eight busy processes, in the real program on
// a new library, from another program's clipboard: what is typed right after
// Ctrl+V comes after the paste, in order; Ctrl+Z typed while rows land
// takes back the letters typed after them, not the rows; Back typed at
// once, a click on another thought while the paste is still read, and
// SIGTERM while a megabyte of HTML is still read each leave the paste whole
// in the thought it was made in.
#include "BusyProcesses.h"
#include "JourneyFixture.h"

#include "tests/support/ReopeningHtml.h"

#include "core/model/SimpleTables.h"

namespace velmora::testing {
namespace {

// Drives the running program through five pastes in one test, each into a thought freshly made by
// pasteHere, and judges them by the library it saves. A round puts data on the clipboard, sends
// Ctrl+V and the competing input with no wait between, then polls the saved blocks until they
// match. Since the paste begins in the empty second block, pasted content is expected from index
// 1. Later rounds depend on earlier ones: the thought shown after the table round is the one that
// Back and the click return to, and SIGTERM comes last because it ends the program.
class PasteOrderJourney : public Journey {
protected:
  // Ctrl+N, "Paste here", Return: the new thought's id, saved.
  std::optional<QString> pasteHere() {
    // Nothing comes back if a key fails or the save never matches. On success the thought holds
    // exactly two blocks, the title line and the empty one Return opened, so the paste that
    // follows starts from a known saved state.
    const std::optional<QString> thought = newThought();
    if (!thought || !type(QStringLiteral("Paste here")) || !key(QStringLiteral("Return"))) return std::nullopt;
    if (!waitForSaved([&](const Archive& saved) {
          const std::vector<Block> blocks = writing(saved, *thought);
          return blocks.size() == 2 && blocks.front().text == u"Paste here";
        }))
      return std::nullopt;
    return thought;
  }

  static std::vector<Block> writing(const Archive& saved, const QString& thought) {
    return content(saved.collection, ContentRef::thought(thought));
  }

  // A letter at a time, 30 ms apart, as a quick typist.
  bool typeQuickly(const QString& text) {
    // The "--" ends xdotool's options, so text that begins with a dash is still typed and not read
    // as an option.
    return xdotool(
        {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), QStringLiteral("--"), text});
  }

  // Lines "pasted line 0000" and on, one a line.
  static QByteArray pastedLines(int count) {
    QByteArray lines;
    for (int i = 0; i < count; ++i) lines += "pasted line " + QByteArray::number(i).rightJustified(4, '0') + '\n';
    return lines;
  }

  static bool holdsLines(const std::vector<Block>& blocks, std::size_t from, int count) {
    // Blocks beyond the range are ignored, so a trailing block does not matter, but too few fail
    // before anything is indexed.
    if (blocks.size() < from + std::size_t(count)) return false;
    // Compares beginnings only: text that follows the number in the same block is accepted, while
    // a missing, doubled or swapped line shifts the numbers and fails.
    for (int i = 0; i < count; ++i)
      if (!blocks[from + std::size_t(i)].text.startsWith(
              QStringLiteral("pasted line %1").arg(i, 4, 10, QLatin1Char('0'))))
        return false;
    return true;
  }

  // The saved thought's size and its first and last blocks, for failures.
  std::string savedEnds(const QString& thought) {
    const std::optional<Archive> saved = savedLibrary();
    if (!saved) return "; no library saved";
    const std::vector<Block> blocks = writing(*saved, thought);
    QStringList ends;
    // Adding 3 to i instead of taking 3 from the size keeps the unsigned arithmetic from wrapping
    // for short thoughts. Of 4003 blocks it lists 0 to 2 and 4000 to 4002; six or fewer are all
    // listed.
    for (std::size_t i = 0; i < blocks.size(); ++i)
      if (i < 3 || i + 3 >= blocks.size()) ends << QStringLiteral("%1 %2").arg(i).arg(blocks[i].text.left(60));
    return "; saved " + std::to_string(blocks.size()) + " blocks: " + ends.join(QStringLiteral(" | ")).toStdString();
  }

  // A member, so it lives as long as the fixture and covers every step of the test.
  const BusyProcesses busy_;
};

TEST_F(PasteOrderJourney, WhatComesAfterCtrlVActsAfterThePasteAndNothingPastedIsLost) {
  ASSERT_TRUE(step(QStringLiteral("the program opens a new library; eight busy processes run")));
  launchProgram(QStringLiteral("velmora.editor.info=true"));
  ASSERT_TRUE(waitForLog(QStringLiteral("editor took the keyboard for editing"))) << where() << describe();

  ASSERT_TRUE(step(QStringLiteral("\"Paste here\"; 4,000 lines, Ctrl+V and at once \"abc\", Return, \"def\"")));
  std::optional<QString> thought = pasteHere();
  ASSERT_TRUE(thought) << where() << describe();
  ASSERT_TRUE(offerClipboard(QStringLiteral("text/plain"), pastedLines(4000)));
  // Waiting for the paste here would let it land first, and the typing would no longer compete
  // with it.
  ASSERT_TRUE(key(QStringLiteral("ctrl+v")) && typeQuickly(QStringLiteral("abc")) && key(QStringLiteral("Return")) &&
              typeQuickly(QStringLiteral("def")))
      << where();
  // A save may catch the typing halfway, so both the count and the last text must match: 1 title
  // line, 4000 pasted lines, "abc" and "def" make 4003.
  ASSERT_TRUE(waitForSaved([&](const Archive& saved) {
    const std::vector<Block> blocks = writing(saved, *thought);
    return blocks.size() == 4003 && blocks.back().text == u"def";
  })) << where()
      << savedEnds(*thought) << describe();
  {
    const std::vector<Block> blocks = writing(*savedLibrary(), *thought);
    EXPECT_EQ(blocks.front().text, u"Paste here");
    EXPECT_TRUE(holdsLines(blocks, 1, 4000));
    // Index 0 is the title line and 1 to 4000 are the pasted lines, so 4001 is the first block
    // after the paste.
    EXPECT_EQ(blocks[4001].text, u"abc") << "the letters come after the paste (its last line ends in a line break)";
  }

  ASSERT_TRUE(step(QStringLiteral("\"Paste here\"; 1,500 tab-separated rows, Ctrl+V; \"abc\", Ctrl+Z, \"def\"")));
  thought = pasteHere();
  ASSERT_TRUE(thought) << where() << describe();
  TableRows rows;
  QByteArray tabSeparated;
  for (int row = 0; row < 1500; ++row) {
    // The same cells are kept as rows for comparing and as text for the clipboard; row 0 is
    // offered as "r0 one", "r0 two" and "r0 three" with tabs between.
    rows.push_back(
        {QStringLiteral("r%1 one").arg(row), QStringLiteral("r%1 two").arg(row), QStringLiteral("r%1 three").arg(row)});
    tabSeparated += QStringList(rows.back().begin(), rows.back().end()).join(u'\t').toUtf8() + '\n';
  }
  ASSERT_TRUE(offerClipboard(QStringLiteral("text/plain"), tabSeparated));
  // Sets the mark before the keys, so the log check further down finds only what this paste said.
  listenFromNow();
  ASSERT_TRUE(key(QStringLiteral("ctrl+v")) && typeQuickly(QStringLiteral("abc")) && key(QStringLiteral("ctrl+z")) &&
              typeQuickly(QStringLiteral("def")))
      << where();
  // "abc" must be gone and all 1500 rows present: had Ctrl+Z undone the paste instead, the second
  // block would be no table.
  const auto tableThenDef = [&](const Archive& saved) {
    const std::vector<Block> blocks = writing(saved, *thought);
    return blocks.size() == 3 && blocks[0].text == u"Paste here" && blocks[1].kind == BlockKind::table &&
           blocks[1].cells == rows && blocks[2].text == u"def";
  };
  ASSERT_TRUE(waitForSaved(tableThenDef)) << where() << savedEnds(*thought) << describe();
  // The saved result has already been required either way; this only tells whether the keys really
  // met a paste under way, which depends on timing.
  if (!said().contains(QStringLiteral("that came while a paste was under way act now")))
    skipStep(QStringLiteral("the rows had landed before the keys came"));
  ASSERT_TRUE(step(QStringLiteral("Ctrl+Z takes \"def\" back, then the rows; Ctrl+Shift+Z brings the rows back")));
  ASSERT_TRUE(key(QStringLiteral("ctrl+z")));
  ASSERT_TRUE(waitForSaved([&](const Archive& saved) {
    const std::vector<Block> blocks = writing(saved, *thought);
    return blocks.size() == 3 && blocks[1].cells == rows && blocks[2].text.isEmpty();
  })) << where()
      << describe();
  ASSERT_TRUE(key(QStringLiteral("ctrl+z")));
  // Back to the two blocks pasteHere left, so the whole table goes in a single undo.
  ASSERT_TRUE(waitForSaved([&](const Archive& saved) {
    const std::vector<Block> blocks = writing(saved, *thought);
    return blocks.size() == 2 && blocks[0].text == u"Paste here" && blocks[1].text.isEmpty();
  })) << where()
      << describe();
  ASSERT_TRUE(key(QStringLiteral("ctrl+shift+z")));
  // Looser than the checks before it: whether an empty block follows the restored table is left
  // open.
  ASSERT_TRUE(waitForSaved([&](const Archive& saved) {
    const std::vector<Block> blocks = writing(saved, *thought);
    return blocks.size() >= 2 && blocks[1].kind == BlockKind::table && blocks[1].cells == rows;
  })) << where()
      << describe();

  ASSERT_TRUE(step(QStringLiteral("\"Paste here\"; 8,000 lines, Ctrl+V and Back (Ctrl+[) at once")));
  // Read before pasteHere moves the page to a new thought; this is where Back must lead.
  const std::optional<QString> left = shownThought();
  thought = pasteHere();
  ASSERT_TRUE(thought) << where() << describe();
  ASSERT_TRUE(offerClipboard(QStringLiteral("text/plain"), pastedLines(8000)));
  listenFromNow();
  ASSERT_TRUE(key(QStringLiteral("ctrl+v")) && key(QStringLiteral("ctrl+bracketleft"))) << where();
  ASSERT_TRUE(waitUntilShows(QStringLiteral("Thought t:%1 .*").arg(*left))) << where() << describe();
  // The page already shows the other thought, so the lines are looked for under the id of the
  // thought pasted into.
  ASSERT_TRUE(waitForSaved([&](const Archive& saved) { return holdsLines(writing(saved, *thought), 1, 8000); }))
      << where() << describe();

  ASSERT_TRUE(step(QStringLiteral("\"Paste here\"; 8,000 lines, Ctrl+V and a click on another thought at once")));
  thought = pasteHere();
  ASSERT_TRUE(thought) << where() << describe();
  // The row is located before Ctrl+V, so the click can follow the paste without a search between
  // them.
  const std::optional<QPoint> other = sidebarRow(QStringLiteral("thought-") + *left);
  ASSERT_TRUE(other) << where() << describe();
  ASSERT_TRUE(offerClipboard(QStringLiteral("text/plain"), pastedLines(8000)));
  listenFromNow();
  ASSERT_TRUE(key(QStringLiteral("ctrl+v")) && click(*other)) << where();
  ASSERT_TRUE(waitUntilShows(QStringLiteral("Thought t:%1 .*").arg(*left))) << where() << describe();
  ASSERT_TRUE(waitForSaved([&](const Archive& saved) { return holdsLines(writing(saved, *thought), 1, 8000); }))
      << where() << describe();
  // Either message proves the click met an unfinished paste, one while it was read and the other
  // while its blocks were landing.
  if (!said().contains(QStringLiteral("a paste still being read is waited for")) &&
      !said().contains(QStringLiteral("a paste still landing in steps")))
    skipStep(QStringLiteral("the paste had landed before the click came"));

  ASSERT_TRUE(step(QStringLiteral("\"Paste here\"; a megabyte of HTML, Ctrl+V, SIGTERM while it is read")));
  thought = pasteHere();
  ASSERT_TRUE(thought) << where() << describe();
  const QByteArray html = reopeningHtml(1'000'000);
  // Counted from the generated HTML itself, so the expected number follows the generator's output.
  const qsizetype paragraphs = html.count("<p>");
  ASSERT_TRUE(offerClipboard(QStringLiteral("text/html"), html));
  listenFromNow();
  ASSERT_TRUE(key(QStringLiteral("ctrl+v"))) << where();
  // Without this wait the signal could arrive before the program had begun to read the clipboard,
  // and there would be no paste to keep.
  ASSERT_TRUE(waitForLog(QStringLiteral("(a paste|another program's clipboard) is read on a worker")))
      << where() << describe();
  bool ended = false;
  endBy(QStringLiteral("SIGTERM while the paste is read: the program ends"), [&] {
    program->terminate();
    ended = program->waitForEnd(journeyPatience());
  });
  EXPECT_TRUE(ended) << "the program still ran after SIGTERM: " << describe();
  if (!said().contains(QStringLiteral("a paste still being read is waited for")))
    skipStep(QStringLiteral("the paste had been read before SIGTERM came"));
  // Read only after the wait for the program's end, so it includes what was saved on the way out.
  const std::optional<Archive> saved = savedLibrary();
  ASSERT_TRUE(saved);
  const std::vector<Block> blocks = writing(*saved, *thought);
  ASSERT_FALSE(blocks.empty());
  EXPECT_EQ(blocks.front().text, u"Paste here");
  // A paragraph counts only if both its beginning and its end are there, so one cut short is
  // missed by the count. Equality then also catches a paragraph pasted twice.
  const auto pasted = std::ranges::count_if(blocks, [](const Block& block) {
    return block.text.startsWith(u"bold 0 both 0 italic 0 plain 0") && block.text.endsWith(u"plain 199");
  });
  EXPECT_EQ(pasted, paragraphs) << "of " << blocks.size() << " blocks saved";
}

} // namespace
} // namespace velmora::testing
