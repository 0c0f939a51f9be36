// Pastes against what the editor lays out at once, in the real text view
// (offscreen) on a store over a temporary library: the paragraph a paste
// lands in keeps the paragraph limit, a large paste is read off the GUI
// thread and lands as one undo step, thousands of short blocks land in
// steps as one paste, and HTML too deep to read pastes its words.
#include "ClipboardTestSupport.h"

#include "Velmora/editor/TableCommands.h"
#include "Velmora/editor/clipboard/EditorClipboard.h"

#include "core/interchange/ClipboardDocument.h"
#include "core/model/ReadableText.h"
#include "tests/support/WorkerLatch.h"

#include <gtest/gtest.h>

#include <QScrollBar>
#include <QTextDocument>
#include <QTextFrame>

#include <thread>

namespace velmora::testing {
namespace {

using contentSize::kLongestParagraph;

QString joined(const std::vector<Block>& blocks) {
  QString text;
  for (const Block& block : blocks) text += block.text;
  return text;
}

void expectWithinTheLimit(const std::vector<Block>& blocks) {
  for (const Block& block : blocks)
    EXPECT_LE(block.text.size(), kLongestParagraph) << "block " << block.id.toStdString();
}

// What a person types while a paste lands: "abc", Return, "def".
void typeAbcReturnDef(LiveEditor& live) {
  keyClicks(live.view(), QStringLiteral("abc"));
  keyClick(live.view(), Qt::Key_Return);
  keyClicks(live.view(), QStringLiteral("def"));
}

// The limit holds for the paragraph that results, whatever carried the
// text in: plain text, a Markdown paragraph or an HTML paragraph merged into
// the caret's paragraph, lines of code in a code block.
TEST(LargePaste, TheParagraphAPasteLandsInKeepsTheLimit) {
  struct Case {
    const char* name;
    Block target;
    qsizetype caret;
    std::vector<std::pair<QString, QByteArray>> flavours;
    QString pasted;
  };
  const QString letters(11550, u'y');
  const QString code = QStringLiteral("let value = 1\n").repeated(1800);
  const std::vector<Case> cases = {
      {"letters after 6,574 letters",
       paragraph("A", QString(6574, u'x')),
       6574,
       {{"text/plain", letters.toUtf8()}},
       letters},
      {"a Markdown paragraph into the middle",
       paragraph("A", QString(6000, u'x')),
       3000,
       {{"text/markdown", QByteArray(9000, 'y')}},
       QString(9000, u'y')},
      {"an HTML paragraph at the end",
       paragraph("A", QString(6000, u'x')),
       6000,
       {{"text/html", "<p>" + QByteArray(9000, 'y') + "</p>"}},
       QString(9000, u'y')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LiveEditor live({c.target});
    live.open();
    live.caretAt(c.caret);
    offer(c.flavours);
    pasteCommand(live);
    const std::vector<Block> stored = live.stored();
    expectWithinTheLimit(stored);
    EXPECT_EQ(joined(stored), c.target.text.left(c.caret) + c.pasted + c.target.text.mid(c.caret));
    EXPECT_EQ(stored.front().id, QStringLiteral("A"));
    EXPECT_EQ(live.store->interface().notice, ClipboardNotices::kLongParagraphsSplit);
    EXPECT_EQ(live.steps(), 1u);
  }

  LiveEditor inCode({Block::make("C", BlockKind::code, QStringLiteral("start"))});
  inCode.open();
  inCode.caretAt(5);
  offer({{"text/plain", code.toUtf8()}});
  pasteCommand(inCode);
  inCode.settle();
  const std::vector<Block> stored = inCode.stored();
  ASSERT_GE(stored.size(), 3u);
  expectWithinTheLimit(stored);
  for (const Block& block : stored) EXPECT_EQ(block.kind, BlockKind::code);
  EXPECT_EQ(joined(stored).remove(u'\n'), QString(QStringLiteral("start") + code).remove(u'\n'));
}

// A table cell and a task's wording never split: whatever carried the text
// in, they keep the paragraph limit and the rest is left out, told.
TEST(LargePaste, ACellOrATasksWordingKeepsTheLimit) {
  const QByteArray letters(300'000, 'y');
  const struct {
    const char* name;
    std::vector<std::pair<QString, QByteArray>> flavours;
    bool plain; // pasted as plain text
  } pastes[] = {
      {"text", {{"text/plain", letters}}, false},
      {"text as plain text", {{"text/plain", letters}}, true},
      {"an HTML paragraph", {{"text/html", "<p>" + letters + "</p>"}}, false},
      {"tab-separated rows with a long cell", {{"text/plain", "a\t" + letters + "\nb\tc"}}, false},
  };
  const auto longest = [](const std::vector<Block>& blocks) {
    qsizetype most = 0;
    for (const Block& block : blocks) {
      most = std::max(most, block.text.size());
      for (const auto& row : block.cells)
        for (const QString& cell : row) most = std::max(most, cell.size());
    }
    return most;
  };
  const auto pasteInto = [](LiveEditor& live, const std::vector<std::pair<QString, QByteArray>>& flavours, bool plain) {
    offer(flavours);
    if (plain)
      live.view()->clipboard().pasteAsPlainText();
    else
      pasteCommand(live);
    live.settle();
  };
  for (const auto& paste : pastes) {
    SCOPED_TRACE(paste.name);
    {
      LiveEditor live({Block::make("T", BlockKind::table, "", {}, false, 0, {{"h1", "h2"}, {"a", "b"}})});
      live.open();
      TableCommands::selectTableCell(live.coordinator(), "T", 1, 1);
      pasteInto(live, paste.flavours, paste.plain);
      const std::vector<Block> stored = live.stored();
      ASSERT_EQ(stored.front().kind, BlockKind::table);
      EXPECT_EQ(longest(stored), kLongestParagraph) << "in a cell";
      EXPECT_EQ(stored.front().cells.front().front(), QStringLiteral("h1"));
      EXPECT_EQ(live.store->interface().notice, ClipboardNotices::kCellOrTaskFull);
    }
    {
      LiveEditor live({Block::make("K", BlockKind::todo, "call")});
      BlockEditorOptions options;
      options.taskEditing = true;
      live.open(ContentRef::block("K"), EditorNeighbours::none(), options);
      live.caretAt(4);
      pasteInto(live, paste.flavours, paste.plain);
      const std::vector<Block> stored = live.stored();
      ASSERT_EQ(stored.size(), 1u);
      EXPECT_EQ(stored.front().text.size(), kLongestParagraph) << "in a task";
      EXPECT_TRUE(stored.front().text.startsWith(u"call"));
      EXPECT_EQ(live.store->interface().notice, ClipboardNotices::kCellOrTaskFull);
    }
  }
}

// Thirty pastes of 9,999 letters at the end of one paragraph: every
// paragraph keeps the limit, so none grows past what the window lays out.
TEST(LargePaste, RepeatedPastesNeverBuildAParagraphPastTheLimit) {
  LiveEditor live({paragraph("A", QString())});
  live.open();
  offer({{"text/plain", QByteArray(9999, 'z')}});
  for (int paste = 0; paste < 30; ++paste) {
    live.caretAt(live.view()->editorText().length());
    pasteCommand(live);
  }
  const std::vector<Block> stored = live.stored();
  expectWithinTheLimit(stored);
  EXPECT_EQ(joined(stored), QString(30 * 9999, u'z'));
}

// 1.9 MB of Markdown: the paste command returns before reading it, the
// view read-only meanwhile, and the paste lands, read on a worker, as one
// undo step where the caret stood when it was made, though a click moved
// the caret meanwhile; the keys typed meanwhile wait for it and land after
// it, in order.
TEST(LargePaste, ALargePasteIsReadOffTheGuiThreadAndLandsAsOneStep) {
  QString markdown;
  const QString words = QStringLiteral("the tide turns at dawn ").repeated(160);
  for (int section = 0; markdown.size() < 1'900'000; ++section)
    markdown += QStringLiteral("## Section %1\n\n%2\n\n").arg(section).arg(words);
  LiveEditor live({paragraph("A", QStringLiteral("before"))});
  live.open();
  live.caretAt(6);
  keyClicks(live.view(), QStringLiteral("?"));
  const std::vector<Block> typed{paragraph("A", QStringLiteral("before?"))};
  waitUntil([&] { return live.stored() == typed; });
  offer({{"text/markdown", markdown.toUtf8()}});
  live.view()->perform(EditorCommand::paste);
  EXPECT_TRUE(live.view()->clipboard().readingPaste());
  EXPECT_TRUE(live.view()->isReadOnly());
  EXPECT_EQ(live.stored(), typed) << "nothing pasted yet";

  live.caretAt(0);
  keyClicks(live.view(), QStringLiteral("!"));
  keyClick(live.view(), Qt::Key_Return);
  keyClicks(live.view(), QStringLiteral("."));
  EXPECT_EQ(live.stored(), typed) << "the keys wait for the paste";
  ASSERT_TRUE(pasteLanded(live));
  const auto landed = [&] {
    const std::vector<Block> stored = live.stored();
    return stored.size() > 100 && stored.back().text == u".";
  };
  ASSERT_TRUE(waitUntil(landed));
  const std::vector<Block> stored = live.stored();
  EXPECT_EQ(stored.front().text, QStringLiteral("before?")) << "pasted where the caret stood at Ctrl+V";
  EXPECT_EQ(stored[1].kind, BlockKind::heading2);
  EXPECT_EQ(stored[1].text, QStringLiteral("Section 0"));
  EXPECT_TRUE(stored[stored.size() - 2].text.endsWith(QStringLiteral("dawn!")));
  ASSERT_GE(live.steps(), 3u) << "the typing, the paste, the keys after it";
  EXPECT_EQ(live.history()->undo[1].label, ClipboardLabels::kPaste);
  for (std::size_t undone = live.steps(); undone > 1; --undone) live.store->transactions().undo();
  waitUntil([&] { return live.stored() == typed; });
  EXPECT_EQ(live.stored(), typed);
}

// A paste adding more text than lays out in one turn of the event loop (a
// 1.9 MB line without a space, read on a worker, typed in a part at a time)
// shows in steps with the window's events between them: the view is
// read-only and nothing is stored until the last step, which stores the
// whole paste as one undo step with the caret after it. "abc", Return and
// "def" typed meanwhile wait, and land after it in order.
TEST(LargePaste, ATextTooLongToLayOutAtOnceShowsInStepsAndIsStoredOnce) {
  const QString line(1'900'000, u'n');
  LiveEditor live({paragraph("A", QStringLiteral("start"))});
  live.open();
  live.caretAt(5);
  keyClicks(live.view(), QStringLiteral("!"));
  const std::vector<Block> before{paragraph("A", QStringLiteral("start!"))};
  waitUntil([&] { return live.stored() == before; });
  ASSERT_EQ(live.stored(), before);
  offer({{"text/plain", line.toUtf8()}});
  live.view()->perform(EditorCommand::paste);
  ASSERT_TRUE(waitUntil([&] { return !live.view()->clipboard().readingPaste(); }));
  int turns = 0;
  while (live.view()->clipboard().landingPaste()) {
    EXPECT_TRUE(live.view()->isReadOnly());
    EXPECT_EQ(live.stored(), before);
    if (turns == 1) typeAbcReturnDef(live);
    // A turn waits for something to happen (a step, or the worker's answer):
    // on a busy machine the worker may take thousands of idle turns.
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    ASSERT_LT(++turns, 10'000);
  }
  EXPECT_GT(turns, 2) << "shown in steps";
  EXPECT_FALSE(live.view()->isReadOnly());
  const auto typedAfter = [&] {
    const std::vector<Block> stored = live.stored();
    return stored.size() >= 2 && stored.back().text == u"def" && stored[stored.size() - 2].text.endsWith(u"abc");
  };
  ASSERT_TRUE(waitUntil(typedAfter)) << textsOf(live.stored()).back().toStdString();
  const std::vector<Block> stored = live.stored();
  // Typing goes on past the limit in the paragraph the keys land in.
  expectWithinTheLimit({stored.begin(), stored.end() - 2});
  EXPECT_EQ(joined(stored), QStringLiteral("start!") + line + QStringLiteral("abcdef"));
  EXPECT_EQ(live.coordinator().selectedRange(), (TextRange{live.view()->editorText().length(), 0}));
  // The paste is one step, after the first typing and before the keys.
  ASSERT_GE(live.steps(), 3u);
  EXPECT_EQ(live.history()->undo[1].label, ClipboardLabels::kPaste);
  for (std::size_t undone = live.steps(); undone > 1; --undone) live.store->transactions().undo();
  waitUntil([&] { return live.stored() == before; });
  EXPECT_EQ(live.stored(), before);
}

// Blocks as they read, their ids aside (a paste gives its blocks fresh ids).
std::vector<Block> withoutIDs(std::vector<Block> blocks) {
  for (Block& block : blocks) block.id.clear();
  return blocks;
}

// Thousands of short blocks, and a table of 1,500 rows, land in steps, the
// window's events between them, and are stored as the same paste made in
// one step would be: the same blocks, the caret after them, one undo step
// taking all of it back. Keys typed meanwhile ("abc", Return, "def") wait
// with the view read-only, and land after the paste as they would after
// the one-step paste; an editor committed (before the window closes or goes
// to other writing) or closed meanwhile stores the whole paste at once, the
// rest of it still showing in steps, or, when keys wait, lands it whole at
// once and stores the keys after it.
TEST(LargePaste, ThousandsOfShortBlocksLandInStepsAsTheOneStepPasteWould) {
  QByteArray html;
  for (int i = 0; i < 1000; ++i) html += "<p>line " + QByteArray::number(i) + "</p>";
  QByteArray markdown;
  for (int i = 0; i < 1200; ++i) markdown += "- item " + QByteArray::number(i) + "\n";
  // Every kind a block can be, so that the blocks read back in parts
  // between the first and the last are the ones the whole text gives.
  QByteArray mixed;
  for (int i = 0; i < 120; ++i) {
    const QByteArray n = QByteArray::number(i);
    mixed += "## heading " + n + "\n\n- [ ] task " + n + "\n- [x] done **bold** " + n + "\n\n> quote " + n +
             "\n\n```\ncode " + n + "\nline two\n```\n\n| a | b |\n| - | - |\n| " + n + " | *x* |\n\n---\n\n1. one " +
             n + "\n2. two\n\n";
  }
  QByteArray rows;
  for (int row = 0; row < 1500; ++row) rows += "cell " + QByteArray::number(row) + "\tmore\tlast\n";
  enum class Meanwhile { typing, committed, committedWhileStored, closed, typingThenCommitted };
  const std::vector<Block> original{paragraph("A", QStringLiteral("head tail")), paragraph("B", QStringLiteral("end"))};
  const std::vector<Block> empty{paragraph("A", QString())};
  const struct {
    const char* name;
    QString type;
    QByteArray content;
    const std::vector<Block>& into;
    qsizetype caret;
    Meanwhile meanwhile;
  } cases[] = {
      {"HTML paragraphs after a paragraph's text, typing meanwhile", "text/html", html, original, 9, Meanwhile::typing},
      {"Markdown items into the middle of a paragraph, typing meanwhile", "text/markdown", markdown, original, 4,
       Meanwhile::typing},
      {"HTML paragraphs, the editor committed meanwhile", "text/html", html, original, 9, Meanwhile::committed},
      {"Markdown items, the editor closed meanwhile", "text/markdown", markdown, original, 4, Meanwhile::closed},
      {"HTML paragraphs, the editor committed while the library's step is made", "text/html", html, original, 9,
       Meanwhile::committedWhileStored},
      {"Markdown of every kind after a paragraph's text, typing meanwhile", "text/markdown", mixed, original, 9,
       Meanwhile::typing},
      {"Markdown of every kind at a paragraph's start, the editor committed meanwhile", "text/markdown", mixed,
       original, 0, Meanwhile::committed},
      {"1,500 tab-separated rows into an empty paragraph, typing meanwhile", "text/plain", rows, empty, 0,
       Meanwhile::typing},
      {"Markdown items, typing and then the editor committed meanwhile", "text/markdown", markdown, original, 4,
       Meanwhile::typingThenCommitted},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const bool typing = c.meanwhile == Meanwhile::typing || c.meanwhile == Meanwhile::typingThenCommitted;
    // The same paste in one step (inside another edit, it never steps), and
    // the same keys typed after it.
    LiveEditor once(c.into);
    once.open();
    once.caretAt(c.caret);
    offer({{c.type, c.content}});
    once.view()->input().labelledBatch(ClipboardLabels::kPaste, [&] { once.view()->clipboard().paste(); });
    once.settle();
    if (typing) {
      typeAbcReturnDef(once);
      once.settle();
    }
    const std::vector<Block> pasted = once.stored();
    const contentSize::Weight weight = contentSize::weigh(pasted);
    ASSERT_GT(weight.blocks + weight.cells, 1000);
    const TextRange caret = once.coordinator().selectedRange();

    LiveEditor live(c.into);
    live.open();
    live.caretAt(c.caret);
    live.view()->perform(EditorCommand::paste);
    ASSERT_TRUE(waitUntil([&] { return !live.view()->clipboard().readingPaste(); }));
    ASSERT_TRUE(live.view()->clipboard().landingPaste()) << "shown in steps";
    int turns = 0;
    bool storedWhileMade = false;
    bool committed = false;
    while (live.view()->clipboard().landingPaste()) {
      EXPECT_TRUE(live.view()->isReadOnly());
      if (committed)
        EXPECT_EQ(withoutIDs(live.stored()), withoutIDs(pasted)) << "stored whole, still showing in steps";
      else
        EXPECT_EQ(live.stored(), c.into) << "nothing stored before the last step";
      if (typing && turns == 1) typeAbcReturnDef(live);
      if (c.meanwhile == Meanwhile::committedWhileStored) {
        if (live.view()->clipboard().storingPaste()) {
          storedWhileMade = true;
          live.store->commitOpenEditors();
          EXPECT_FALSE(live.view()->clipboard().landingPaste()) << "stored at once";
          break;
        }
      } else if (turns == 2 && c.meanwhile != Meanwhile::typing) {
        if (c.meanwhile != Meanwhile::closed) {
          // Stored whole at once without laying out the rest, unless keys
          // wait: then it lands whole at once and they are typed after it.
          live.store->commitOpenEditors();
          committed = true;
          EXPECT_EQ(withoutIDs(live.stored()), withoutIDs(pasted));
          EXPECT_EQ(live.view()->clipboard().landingPaste(), !typing);
        } else {
          live.editor.reset();
          break;
        }
      }
      const std::size_t shownBefore = live.coordinator().lastBlocks().size();
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
      if (live.editor && live.view()->clipboard().landingPaste()) {
        EXPECT_LE(live.coordinator().lastBlocks().size(),
                  shownBefore + std::size_t(EditorClipboard::kBlocksLaidOutInOneStep.blocks))
            << "no turn shows more than one step's blocks";
      }
      ASSERT_LT(++turns, 10'000);
    }
    EXPECT_GE(turns, 2) << "steps shown before the paste was stored";
    EXPECT_EQ(storedWhileMade, c.meanwhile == Meanwhile::committedWhileStored);
    const auto stored = [&] { return content(live.store->archive().collection, live.thought); };
    // The keys wait for the next turn after the paste is stored.
    if (typing) waitUntil([&] { return withoutIDs(stored()) == withoutIDs(pasted); });
    EXPECT_EQ(withoutIDs(stored()), withoutIDs(pasted));
    const auto positionOfA = [](const std::vector<Block>& blocks) {
      return std::ranges::find(blocks, QStringLiteral("A"), &Block::id) - blocks.begin();
    };
    EXPECT_EQ(positionOfA(stored()), positionOfA(pasted)) << "the paragraph pasted into keeps its id";
    EXPECT_EQ(live.steps(), once.steps());
    ASSERT_GE(live.steps(), 1u);
    EXPECT_EQ(live.history()->undo.front().label, ClipboardLabels::kPaste) << "the paste first, the keys after it";
    if (live.editor) {
      EXPECT_FALSE(live.view()->isReadOnly());
      EXPECT_EQ(live.coordinator().selectedRange(), caret);
    }
    for (std::size_t undone = live.steps(); undone > 0; --undone) live.store->transactions().undo();
    const auto undone = [&] { return stored() == c.into; };
    waitUntil(undone);
    EXPECT_TRUE(undone()) << "the keys' steps and one more take the whole paste back";
  }
}

// A pasted table taller than the view brings the vertical scroll bar: the
// bar takes its room before the table is written, so the viewport never
// narrows under the table (Qt would lay the whole table out again), and is
// left to come and go as before once the table is shown.
TEST(LargePaste, ATableTallerThanTheViewLandsWithoutTheViewNarrowingUnderIt) {
  QByteArray rows;
  for (int row = 0; row < 300; ++row) rows += "cell " + QByteArray::number(row) + "\tmore\tlast\n";
  LiveEditor live({paragraph("A", {})});
  live.open();
  live.caretAt(0);
  ASSERT_FALSE(live.view()->verticalScrollBar()->isVisibleTo(live.view()));
  struct ResizesUnderATable : QObject {
    QTextDocument* document = nullptr;
    int count = 0;
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::Resize && !document->rootFrame()->childFrames().isEmpty()) ++count;
      return false;
    }
  } resizes;
  resizes.document = live.view()->document();
  live.view()->viewport()->installEventFilter(&resizes);
  offer({{"text/plain", rows}});
  pasteCommand(live);
  live.settle();
  live.view()->viewport()->removeEventFilter(&resizes);

  const std::vector<Block> stored = live.stored();
  ASSERT_FALSE(stored.empty());
  EXPECT_EQ(stored.front().kind, BlockKind::table);
  EXPECT_EQ(stored.front().cells.size(), 300u) << "every row pasted";
  EXPECT_EQ(resizes.count, 0) << "the viewport kept its width under the table";
  EXPECT_TRUE(live.view()->verticalScrollBar()->isVisibleTo(live.view()));
  EXPECT_EQ(live.view()->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);

  live.store->transactions().undo();
  const auto undone = [&] { return live.stored() == std::vector<Block>{paragraph("A", {})}; };
  waitUntil(undone);
  live.settle();
  EXPECT_TRUE(undone());
  EXPECT_FALSE(live.view()->verticalScrollBar()->isVisibleTo(live.view())) << "the bar goes with the table";
}

// A paste made while another is still being read waits for it, and pastes
// what the clipboard holds then.
TEST(LargePaste, APasteMadeWhileAnotherIsReadWaitsForIt) {
  LiveEditor live({paragraph("A", QString())});
  live.open();
  offer({{"text/plain", QByteArray(300'000, 'l')}});
  live.view()->perform(EditorCommand::paste);
  ASSERT_TRUE(live.view()->clipboard().readingPaste());
  keyClick(live.view(), Qt::Key_V, {}, Qt::ControlModifier);
  offer({{"text/plain", "small"}});
  ASSERT_TRUE(pasteLanded(live));
  const QString both = QString(300'000, u'l') + QStringLiteral("small");
  waitUntil([&] { return joined(live.stored()) == both; });
  EXPECT_EQ(joined(live.stored()), both);
  EXPECT_EQ(live.steps(), 2u);
}

// The editor committed (it is about to show other writing, or the program
// to end) while a paste is still read: the reading is waited for and lands
// whole, the keys typed meanwhile after it; a reading that doesn't come
// back within the longest wait is left out, and a notice says so.
TEST(LargePaste, LeavingWhileAPasteIsReadLandsItOrSaysItWasLeftOut) {
  const QString text(300'000, u'p');
  for (const bool comesBack : {true, false}) {
    SCOPED_TRACE(comesBack ? "the reading comes back" : "the reading never comes back");
    LiveEditor live({paragraph("A", QStringLiteral("start"))});
    live.open();
    live.caretAt(5);
    auto latch = std::make_shared<WorkerLatch>();
    live.view()->clipboard().holdReadingsWith([latch] { latch->wait(); });
    if (!comesBack) live.view()->clipboard().setLongestWaitForReading(std::chrono::milliseconds(1));
    offer({{"text/plain", text.toUtf8()}});
    live.view()->perform(EditorCommand::paste);
    ASSERT_TRUE(live.view()->clipboard().readingPaste());
    keyClicks(live.view(), QStringLiteral("!"));
    if (comesBack) {
      std::thread opener([latch] { latch->release(); });
      live.store->commitOpenEditors();
      opener.join();
      EXPECT_EQ(joined(live.stored()), QStringLiteral("start") + text + QStringLiteral("!"));
      EXPECT_EQ(live.steps(), 2u) << "the paste, the key";
    } else {
      live.store->commitOpenEditors();
      latch->release();
      EXPECT_EQ(live.store->interface().notice, ClipboardNotices::kPasteLeftOut);
      EXPECT_FALSE(live.view()->clipboard().pasteUnderWay());
      EXPECT_FALSE(live.view()->isReadOnly());
      // The reading that comes back late is dropped.
      live.settle();
      EXPECT_EQ(joined(live.stored()), QStringLiteral("start!"));
    }
  }
}

// HTML too deep to read as a tree says so and pastes its words, never its
// tags: 100,000 levels of lists and divisions, and 50,000 tables never
// closed.
TEST(LargePaste, HtmlTooDeepToReadPastesItsWords) {
  // 100,002 elements deep in 0.97 MB.
  const QByteArray nested = QByteArray("<div><ul><li>").repeated(33'334) + "the words inside" +
                            QByteArray("</li></ul></div>").repeated(33'334);
  LiveEditor live({paragraph("A", QString())});
  live.open();
  offer({{"text/html", "<html><body><p>Shore log</p>" + nested + "</body></html>"}});
  pasteCommand(live);
  EXPECT_EQ(textsOf(live.stored()), (std::vector<QString>{"Shore log", "the words inside"}));
  ClipboardDocument deep;
  deep.adaptations.insert(Adaptations::deeplyNestedHTML.toString());
  EXPECT_EQ(live.store->interface().notice, deep.notice());

  LiveEditor tables({paragraph("A", QStringLiteral("kept"))});
  tables.open();
  offer({{"text/html", QByteArray("<table>").repeated(50'000) + "<td>cell words"}});
  pasteCommand(tables);
  tables.settle();
  QString words;
  for (const Block& block : tables.stored()) words += plainText(block) + u'\n';
  EXPECT_FALSE(words.contains(u'<')) << words.left(80).toStdString();
  EXPECT_TRUE(words.contains(QStringLiteral("cell words")));
}

} // namespace
} // namespace velmora::testing
