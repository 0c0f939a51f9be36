// Keys typed ahead of a slow window: once they held the thread for a turn,
// later keys wait and are typed a turn's worth at a time, so what was posted
// meanwhile (a save's next step, a paint) runs before the typist stops, and
// every key lands once, in the order it came.
#include "Velmora/editor/input/KeyBacklog.h"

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
  QString typed;
  KeyBacklog backlog{owner,
                     [this](QKeyEvent& key) {
                       typed += key.key() == Qt::Key_Escape ? QStringLiteral("<esc>") : key.text();
                       now += cost;
                     },
                     [this] { return now; }};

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

} // namespace
} // namespace velmora::testing
