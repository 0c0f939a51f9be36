// Changing block kinds in a live editor: prefixes consumed with their marks
// and the caret moved back, soft line breaks swapped with code, the last
// block turned into a table, the task questions, and ticking to-dos.
#include "BlockActionTestSupport.h"

#include "Velmora/editor/KindChanges.h"
#include "Velmora/store/PreferenceKeys.h"
#include "Velmora/store/Preferences.h"

#include <QSettings>

#include <gtest/gtest.h>

namespace velmora::testing {
namespace {

using namespace KindChanges;

// U+2028, the character a text block holds for a soft line break inside one paragraph. Code blocks
// hold a plain line feed in its place, so the code test below expects the two to be swapped in
// each direction.
const QChar kLineSeparator(0x2028);

// The prefix is cut from the text, and everything placed after it shifts left by its length. Here
// "# " is 2 characters: the bold mark goes from start 2 to start 0 with its length of 5 unchanged,
// so it still covers "Title", and the caret goes from 2 to 0.
TEST(KindChanges, AConsumedPrefixTakesItsMarksAndTheCaretBackWithIt) {
  Block heading = paragraph("A", "# Title");
  TextMark bold;
  bold.start = 2;
  bold.length = 5;
  bold.bold = true;
  heading.marks.push_back(bold);
  LiveEditor live({heading, paragraph("B", "next")});
  live.open();
  live.caretAt(2);
  // Captured before the conversion, because the undo step is expected to carry the selection as it
  // stood then, with the caret still behind the prefix.
  const auto before = live.coordinator().captureWritingSelection();

  convert(live.coordinator(), BlockKind::heading1, QStringLiteral("# "));
  const Block& converted = live.coordinator().lastBlocks().front();
  EXPECT_EQ(converted.kind, BlockKind::heading1);
  EXPECT_EQ(converted.text, "Title");
  ASSERT_EQ(converted.marks.size(), 1u);
  EXPECT_EQ(converted.marks.front().start, 0);
  EXPECT_EQ(converted.marks.front().length, 5);
  EXPECT_TRUE(converted.marks.front().bold);
  EXPECT_EQ(live.coordinator().selectedRange(), (TextRange{0, 0}));
  // The block the editor shows and the block in the store must be equal in every compared field
  // after a conversion, not just in kind and text.
  EXPECT_EQ(live.stored().front(), converted);
  ASSERT_EQ(live.steps(), 1u);
  EXPECT_EQ(live.newestStep().label, "Turn into heading 1");
  EXPECT_EQ(live.newestStep().writingSelectionBefore, before);
  ASSERT_TRUE(live.newestStep().writingSelectionAfter);
  EXPECT_EQ(live.newestStep().writingSelectionAfter->start, 0);

  // A prefix the block does not start with changes nothing.
  convert(live.coordinator(), BlockKind::bullet, QStringLiteral("- "));
  // The block now reads "Title", which does not begin with "- ", so the whole conversion is
  // refused: the count stays at the one step of the heading.
  EXPECT_EQ(live.steps(), 1u);
  // The caret never moves before the block's start: one far into it
  // moves back by the prefix.
  commitBlockText(*live.store, "B", "- next");
  // The commit above changes the store behind the editor's back. The editor has to catch up first,
  // both because a stale editor refuses to convert and because position 11 exists only once "-
  // next" is shown.
  live.settle();
  // "Title" and its line end take positions 0 to 5, so B starts at 6 and 11 is 5 characters into
  // "- next". Losing the 2 characters of the prefix puts the caret at 9, which is 3 into "next".
  live.caretAt(11);
  convert(live.coordinator(), BlockKind::bullet, QStringLiteral("- "));
  EXPECT_EQ(live.coordinator().lastBlocks()[1].kind, BlockKind::bullet);
  EXPECT_EQ(live.coordinator().selectedRange(), (TextRange{9, 0}));
}

// Without a prefix no text is removed, so positions need no shift. What happens to the selection
// then depends on the block: text turned into another text kind keeps even a ranged selection,
// while a divider ends with a collapsed caret at its start.
TEST(KindChanges, CaretRulesWithoutAPrefix) {
  LiveEditor live({paragraph("A", "some text"), Block::make("D", BlockKind::divider, QString()), paragraph("C", "c")});
  live.open();
  // A text kind keeps the selection where it was.
  live.coordinator().setSelectedRange({2, 3});
  convert(live.coordinator(), BlockKind::quote);
  EXPECT_EQ(live.coordinator().lastBlocks()[0].kind, BlockKind::quote);
  EXPECT_EQ(live.coordinator().selectedRange(), (TextRange{2, 3}));
  // Already of that kind: nothing.
  convert(live.coordinator(), BlockKind::quote);
  EXPECT_EQ(live.steps(), 1u);

  // A divider becomes a paragraph with a collapsed caret at its start.
  const TextRange divider = *live.coordinator().range("D");
  live.caretAt(divider.location);
  convert(live.coordinator(), BlockKind::paragraph);
  EXPECT_EQ(live.coordinator().lastBlocks()[1].kind, BlockKind::paragraph);
  EXPECT_EQ(live.coordinator().selectedRange(), (TextRange{divider.location, 0}));
  EXPECT_EQ(live.steps(), 2u);
  EXPECT_EQ(live.newestStep().label, "Turn into text");

  // A block with text never becomes a divider, a table or an embedded block.
  live.caretAt(1);
  // The caret is in the first block, which still reads "some text". Each of the four targets would
  // have nowhere to keep that text, so each is refused and the count stays at 2: the quote and the
  // divider's conversion.
  for (const BlockKind target : {BlockKind::divider, BlockKind::table, BlockKind::image, BlockKind::equation})
    convert(live.coordinator(), target);
  EXPECT_EQ(live.steps(), 2u);
}

// Turning into code drops the marks as well as swapping the line breaks, and takes the language
// from the stored preference. Turning back restores the separator and clears the language.
TEST(KindChanges, CodeSwapsSoftLineBreaksWithLineFeedsAndTakesTheLastLanguage) {
  Block soft = paragraph("A", QStringLiteral("one") + kLineSeparator + QStringLiteral("two"));
  TextMark italic;
  italic.length = 3;
  italic.italic = true;
  soft.marks.push_back(italic);
  LiveEditor live({soft, paragraph("B", "b")});
  // Set before the editor opens and converts, since the conversion to code names no language of
  // its own.
  live.library.preferences().setValue(preferenceKeys::codeLanguage, QStringLiteral("swift"));
  live.open();
  live.caretAt(1);

  convert(live.coordinator(), BlockKind::code);
  Block code = live.coordinator().lastBlocks().front();
  EXPECT_EQ(code.kind, BlockKind::code);
  EXPECT_EQ(code.text, "one\ntwo");
  EXPECT_TRUE(code.marks.empty());
  EXPECT_EQ(code.codeLanguage(), QStringLiteral("swift"));
  EXPECT_EQ(live.newestStep().label, "Turn into code block");

  convert(live.coordinator(), BlockKind::paragraph);
  const Block& back = live.coordinator().lastBlocks().front();
  // The line feed in "one\ntwo" becomes a separator again, so the text is equal to what the
  // paragraph held at the start.
  EXPECT_EQ(back.text, QStringLiteral("one") + kLineSeparator + QStringLiteral("two"));
  EXPECT_FALSE(back.codeLanguage());
  EXPECT_EQ(live.steps(), 2u);
}

// Position 2 lies just past "a" and its line end, in the empty block B. Being empty, B may become
// a table, and being last, it gets an empty paragraph below it. The table and that paragraph form
// a single undo step, so one undo takes back both.
TEST(KindChanges, TheLastBlockTurnedIntoATableGetsAParagraphAfterIt) {
  LiveEditor live({paragraph("A", "a"), paragraph("B", "")});
  live.open();
  live.caretAt(2);
  ASSERT_EQ(live.coordinator().currentID(), "B");
  convert(live.coordinator(), BlockKind::table);

  const std::vector<Block>& shown = live.coordinator().lastBlocks();
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[1].kind, BlockKind::table);
  EXPECT_EQ(shown[1].cells, (std::vector<std::vector<QString>>{{"", ""}, {"", ""}}));
  EXPECT_EQ(shown[2].kind, BlockKind::paragraph);
  EXPECT_TRUE(shown[2].text.isEmpty());
  EXPECT_EQ(live.stored(), shown);
  // The caret stands in the first cell.
  const EditorAttributes at = live.view()->editorText().attributes(live.coordinator().selectedRange().location);
  // A caret position alone does not tell which cell it is in, so the row and column are read from
  // the attributes the editor's text carries at that position. Both count from 0.
  EXPECT_EQ(EditorValueReading::integer(at, EditorKey::tableRow), 0);
  EXPECT_EQ(EditorValueReading::integer(at, EditorKey::tableColumn), 0);
  ASSERT_EQ(live.steps(), 1u);
  EXPECT_EQ(live.newestStep().label, "Turn into simple table");
}

// Builds a to-do reading "task " and its id. Task data is set in either case; `planned` only adds
// the reminder, which is what makes a conversion ask first. A standalone task belongs to no
// thought.
Block plannedTodo(const QString& id, bool planned, bool standalone = false) {
  Block todo = Block::make(id, BlockKind::todo, QStringLiteral("task ") + id);
  todo.task = TaskPlanning::make(standalone, Timestamp{1000});
  if (planned) todo.task->reminder = DateMention{"R" + id, Timestamp{800200000}, true, "UTC"};
  return todo;
}

// A question is asked only when the conversion would discard a plan, that is, when a planned task
// is to become another kind. Cancelling leaves the block and the undo history as they were.
TEST(KindChanges, TheTaskQuestionsAsTheAnswersGo) {
  struct Case {
    const char* name;
    bool planned;
    BlockKind target;
    std::optional<bool> answer; // none: not asked
    bool changes;
  };
  const std::vector<Case> cases{
      {"a planned task asked, confirmed", true, BlockKind::paragraph, true, true},
      {"a planned task asked, cancelled", true, BlockKind::paragraph, false, false},
      {"an unplanned task is not asked", false, BlockKind::paragraph, std::nullopt, true},
      {"a planned task to a to-do again is not asked", true, BlockKind::todo, std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LiveEditor live({plannedTodo("T", c.planned), paragraph("B", "b")});
    ScriptedConfirmations confirmations;
    // Where no question is expected the scripted answer is irrelevant, but one must be set; a
    // question asked by mistake is caught by the count of those asked.
    confirmations.answer = c.answer.value_or(true);
    live.open();
    live.coordinator().setConfirmations(&confirmations);
    live.caretAt(1);
    convert(live.coordinator(), c.target);
    EXPECT_EQ(confirmations.asked.size(), c.answer ? 1u : 0u);
    if (c.answer) {
      EXPECT_EQ(confirmations.asked.front().message, "Turn this task into text?");
      EXPECT_EQ(confirmations.asked.front().informative,
                "Its plan, due date and task reminder will be removed. Dates and reminders written inside the text "
                "remain. You can undo this change.");
      EXPECT_EQ(confirmations.asked.front().buttons[0], "Turn into text");
      EXPECT_EQ(confirmations.asked.front().buttons[1], "Cancel");
    }
    EXPECT_EQ(live.steps(), c.changes ? 1u : 0u);
    EXPECT_EQ(live.stored().front().kind, c.changes ? c.target : BlockKind::todo);
    if (c.changes) {
      EXPECT_FALSE(live.stored().front().task) << "a paragraph keeps no task data";
    }
  }
}

// The question about a planned task is answered later, as a person does;
// whatever the answer, the caret stays where it was in the block (at its
// end, or inside it), as it does for any turn into a text kind.
TEST(KindChanges, TheTaskQuestionAnsweredLaterLeavesTheCaretWhereItWas) {
  // Keeps the callback instead of calling it, so the test can let the event loop run while the
  // question is open and answer afterwards.
  struct HeldConfirmation final : RemovalAlertPresenter {
    void confirm(const RemovalAlert&, std::function<void(bool)> answered) override { held = std::move(answered); }
    std::function<void(bool)> held;
  };
  for (const bool confirmed : {true, false}) {
    for (const qsizetype caret : {qsizetype(6), qsizetype(2)}) {
      SCOPED_TRACE(
          QStringLiteral("%1, caret at %2").arg(confirmed ? "confirmed" : "cancelled").arg(caret).toStdString());
      LiveEditor live({plannedTodo("T", true), paragraph("B", "b")});
      HeldConfirmation question;
      live.open();
      live.coordinator().setConfirmations(&question);
      // Six letters and a line end make 7, so caret 6 is the end of the text, before the line end,
      // and caret 2 is inside it.
      ASSERT_EQ(live.coordinator().range("T")->length, 7) << "task T and its line end";
      live.caretAt(caret);
      turnInto(live.coordinator(), BlockKind::paragraph, {"T"});
      ASSERT_TRUE(question.held);
      live.settle();
      // Takes the callback out of the holder before calling it, so it can run only once and the
      // holder is already empty should another question arrive during the call.
      std::exchange(question.held, {})(confirmed);
      live.settle();
      EXPECT_EQ(live.coordinator().lastBlocks().front().kind, confirmed ? BlockKind::paragraph : BlockKind::todo);
      EXPECT_EQ(live.coordinator().selectedRange(), (TextRange{caret, 0}));
    }
  }
}

// An answer counts only for the writing it was asked about. In the first part block B changes
// while the question is open, so even a confirmed conversion of T is dropped and a notice explains
// why.
TEST(KindChanges, ConfirmedAfterTheWritingChangedOrForAStandaloneTaskNothingChanges) {
  {
    LiveEditor live({plannedTodo("T", true), paragraph("B", "b")});
    ScriptedConfirmations confirmations;
    confirmations.meanwhile = [&] { commitBlockText(*live.store, "B", "elsewhere"); };
    live.open();
    live.coordinator().setConfirmations(&confirmations);
    live.caretAt(1);
    convert(live.coordinator(), BlockKind::heading2);
    EXPECT_EQ(live.stored().front().kind, BlockKind::todo);
    EXPECT_EQ(live.store->interface().notice,
              "This writing changed while the confirmation was open. Review it before trying again.");
  }
  {
    // A standalone task shown on its own.
    LiveEditor live({paragraph("A", "a")});
    Archive next = live.store->archive();
    // Without a reminder, so that no question comes into play and the refusal rests on the task
    // being standalone.
    Block task = plannedTodo("S", false, true);
    next.collection.blocks.set("S", task);
    live.store->setArchive(next);
    live.open(ContentRef::block("S"));
    live.caretAt(1);
    convert(live.coordinator(), BlockKind::paragraph);
    EXPECT_EQ(live.store->archive().collection.blocks.find("S")->kind, BlockKind::todo);
    EXPECT_EQ(live.store->interface().notice, "Move this task into a thought before changing its type.");
  }
}

TEST(KindChanges, TurningSeveralBlocksKeepsToTextKinds) {
  LiveEditor live({paragraph("A", "a"), plannedTodo("T", true), Block::make("D", BlockKind::divider, QString()),
                   paragraph("C", "c")});
  ScriptedConfirmations confirmations;
  live.open();
  live.coordinator().setConfirmations(&confirmations);

  // One unsuitable block refuses the whole request: the divider D keeps A from changing too. The
  // next call fails on its target, since an image is not a text kind. Neither gets as far as
  // asking about anything.
  turnInto(live.coordinator(), BlockKind::heading2, {"A", "D"});
  turnInto(live.coordinator(), BlockKind::image, {"A", "C"});
  EXPECT_EQ(live.steps(), 0u);
  EXPECT_TRUE(confirmations.asked.empty());

  live.coordinator().setSelectedRange({0, 3});
  const TextRange selected = live.coordinator().selectedRange();
  // A is a plain paragraph and T a planned task, so there is one question for the whole request,
  // worded for several blocks. Confirming it changes both blocks in one undo step.
  turnInto(live.coordinator(), BlockKind::heading2, {"A", "T"});
  ASSERT_EQ(confirmations.asked.size(), 1u);
  EXPECT_EQ(confirmations.asked.front().message, "Change these task blocks?");
  EXPECT_EQ(confirmations.asked.front().buttons[0], "Change blocks");
  EXPECT_EQ(live.stored()[0].kind, BlockKind::heading2);
  EXPECT_EQ(live.stored()[1].kind, BlockKind::heading2);
  EXPECT_EQ(live.coordinator().selectedRange(), selected) << "the selection stays";
  ASSERT_EQ(live.steps(), 1u);
  EXPECT_EQ(live.newestStep().label, "Turn into heading 2");
  EXPECT_TRUE(live.newestStep().writingSelectionBefore);
  EXPECT_TRUE(live.newestStep().writingSelectionAfter);
}

TEST(KindChanges, ATaskRowsEditorAndAStaleEditorChangeNothing) {
  LiveEditor live({paragraph("A", "a"), paragraph("B", "b")});
  live.open();
  live.caretAt(0);
  live.coordinator().taskEditing = true;
  convert(live.coordinator(), BlockKind::heading1);
  turnInto(live.coordinator(), BlockKind::heading1, {"A", "B"});
  // Cleared so that the next refusal can come only from the editor being stale, as the commit
  // below is not followed by a settle.
  live.coordinator().taskEditing = false;
  commitBlockText(*live.store, "B", "elsewhere");
  convert(live.coordinator(), BlockKind::heading1);
  // The one step belongs to the commit of B's text; none of the three conversion attempts added
  // any.
  EXPECT_EQ(live.steps(), 1u);
  EXPECT_EQ(live.stored()[0].kind, BlockKind::paragraph);
}

// Ticking stamps the task with the library clock's time and is labelled "Complete task"; ticking
// again reopens it. A stale editor must refuse, or it would act on a state that it has not shown
// yet.
TEST(KindChanges, TogglingACheckBoxCompletesTheTaskUnlessTheEditorIsStale) {
  LiveEditor live({Block::make("T", BlockKind::todo, QStringLiteral("call")), paragraph("B", "b")});
  live.library.clock.advance(10);
  live.open();

  toggleCheck(live.coordinator(), "T");
  const Block* stored = live.store->archive().collection.blocks.find("T");
  ASSERT_TRUE(stored);
  EXPECT_TRUE(stored->checked);
  ASSERT_TRUE(stored->task);
  EXPECT_EQ(stored->task->completed, live.library.clock.now());
  EXPECT_EQ(live.coordinator().lastBlocks().front(), *stored);
  ASSERT_EQ(live.steps(), 1u);
  EXPECT_EQ(live.newestStep().label, "Complete task");

  // Stale: the library moved on and the editor has not shown it.
  commitBlockText(*live.store, "B", "elsewhere");
  // Were this accepted, it would untick the task. It stays checked, and the two steps are the
  // first tick and the commit of B's text.
  toggleCheck(live.coordinator(), "T");
  EXPECT_TRUE(live.store->archive().collection.blocks.find("T")->checked);
  EXPECT_EQ(live.steps(), 2u);

  // Once the editor has caught up with the store, the same call that was just refused goes
  // through.
  live.settle();
  toggleCheck(live.coordinator(), "T");
  EXPECT_FALSE(live.store->archive().collection.blocks.find("T")->checked);
  EXPECT_EQ(live.newestStep().label, "Reopen task");
  // Not a to-do: nothing.
  toggleCheck(live.coordinator(), "B");
  // The tick, the commit of B's text and the reopening make three; the call on paragraph B adds
  // nothing.
  EXPECT_EQ(live.steps(), 3u);
}

} // namespace
} // namespace velmora::testing
