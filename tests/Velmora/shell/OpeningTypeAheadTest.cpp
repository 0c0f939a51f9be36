// Keys typed while the library opens, and after it until the page takes the
// keyboard, carried out then: the keys before a New Thought shortcut go to
// the writing shown, or, with no writing shown, to what holds the window's
// keyboard (the page's own keys); each shortcut makes a new thought, the
// keys after it go there, each part after the one before it has landed; a
// modifier alone is left to the window (Alt to its menus).
#include "ShellTestSupport.h"

#include "Velmora/shell/OpeningTypeAhead.h"

#include <QKeyEvent>
#include <QPointer>
#include <QTest>

#include <utility>

#include <gtest/gtest.h>

namespace velmora {
namespace {

// Deferred deletions outside a running event loop come only when sent.
bool deleted(const QPointer<OpeningTypeAhead>& typeAhead) {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  return typeAhead.isNull();
}

QString textOf(const OpeningTypeAhead::Keys& keys) {
  QString text;
  for (const std::unique_ptr<QEvent>& event : keys)
    if (event->type() == QEvent::KeyPress) text += static_cast<const QKeyEvent&>(*event).text();
  return text;
}

TEST(OpeningTypeAhead, CarriesOutEachPartInOrderOnceTheOneBeforeItLanded) {
  testing::widgetApplication();
  QWidget window;
  auto* page = new QWidget(&window);
  page->setFocusPolicy(Qt::StrongFocus);
  window.show();
  QPointer<OpeningTypeAhead> typeAhead = new OpeningTypeAhead(&window);
  QTest::keyClicks(typeAhead, QStringLiteral("ab"));
  QTest::keyClick(typeAhead, Qt::Key_N, Qt::ControlModifier);
  QTest::keyClicks(typeAhead, QStringLiteral("cd"));

  QStringList happened;
  std::vector<std::unique_ptr<QObject>> handoffs;
  OpeningTypeAhead::Steps steps;
  steps.isNewThought = [](const QKeyEvent& key) {
    return key.keyCombination() == QKeyCombination(Qt::ControlModifier, Qt::Key_N);
  };
  steps.newThought = [&] {
    happened << QStringLiteral("new thought");
    return true;
  };
  steps.handOff = [&](OpeningTypeAhead::Keys& keys) {
    happened << textOf(std::exchange(keys, {}));
    handoffs.push_back(std::make_unique<QObject>());
    return handoffs.back().get();
  };
  typeAhead->carryOutOnceTheKeyboardMoves(std::move(steps));
  // The library is open, but the page has not taken the keyboard yet.
  QTest::keyClick(typeAhead, Qt::Key_N, Qt::ControlModifier);
  QTest::keyClick(typeAhead, Qt::Key_N, Qt::ControlModifier);
  QTest::keyClicks(typeAhead, QStringLiteral("e"));
  QTest::keyClick(typeAhead, Qt::Key_Alt);
  EXPECT_EQ(typeAhead->kept(), 8u) << "every key but Alt alone is kept";
  EXPECT_TRUE(happened.isEmpty());
  page->setFocus();
  ASSERT_TRUE(testing::spinUntil([&] { return !happened.isEmpty(); })) << "the page took the keyboard";
  EXPECT_EQ(happened, QStringList{QStringLiteral("ab")}) << "the next part waits for these keys to land";

  handoffs.front().reset();
  EXPECT_EQ(happened, (QStringList{QStringLiteral("ab"), QStringLiteral("new thought"), QStringLiteral("cd")}));
  handoffs[1].reset();
  EXPECT_EQ(happened, (QStringList{QStringLiteral("ab"), QStringLiteral("new thought"), QStringLiteral("cd"),
                                   QStringLiteral("new thought"), QStringLiteral("new thought"), QStringLiteral("e")}));
  handoffs[2].reset();
  EXPECT_TRUE(deleted(typeAhead)) << "gone once done";
}

TEST(OpeningTypeAhead, NoNewThoughtMadeDropsTheKeysMeantForIt) {
  testing::widgetApplication();
  QWidget window;
  window.show();
  QPointer<OpeningTypeAhead> typeAhead = new OpeningTypeAhead(&window);
  QTest::keyClick(typeAhead, Qt::Key_N, Qt::ControlModifier);
  QTest::keyClicks(typeAhead, QStringLiteral("lost"));
  int handOffs = 0;
  OpeningTypeAhead::Steps steps;
  steps.isNewThought = [](const QKeyEvent& key) { return key.key() == Qt::Key_N && key.modifiers(); };
  // A read-only library makes none.
  steps.newThought = [] { return false; };
  steps.handOff = [&](OpeningTypeAhead::Keys&) -> QObject* {
    ++handOffs;
    return nullptr;
  };
  typeAhead->carryOutOnceTheKeyboardMoves(std::move(steps));
  // The page painted without taking the keyboard: carried out all the same.
  typeAhead->carryOut();
  EXPECT_EQ(handOffs, 0) << "never into the writing shown before";
  EXPECT_TRUE(deleted(typeAhead));
}

// A page that notes the keys it is given.
class KeyedPage final : public QWidget {
public:
  explicit KeyedPage(QWidget* parent) : QWidget(parent) { setFocusPolicy(Qt::StrongFocus); }
  QStringList keys;

protected:
  void keyPressEvent(QKeyEvent* event) override {
    keys << QKeySequence(event->keyCombination()).toString();
    event->accept();
  }
};

// The window shows a page, not writing: the keys typed before the New
// Thought shortcut go to the page that took the keyboard, each as typed
// there; the new thought's writing takes the keys after it.
TEST(OpeningTypeAhead, WithNoWritingShownThePagesKeysGoToThePage) {
  testing::widgetApplication();
  QWidget window;
  auto* page = new KeyedPage(&window);
  window.show();
  QPointer<OpeningTypeAhead> typeAhead = new OpeningTypeAhead(&window);
  QTest::keyClick(typeAhead, Qt::Key_Down);
  QTest::keyClick(typeAhead, Qt::Key_Down, Qt::ShiftModifier);
  QTest::keyClicks(typeAhead, QStringLiteral("x"));
  QTest::keyClick(typeAhead, Qt::Key_N, Qt::ControlModifier);
  QTest::keyClicks(typeAhead, QStringLiteral("cd"));

  bool writingShown = false;
  QStringList written;
  std::vector<std::unique_ptr<QObject>> handoffs;
  OpeningTypeAhead::Steps steps;
  steps.isNewThought = [](const QKeyEvent& key) {
    return key.keyCombination() == QKeyCombination(Qt::ControlModifier, Qt::Key_N);
  };
  steps.newThought = [&] { return writingShown = true; };
  steps.handOff = [&](OpeningTypeAhead::Keys& keys) -> QObject* {
    if (!writingShown) return nullptr;
    written << textOf(std::exchange(keys, {}));
    handoffs.push_back(std::make_unique<QObject>());
    return handoffs.back().get();
  };
  typeAhead->carryOutOnceTheKeyboardMoves(std::move(steps));
  EXPECT_TRUE(page->keys.isEmpty()) << "the page has not taken the keyboard";
  page->setFocus();
  ASSERT_TRUE(testing::spinUntil([&] { return !written.isEmpty(); })) << page->keys.join(u' ').toStdString();
  EXPECT_EQ(page->keys, (QStringList{QStringLiteral("Down"), QStringLiteral("Shift+Down"), QStringLiteral("X")}));
  EXPECT_EQ(written, QStringList{QStringLiteral("cd")});
  handoffs.front().reset();
  EXPECT_TRUE(deleted(typeAhead)) << "gone once done";
}

} // namespace
} // namespace velmora
