// Keys and commands around a large paste, through the real window
// (offscreen: the menu's shortcuts, the thought page's editor): random
// sequences of letters, Return, Backspace, Shift+Left, undo, redo, cut,
// Back and New Thought, sent from Ctrl+V on at random moments — while the
// paste is still being read (the reading held at a latch), while it lands
// in steps, after it — for plain lines, Markdown, HTML and tab-separated
// rows. The oracle is the same paste made in one step with the same keys
// after it: after every sequence the library, and the library after each
// undo and each redo that follow, are the oracle's.
#include "ShellTestSupport.h"

#include "Velmora/editor/BlockEditor.h"
#include "Velmora/editor/BlockTextView.h"
#include "Velmora/editor/clipboard/EditorClipboard.h"
#include "Velmora/editor/input/EditorInput.h"
#include "Velmora/shell/FocusedThought.h"
#include "Velmora/shell/MainMenu.h"
#include "Velmora/shell/RootView.h"
#include "Velmora/store/AppStore.h"
#include "tests/support/WorkerLatch.h"

#include "core/foundation/RawStrings.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QMimeData>
#include <QPointer>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <random>

namespace velmora {
namespace {

using testing::spinUntil;

struct Key {
  Qt::Key key;
  Qt::KeyboardModifiers modifiers = Qt::NoModifier;
  QString text;
};

// What a person might press around a paste.
std::vector<Key> randomKeys(std::mt19937& random, int count) {
  const Key choices[] = {
      {Qt::Key_A, Qt::NoModifier, QStringLiteral("a")},
      {Qt::Key_B, Qt::NoModifier, QStringLiteral("b")},
      {Qt::Key_Space, Qt::NoModifier, QStringLiteral(" ")},
      {Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r")},
      {Qt::Key_Backspace, Qt::NoModifier, {}},
      {Qt::Key_Left, Qt::ShiftModifier, {}},
      {Qt::Key_Z, Qt::ControlModifier, {}},
      {Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, {}},
      {Qt::Key_X, Qt::ControlModifier, {}},
      {Qt::Key_BracketLeft, Qt::ControlModifier, {}},
      {Qt::Key_N, Qt::ControlModifier, {}},
  };
  // Letters most of the time, as people type.
  const int weights[] = {6, 6, 3, 2, 2, 2, 2, 1, 1, 1, 1};
  std::discrete_distribution<int> pick(std::begin(weights), std::end(weights));
  std::vector<Key> keys;
  for (int i = 0; i < count; ++i) keys.push_back(choices[pick(random)]);
  return keys;
}

// The library as a person reads it: each thought's title and blocks (ids,
// which a paste makes afresh, aside), in a fixed order.
std::vector<QString> libraryAsRead(const AppStore& store) {
  const Collection& library = store.archive().collection;
  std::vector<QString> thoughts;
  for (const auto& [id, thought] : library.thoughts) {
    QString read = thought.title + (thought.trashed ? QStringLiteral(" (trashed)") : QString());
    for (const QString& blockID : thought.blocks) {
      const Block* block = library.blocks.find(blockID);
      if (!block) continue;
      read += u'\n' + QString::fromLatin1(rawString(block->kind)) + u':' + block->text;
      for (const std::vector<QString>& row : block->cells)
        read += u'|' + QStringList(row.begin(), row.end()).join(u'|');
    }
    thoughts.push_back(read);
  }
  std::ranges::sort(thoughts);
  return thoughts;
}

// Where two walks first read differently (the step, the thought and the
// text around the first differing character); empty when they agree.
std::string firstDifference(const std::vector<std::vector<QString>>& seen,
                            const std::vector<std::vector<QString>>& expected) {
  if (seen.size() != expected.size()) return "a different number of steps";
  for (std::size_t step = 0; step < seen.size(); ++step) {
    const QString described = step == 0                 ? QStringLiteral("after the keys")
                              : step <= seen.size() / 2 ? QStringLiteral("after undo %1").arg(step)
                                                        : QStringLiteral("after redo %1").arg(step - seen.size() / 2);
    if (seen[step].size() != expected[step].size())
      return QStringLiteral("%1: %2 thoughts, expected %3")
          .arg(described)
          .arg(seen[step].size())
          .arg(expected[step].size())
          .toStdString();
    for (std::size_t thought = 0; thought < seen[step].size(); ++thought) {
      const QString& a = seen[step][thought];
      const QString& b = expected[step][thought];
      if (a == b) continue;
      qsizetype at = 0;
      while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
      const qsizetype from = std::max<qsizetype>(0, at - 60);
      return QStringLiteral("%1, thought %2 at %3: «%4» expected «%5»")
          .arg(described)
          .arg(thought)
          .arg(at)
          .arg(a.mid(from, 120), b.mid(from, 120))
          .toStdString();
    }
  }
  return {};
}

struct Content {
  const char* name;
  QString type;
  QByteArray bytes;
};

Content lines() {
  QByteArray text;
  for (int i = 0; i < 7000; ++i) text += "pasted line " + QByteArray::number(i).rightJustified(4, '0') + "\n";
  return {"plain lines", QStringLiteral("text/plain"), text};
}

Content markdown() {
  QByteArray text;
  for (int i = 0; i < 8500; ++i) text += "- item " + QByteArray::number(i).rightJustified(4, '0') + "\n";
  return {"Markdown items", QStringLiteral("text/markdown"), text};
}

Content html() {
  QByteArray text;
  for (int i = 0; i < 7000; ++i) text += "<p>line " + QByteArray::number(i).rightJustified(4, '0') + "</p>";
  return {"HTML paragraphs", QStringLiteral("text/html"), text};
}

Content rows() {
  QByteArray text;
  for (int i = 0; i < 1500; ++i)
    text += "row " + QByteArray::number(i).rightJustified(4, '0') +
            " in the first column\tthe second column of it\tand the third one here\n";
  return {"tab-separated rows", QStringLiteral("text/plain"), text};
}

void offer(const Content& content) {
  auto* data = new QMimeData;
  data->setData(content.type, content.bytes);
  QGuiApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);
}

// The real program's window over a new library of its own, a thought
// "Paste here" written and shown after the first one (so Back has
// somewhere to go).
class Window {
public:
  Window() {
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home.filePath(QStringLiteral("config")));
    shell = std::make_unique<ShellApplication>(time.environment(), home.filePath(QStringLiteral("library")));
    shell->start();
  }
  ~Window() {
    // The clipboard outlives the window: a paste of a later run reads its own.
    QGuiApplication::clipboard()->clear();
  }

  BlockTextView* view() const {
    FocusedThought* page = shell->rootView()->focusedThought();
    return page && page->editor() ? page->editor()->textView() : nullptr;
  }

  bool open() {
    if (!spinUntil([&] { return shell->store() && view() && shell->menu(); }, 60000)) return false;
    shell->window()->activateWindow();
    if (!QTest::qWaitForWindowActive(shell->window())) return false;
    if (!spinUntil([&] { return shell->window()->menuBar()->isVisible(); })) return false;
    view()->setFocus();
    settle();
    const std::optional<ContentRef> first = shell->store()->archive().session.focused;
    press({Qt::Key_N, Qt::ControlModifier, {}});
    if (!spinUntil([&] { return shell->store()->archive().session.focused != first && view() && view()->hasFocus(); }))
      return false;
    for (const QChar c : QStringLiteral("Paste here"))
      press({c == u' ' ? Qt::Key_Space : Qt::Key(c.toUpper().unicode()), Qt::NoModifier, QString(c)});
    press({Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r")});
    settle();
    return true;
  }

  // As a person presses it: to the widget with the keyboard, through the
  // shortcuts.
  void press(const Key& key) {
    QWidget* target = QApplication::focusWidget();
    if (!target) target = shell->window();
    QTest::keyClick(target, key.key, key.modifiers);
    Q_UNUSED(key.text);
  }

  // Until nothing waits: no paste under way, nothing queued.
  void settle() {
    for (int round = 0; round < 3; ++round) {
      spinUntil([&] {
        QCoreApplication::processEvents();
        return !view() || !view()->clipboard().pasteUnderWay();
      });
      testing::deliverQueued();
    }
  }

  // The library after the walk, then after each of `count` undos, then
  // after each of as many redos.
  std::vector<std::vector<QString>> undoneAndRedone(int count) {
    std::vector<std::vector<QString>> seen{libraryAsRead(*shell->store())};
    for (const bool redo : {false, true}) {
      for (int i = 0; i < count; ++i) {
        press({Qt::Key_Z, redo ? Qt::ControlModifier | Qt::ShiftModifier : Qt::ControlModifier, {}});
        settle();
        seen.push_back(libraryAsRead(*shell->store()));
      }
    }
    return seen;
  }

  QTemporaryDir home;
  testing::ManualTime time;
  std::unique_ptr<ShellApplication> shell;
};

class PasteOrderWalk : public ::testing::TestWithParam<Content (*)()> {
protected:
  void SetUp() override {
    testing::widgetApplication();
    QCoreApplication::setOrganizationName(QStringLiteral("VelmoraPasteOrderWalk"));
  }
};

TEST_P(PasteOrderWalk, KeysAndCommandsActAfterThePasteAsAfterTheOneStepPaste) {
  const Content content = GetParam()();
  const int seeds = qEnvironmentVariableIntValue("WALK_SEEDS") > 0 ? qEnvironmentVariableIntValue("WALK_SEEDS") : 2;
  for (int seed = 1; seed <= seeds; ++seed) {
    std::mt19937 random(static_cast<unsigned>(seed * 7919 + content.bytes.size()));
    const std::vector<Key> keys = randomKeys(random, 14);
    // When the reading comes back (before which key), and how many turns
    // the window takes before each key.
    const int releaseAt = std::uniform_int_distribution<int>(0, 6)(random);
    std::vector<int> turns;
    for (std::size_t i = 0; i < keys.size(); ++i) turns.push_back(std::uniform_int_distribution<int>(0, 3)(random));
    QStringList sequence;
    for (const Key& key : keys) sequence << QKeySequence(key.key | key.modifiers).toString();
    SCOPED_TRACE(std::string(content.name) + ", seed " + std::to_string(seed) + ", reading back before key " +
                 std::to_string(releaseAt) + ": " + sequence.join(u' ').toStdString());

    std::vector<std::vector<QString>> expected;
    {
      Window oracle;
      ASSERT_TRUE(oracle.open());
      offer(content);
      BlockTextView* view = oracle.view();
      view->input().labelledBatch(ClipboardLabels::kPaste, [&] { view->clipboard().paste(); });
      oracle.settle();
      for (const Key& key : keys) {
        oracle.press(key);
        oracle.settle();
      }
      expected = oracle.undoneAndRedone(4);
    }

    Window stepped;
    ASSERT_TRUE(stepped.open());
    offer(content);
    auto latch = std::make_shared<testing::WorkerLatch>();
    QPointer<BlockTextView> view = stepped.view();
    view->clipboard().holdReadingsWith([latch] { latch->wait(); });
    stepped.press({Qt::Key_V, Qt::ControlModifier, {}});
    ASSERT_TRUE(view->clipboard().readingPaste()) << "read on the worker";
    for (std::size_t i = 0; i < keys.size(); ++i) {
      if (int(i) == releaseAt) latch->release();
      for (int turn = 0; turn < turns[i]; ++turn) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
      }
      stepped.press(keys[i]);
    }
    latch->release();
    stepped.settle();
    EXPECT_EQ(firstDifference(stepped.undoneAndRedone(4), expected), std::string());
  }
}

INSTANTIATE_TEST_SUITE_P(Contents, PasteOrderWalk, ::testing::Values(&lines, &markdown, &html, &rows),
                         [](const auto& given) {
                           QString name = QString::fromLatin1(given.param().name);
                           name.remove(u' ').remove(u'-');
                           return name.toStdString();
                         });

} // namespace
} // namespace velmora
