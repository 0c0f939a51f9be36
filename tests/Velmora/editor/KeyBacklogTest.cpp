// Keys typed ahead of a slow window: once they held the thread for a turn,
// later keys wait and are typed a turn's worth at a time, so what was posted
// meanwhile (a save's next step, a paint) runs before the typist stops, and
// every key lands once, in the order it came; letters waiting in a row
// come as one key, which writes what they write one by one.
#include "Velmora/editor/input/KeyBacklog.h"

#include "LiveEditorTestSupport.h"

#include "Velmora/editor/input/EditorInput.h"

#include "tests/support/EventLoop.h"

#include <gtest/gtest.h>

#include <QKeyEvent>

#include <random>

namespace velmora::testing {
namespace {

struct Typist {
  QObject owner;
  qint64 now = 0;
  // What a key costs the window, on the test's clock.
  qint64 cost = 30;
  bool joins = false;
  QString typed;
  // The text of each key the window was handed from the backlog.
  std::vector<QString> handed;
  KeyBacklog backlog{owner,
                     [this](QKeyEvent& key) {
                       typed += key.key() == Qt::Key_Escape ? QStringLiteral("<esc>") : key.text();
                       handed.push_back(key.text());
                       now += cost;
                     },
                     [this] { return now; }, [this] { return joins; }};

  // As Qt hands over a key the window system queued: the backlog first.
  void arrive(const QKeyEvent& key) {
    if (backlog.hold(key)) return;
    typed += key.key() == Qt::Key_Escape ? QStringLiteral("<esc>") : key.text();
    now += cost;
  }
  void arrive(const QString& letters) {
    for (const QChar letter : letters) arrive(QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, letter));
  }
};

TEST(KeyBacklog, WaitingLettersInARowComeAsOneKeyWhenTheWritingTakesThem) {
  Typist typist;
  typist.joins = true;
  // "ab" fill the first turn; the rest wait. Letters, digits and the spaces
  // between them join; a dash, a quote or a space after one goes alone.
  typist.arrive(QStringLiteral("abcd Efg-h 1x-"));
  typist.arrive(QKeyEvent(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" ")));
  typist.arrive(QStringLiteral("yz"));
  ASSERT_TRUE(spinUntil([&] { return typist.backlog.waiting() == 0; }));
  EXPECT_EQ(typist.typed, QStringLiteral("abcd Efg-h 1x- yz"));
  EXPECT_EQ(typist.handed, (std::vector<QString>{"cd Efg", "-", "h 1x", "-", " ", "yz"}));

  // A writing that reads each key (a picker open): one by one.
  typist.joins = false;
  typist.handed.clear();
  typist.arrive(QStringLiteral("abcd"));
  ASSERT_TRUE(spinUntil([&] { return typist.backlog.waiting() == 0; }));
  EXPECT_EQ(typist.handed, (std::vector<QString>{"c", "d"}));
}

TEST(KeyBacklog, KeysTypedAheadLetWhatWasPostedRunAndLandInOrder) {
  Typist typist;
  std::optional<QString> typedWhenPostedRan;
  // Posted before the keys came (a save's next step, a paint).
  QMetaObject::invokeMethod(
      &typist.owner, [&] { typedWhenPostedRan = typist.typed; }, Qt::QueuedConnection);
  const QString letters = QStringLiteral("abcdefghijklmnopqrst");
  typist.arrive(letters);
  // Two keys fill a turn of 50 ms; the rest wait.
  EXPECT_EQ(typist.typed, QStringLiteral("ab"));
  EXPECT_EQ(typist.backlog.waiting(), std::size_t(letters.size() - 2));
  ASSERT_TRUE(spinUntil([&] { return typist.backlog.waiting() == 0; }));
  EXPECT_EQ(typist.typed, letters);
  ASSERT_TRUE(typedWhenPostedRan);
  EXPECT_LT(typedWhenPostedRan->size(), letters.size()) << "what was posted waited for every key";

  // Once the loop went round, keys are typed at once again.
  typist.arrive(QStringLiteral("u"));
  EXPECT_EQ(typist.typed, letters + u'u');
}

TEST(KeyBacklog, AKeyForTheWindowOrLeavingTheWritingTypesTheWaitingKeysFirst) {
  Typist typist;
  typist.arrive(QStringLiteral("abcdef"));
  ASSERT_GT(typist.backlog.waiting(), 0u);
  // Escape may be the window's: it goes on at once, after the letters.
  typist.arrive(QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
  EXPECT_EQ(typist.typed, QStringLiteral("abcdef<esc>"));
  EXPECT_EQ(typist.backlog.waiting(), 0u);

  typist.arrive(QStringLiteral("ghij"));
  typist.backlog.typeAll();
  EXPECT_EQ(typist.typed, QStringLiteral("abcdef<esc>ghij"));
  // Nothing is typed twice when the loop goes round afterwards.
  deliverQueued();
  EXPECT_EQ(typist.typed, QStringLiteral("abcdef<esc>ghij"));
}

// Random bursts of letters and Escapes at random costs, the loop going round
// or a click typing what waits between them: after every step what was typed
// is a beginning of what was sent, and once the loop has gone round, all of it.
TEST(KeyBacklog, RandomBurstsLandWholeAndInOrder) {
  for (const unsigned seed : {1u, 2u, 3u, 4u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    const auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    Typist typist;
    typist.joins = seed % 2 == 0;
    QString sent;
    for (int step = 0; step < 40; ++step) {
      typist.cost = pick(0, 80);
      const int burst = pick(1, 12);
      for (int i = 0; i < burst; ++i) {
        if (pick(0, 9) == 0) {
          typist.arrive(QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
          sent += QStringLiteral("<esc>");
        } else {
          const QString letter(QChar(u'a' + pick(0, 25)));
          typist.arrive(letter);
          sent += letter;
        }
      }
      ASSERT_TRUE(sent.startsWith(typist.typed)) << "typed " << qPrintable(typist.typed);
      switch (pick(0, 2)) {
      case 0: QCoreApplication::processEvents(); break;
      case 1: typist.backlog.typeAll(); break;
      default: break;
      }
      ASSERT_TRUE(sent.startsWith(typist.typed)) << "typed " << qPrintable(typist.typed);
    }
    ASSERT_TRUE(spinUntil([&] { return typist.backlog.waiting() == 0; }));
    EXPECT_EQ(typist.typed, sent);
  }
}

// The same random keys typed into two editors over the same writing (a
// paragraph, a table of two parts, a paragraph): one by one into the first,
// into the second through a backlog that holds every key after a burst's
// first and joins what it may. After every burst both hold the same
// writing, whatever was substituted, made a heading or a list, or deleted.
TEST(KeyBacklog, JoinedLettersWriteWhatTheyWriteOneByOne) {
  std::vector<std::vector<QString>> cells;
  for (int row = 0; row < 70; ++row)
    cells.push_back({QStringLiteral("r%1c0").arg(row), QStringLiteral("r%1c1").arg(row), QString()});
  const std::vector<Block> blocks{paragraph("A", QStringLiteral("Intro")),
                                  Block::make("T", BlockKind::table, QString(), {}, false, 0, cells),
                                  paragraph("B", QString())};
  LiveEditor oneByOne(blocks);
  oneByOne.open();
  LiveEditor joined(blocks);
  joined.open();
  BlockTextView* const view = joined.view();
  qint64 now = 0;
  int joinedKeys = 0;
  KeyBacklog backlog(
      *view,
      [&](QKeyEvent& key) {
        joinedKeys += key.text().size() > 1;
        keyClick(view, key.key(), key.text(), key.modifiers());
      },
      [&] { return now += 100; }, [&] { return view->input().takesJoinedLetters(); });

  struct Key {
    int key;
    QString text;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
  };
  const std::vector<Key> rare{{Qt::Key_Space, " "},      {Qt::Key_Minus, "-"},      {Qt::Key_QuoteDbl, "\""},
                              {Qt::Key_Apostrophe, "'"}, {Qt::Key_NumberSign, "#"}, {Qt::Key_Asterisk, "*"},
                              {Qt::Key_Underscore, "_"}, {Qt::Key_Period, "."},     {Qt::Key_Return, "\r"},
                              {Qt::Key_Backspace, "\b"}, {Qt::Key_Delete, "\x7f"},  {Qt::Key_Escape, "\x1b"}};
  const auto withoutIDs = [](std::vector<Block> writing) {
    for (Block& block : writing) block.id.clear();
    return writing;
  };
  // A character as the key that types it.
  const auto keyFor = [&](QChar c) -> Key {
    for (const Key& key : rare)
      if (key.text == c) return key;
    if (c.isDigit()) return {Qt::Key_0 + c.digitValue(), QString(c)};
    return {Qt::Key_A + (c.toLower().unicode() - u'a'), QString(c), c.isUpper() ? Qt::ShiftModifier : Qt::NoModifier};
  };
  // First what joining could get wrong (a dash or a quote before a word, a
  // shortcut before a space), at the writing's end; then random bursts.
  std::vector<std::vector<Key>> bursts;
  for (const QString& scripted :
       {QStringLiteral("\rone--two three"), QStringLiteral("\r\"Quoted\" word's end"), QStringLiteral("\r# Title 2"),
        QStringLiteral("\r1. first item"), QStringLiteral("\rend -- next"), QStringLiteral("\r--- x")}) {
    bursts.emplace_back();
    for (const QChar c : scripted) bursts.back().push_back(keyFor(c));
  }
  std::mt19937 random(7);
  const auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  for (int step = 0; step < 60; ++step) {
    bursts.emplace_back();
    for (int i = pick(1, 14); i > 0; --i) {
      if (pick(0, 3) == 0)
        bursts.back().push_back(rare[pick(0, int(rare.size()) - 1)]);
      else if (pick(0, 4) == 0)
        bursts.back().push_back(keyFor(QChar(u'0' + pick(0, 9))));
      else
        bursts.back().push_back(keyFor(QChar(char16_t((pick(0, 5) == 0 ? u'A' : u'a') + pick(0, 25)))));
    }
  }
  for (std::size_t step = 0; step < bursts.size(); ++step) {
    SCOPED_TRACE("step " + std::to_string(step));
    const qsizetype length = oneByOne.view()->editorText().length();
    const qsizetype at = step < 6 ? length : pick(0, int(length));
    oneByOne.caretAt(at);
    joined.caretAt(at);
    QString sent;
    for (const Key& key : bursts[step]) {
      sent += key.text;
      keyClick(oneByOne.view(), key.key, key.text, key.modifiers);
      const QKeyEvent press(QEvent::KeyPress, key.key, key.modifiers, key.text);
      if (!backlog.hold(press)) keyClick(view, key.key, key.text, key.modifiers);
    }
    ASSERT_TRUE(spinUntil([&] { return backlog.waiting() == 0; }));
    oneByOne.settle();
    joined.settle();
    ASSERT_EQ(joined.shownText(), oneByOne.shownText()) << "after " << qPrintable(sent.toHtmlEscaped());
    ASSERT_EQ(withoutIDs(joined.stored()), withoutIDs(oneByOne.stored())) << "after " << qPrintable(sent);
  }
  EXPECT_GT(joinedKeys, 20) << "the backlog hardly joined letters";
}

} // namespace
} // namespace velmora::testing
