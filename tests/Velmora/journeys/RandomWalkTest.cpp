// The random walk: the journeys' actions chosen by a seeded generator on a
// generated library, for a bounded time, each printed with its seed and
// number. After every action the program still runs and no sanitizer spoke;
// a dialog, question or menu the walk opened is closed with Escape once the
// next action has had it; now and then the program must answer a key; at
// the end Ctrl+Q ends it with status 0 and the saved library reads back
// whole.
//
// CI walks a fixed set of seeds for about a minute each. Replay or lengthen
// one with the environment:
//   VELMORA_WALK_SEED=<seed>       walk this seed (RandomWalk.FromTheEnvironment)
//   VELMORA_WALK_SECONDS=<s>       how long (default 60)
//   VELMORA_WALK_STEPS=<n>         stop after this many actions (default none)
//   VELMORA_WALK_BLOCKS=<n>        the generated library's size (default 20000)
#include "JourneyFixture.h"

#include <QElapsedTimer>
#include <QSet>

#include <map>
#include <random>

namespace velmora::testing {
namespace {

int walkSetting(const char* name, int fallback) {
  bool ok = false;
  const int value = qEnvironmentVariableIntValue(name, &ok);
  return ok ? value : fallback;
}

const QStringList kWalkWords = {
    QStringLiteral("harbour"), QStringLiteral("tide"),    QStringLiteral("lantern"), QStringLiteral("return 11"),
    QStringLiteral("café"),    QStringLiteral("north"),   QStringLiteral("ledger"),  QStringLiteral("Straße"),
    QStringLiteral("plan"),    QStringLiteral("morning"), QStringLiteral("x"),       QStringLiteral("int main()"),
};
const QStringList kWalkShortcuts = {QStringLiteral("# "),  QStringLiteral("## "), QStringLiteral("- "),
                                    QStringLiteral("1. "), QStringLiteral("[] "), QStringLiteral("> "),
                                    QStringLiteral("```"), QStringLiteral("--- ")};
const QStringList kWalkKinds = {QStringLiteral("callout"),  QStringLiteral("toggle"),   QStringLiteral("table"),
                                QStringLiteral("code"),     QStringLiteral("equation"), QStringLiteral("bookmark"),
                                QStringLiteral("contents"), QStringLiteral("quote"),    QStringLiteral("h3")};
const QStringList kWalkMovingKeys = {
    QStringLiteral("Up"),         QStringLiteral("Down"),      QStringLiteral("Left"),
    QStringLiteral("Right"),      QStringLiteral("Page_Down"), QStringLiteral("Page_Up"),
    QStringLiteral("ctrl+Home"),  QStringLiteral("ctrl+End"),  QStringLiteral("shift+Down"),
    QStringLiteral("shift+Left"), QStringLiteral("Tab"),       QStringLiteral("shift+Tab"),
};
// Keys a person presses that change writing or pages; never quit, close,
// hide, minimise or full screen.
const QStringList kWalkCommandKeys = {
    QStringLiteral("ctrl+z"),           QStringLiteral("ctrl+shift+z"),
    QStringLiteral("ctrl+bracketleft"), QStringLiteral("ctrl+bracketright"),
    QStringLiteral("ctrl+n"),           QStringLiteral("ctrl+shift+l"),
    QStringLiteral("ctrl+shift+o"),     QStringLiteral("ctrl+shift+e"),
    QStringLiteral("ctrl+comma"),       QStringLiteral("ctrl+a"),
    QStringLiteral("ctrl+c"),           QStringLiteral("ctrl+v"),
    QStringLiteral("ctrl+x"),           QStringLiteral("ctrl+d"),
    QStringLiteral("ctrl+b"),           QStringLiteral("ctrl+i"),
    QStringLiteral("ctrl+e"),           QStringLiteral("ctrl+shift+a"),
    QStringLiteral("ctrl+alt+b"),       QStringLiteral("ctrl+s"),
    QStringLiteral("ctrl+Return"),      QStringLiteral("Escape"),
    QStringLiteral("Return"),           QStringLiteral("BackSpace"),
    QStringLiteral("Delete"),
};

class RandomWalk : public Journey {
protected:
  void walk(std::uint64_t seed) {
    const int seconds = walkSetting("VELMORA_WALK_SECONDS", 60);
    const int steps = walkSetting("VELMORA_WALK_STEPS", 0);
    const int blocks = walkSetting("VELMORA_WALK_BLOCKS", 20000);
    std::printf("[ walk     ] seed %llu, %d seconds, %d blocks%s\n", static_cast<unsigned long long>(seed), seconds,
                blocks, steps ? qPrintable(QStringLiteral(", at most %1 steps").arg(steps)) : "");
    std::fflush(stdout);
    seed_ = seed;
    random_.seed(seed);
    openLibrary(blocks);
    if (HasFatalFailure()) return;

    QElapsedTimer walked;
    walked.start();
    for (int n = 1; walked.elapsed() < seconds * 1000LL && (!steps || n <= steps); ++n) {
      actions_ = n;
      const QString action = act();
      ASSERT_TRUE(step(QStringLiteral("seed %1 action %2: %3").arg(seed).arg(n).arg(action))) << replay();
      settle(pick(60, 400));
      ASSERT_TRUE(closeWindowsLeftOpen(false)) << replay() << describe();
      if (n % 10 == 0 && !keyboardOnTheProgram()) focusProgramWindow();
      if (n % 40 == 0) {
        ASSERT_TRUE(answers()) << "the program stopped answering; " << replay() << describe();
      }
    }
    // A modal question left open would take the quit key.
    ASSERT_TRUE(closeWindowsLeftOpen(true)) << replay() << describe();
    quitWithKeys();
    const std::optional<Archive> saved = savedLibrary();
    ASSERT_TRUE(saved) << "the library can't be read after the walk; " << replay();
    if (saved->session.focused) {
      EXPECT_TRUE(isAvailable(saved->collection, *saved->session.focused)) << replay();
    }
  }

  // The program on a generated library of `blocks` (none: a new library).
  void openLibrary(int blocks) {
    if (blocks > 0) useGeneratedLibrary(blocks);
    ASSERT_TRUE(step(QStringLiteral("the program opens the library")));
    launchProgram();
    ASSERT_TRUE(waitUntilShows(QStringLiteral(".+"))) << replay() << describe();
    origin_ = windowOrigin().value_or(QPoint());
    const std::optional<QByteArray> main =
        display.run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                QStringLiteral("--name"), QStringLiteral("^Velmora$")});
    ASSERT_TRUE(main) << "no main window; " << describe();
    mainWindow_ = QString::fromLatin1(main->split('\n').first().trimmed());
  }

  std::string replay() const {
    return QStringLiteral("replay with VELMORA_WALK_SEED=%1 VELMORA_WALK_STEPS=%2 VELMORA_WALK_BLOCKS=%3")
        .arg(seed_)
        .arg(actions_)
        .arg(walkSetting("VELMORA_WALK_BLOCKS", 20000))
        .toStdString();
  }

private:
  int pick(int from, int to) { return std::uniform_int_distribution<int>(from, to)(random_); }
  const QString& any(const QStringList& list) { return list[pick(0, int(list.size()) - 1)]; }

  QString words() {
    QStringList chosen;
    for (int i = pick(1, 5); i > 0; --i) chosen << any(kWalkWords);
    return chosen.join(u' ');
  }

  // One action, chosen and done; what it was.
  QString act() {
    const int roll = pick(0, 99);
    if (roll < 18) {
      const QString text = words();
      type(text);
      return QStringLiteral("type \"%1\"").arg(text);
    }
    if (roll < 26) {
      const QString shortcut = any(kWalkShortcuts);
      const QString text = words();
      keys({QStringLiteral("Return")});
      type(shortcut + text);
      return QStringLiteral("Return, \"%1%2\"").arg(shortcut, text);
    }
    if (roll < 32) {
      const QString kind = any(kWalkKinds);
      keys({QStringLiteral("Return")});
      // The picker takes Return at any speed (the slash picker's journey).
      type(QStringLiteral("/"));
      type(kind);
      keys({QStringLiteral("Return")});
      return QStringLiteral("Return, \"/%1\", Return").arg(kind);
    }
    if (roll < 48) {
      QStringList pressed;
      for (int i = pick(1, 4); i > 0; --i) pressed << any(kWalkMovingKeys);
      keys(pressed);
      return QStringLiteral("keys %1").arg(pressed.join(u' '));
    }
    if (roll < 66) {
      const QString pressed = any(kWalkCommandKeys);
      key(pressed);
      return QStringLiteral("key %1").arg(pressed);
    }
    if (roll < 74) {
      const QString text = words();
      key(QStringLiteral("ctrl+k"));
      settle(pick(100, 600));
      type(text);
      settle(pick(200, 1200));
      const QString ending = pick(0, 3) == 0 ? QStringLiteral("Escape") : QStringLiteral("Return");
      key(ending);
      return QStringLiteral("Ctrl+K, \"%1\", %2").arg(text, ending);
    }
    if (roll < 84) {
      // A sidebar row the program said it shows.
      static const QRegularExpression row(
          QStringLiteral("sidebar row (.+?) \"[^\"]*\" at (\\d+),(\\d+) in the window"));
      QStringList names;
      std::vector<QPoint> places;
      for (auto it = row.globalMatch(said()); it.hasNext();) {
        const QRegularExpressionMatch found = it.next();
        names << found.captured(1);
        places.push_back(QPoint(found.captured(2).toInt(), found.captured(3).toInt()));
      }
      if (places.empty()) return QStringLiteral("no sidebar row said yet");
      const int chosen = pick(std::max(0, int(places.size()) - 24), int(places.size()) - 1);
      const int button = pick(0, 9) == 0 ? 3 : 1;
      click(origin_ + places[chosen], button);
      return QStringLiteral("%1 on the sidebar row %2")
          .arg(button == 3 ? QStringLiteral("right click") : QStringLiteral("click"), names[chosen]);
    }
    if (roll < 94) {
      // A click or the wheel in the page, below the menu bar and right of
      // the sidebar.
      const QPoint at = origin_ + QPoint(pick(300, 1100), pick(60, 780));
      const int button = pick(0, 5) < 4 ? 1 : pick(4, 5);
      click(at, button);
      return QStringLiteral("%1 at %2,%3 in the window")
          .arg(button == 1 ? QStringLiteral("click") : QStringLiteral("wheel %1").arg(button))
          .arg(at.x() - origin_.x())
          .arg(at.y() - origin_.y());
    }
    // Something from another program on the clipboard, pasted.
    const bool markdown = pick(0, 1) == 0;
    const QByteArray offered =
        markdown ? QByteArrayLiteral("# Pasted\n\n- one\n- [ ] two\n\n```cpp\nint x = 11;\n```\n")
                 : QByteArrayLiteral("<h2>Pasted</h2><p>a <b>bold</b> word</p><ul><li>item</li></ul>");
    offerClipboard(markdown ? QStringLiteral("text/markdown") : QStringLiteral("text/html"), offered);
    key(QStringLiteral("ctrl+v"));
    return QStringLiteral("paste %1 from the clipboard")
        .arg(markdown ? QStringLiteral("Markdown") : QStringLiteral("HTML"));
  }

protected:
  // Whether the program still takes keys: with any question closed,
  // Ctrl+Shift+L shows the Library page (Ctrl+[ leaves it when it shows
  // already). Ctrl+K would not do: over selected text it adds a link.
  bool answers() {
    if (!closeWindowsLeftOpen(true)) return false;
    // With no window manager a closed dialog leaves the keyboard nowhere; a
    // person would click the window.
    if (!focusProgramWindow()) return false;
    keys({QStringLiteral("Escape"), QStringLiteral("Escape")});
    // Escape closes the search palette: the window says so.
    if (!waitUntil([&] { return !windowShows().endsWith(QStringLiteral(" under the search palette")); })) return false;
    if (windowShows() == u"Library") {
      return key(QStringLiteral("ctrl+bracketleft")) && waitUntilShows(QStringLiteral("(?!Library$).+"));
    }
    listenFromNow();
    if (!key(QStringLiteral("ctrl+shift+l"))) return false;
    // Leaving a gathered workspace that isn't saved asks first; a person
    // answers with the default.
    if (const std::optional<QRegularExpressionMatch> question = waitForKeepWorkspaceQuestion(slowed(3000)))
      if (!answerWithTheDefault(*question)) return false;
    return waitUntilShows(QStringLiteral("Library"));
  }

  // Whether one of the program's windows has the keyboard (a dialog of its
  // own counts).
  bool keyboardOnTheProgram() {
    const std::optional<QByteArray> focused =
        display.run(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus"), QStringLiteral("getwindowname")});
    return focused && !focused->trimmed().isEmpty();
  }

  // The program's windows that show besides its main window, as "<id>
  // \"<name>\"": a dialog, a question, a menu. Tooltips and drag images go
  // by themselves.
  QStringList otherWindows() {
    const std::optional<QByteArray> found =
        display.run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                QStringLiteral("--pid"), QString::number(program->processId())});
    QStringList others;
    // xdotool fails when it finds none.
    if (!found) return others;
    for (const QByteArray& id : found->split('\n')) {
      const QString window = QString::fromLatin1(id.trimmed());
      if (window.isEmpty() || window == mainWindow_) continue;
      const std::optional<QByteArray> properties =
          display.run(QStringLiteral("xprop"), {QStringLiteral("-id"), window, QStringLiteral("_NET_WM_WINDOW_TYPE"),
                                                QStringLiteral("_NET_WM_NAME")});
      if (!properties) continue; // gone meanwhile
      const QString described = QString::fromUtf8(*properties);
      if (described.contains(QStringLiteral("_TOOLTIP")) || described.contains(QStringLiteral("_DND"))) continue;
      const QRegularExpressionMatch name =
          QRegularExpression(QStringLiteral("_NET_WM_NAME\\(UTF8_STRING\\) = (\".*\")")).match(described);
      others << window + u' ' + (name.hasMatch() ? name.captured(1) : QStringLiteral("\"\""));
    }
    return others;
  }

  // A dialog, a question or a menu the walk opened keeps the keyboard (a
  // modal one for good: nothing else the walk does reaches the window behind
  // it). The action after the one that opened it may use it; still there
  // after that (or at once when `all`), it is closed as a person would:
  // Escape with the keyboard on it, each closing a step of its own. A window
  // Escape does not close fails the walk.
  bool closeWindowsLeftOpen(bool all) {
    QStringList open = otherWindows();
    std::map<QString, int> escapes;
    for (;;) {
      bool closing = false;
      QStringList escaped;
      for (const QString& window : open) {
        const QString id = window.section(u' ', 0, 0);
        if (!all && !seenOpen_.contains(id)) continue;
        if (++escapes[id] > 3) {
          ADD_FAILURE() << "Escape does not close the program's window " << window.toStdString() << " left open";
          return false;
        }
        if (!step(QStringLiteral("seed %1 after action %2: Escape on the window %3 left open")
                      .arg(seed_)
                      .arg(actions_)
                      .arg(window)))
          return false;
        xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), id});
        key(QStringLiteral("Escape"));
        closing = true;
        escaped << id;
      }
      if (!closing) break;
      // Until the windows Escape closes are gone; one it doesn't close gets
      // Escape again (at most three times).
      waitUntil(
          [&] {
            open = otherWindows();
            return std::ranges::none_of(
                open, [&](const QString& window) { return escaped.contains(window.section(u' ', 0, 0)); });
          },
          slowed(3000));
      open = otherWindows();
      // A closed dialog leaves the keyboard nowhere (no window manager gives
      // it back); a person would click the window.
      if (open.isEmpty()) focusProgramWindow();
    }
    seenOpen_.clear();
    for (const QString& window : open) seenOpen_ << window.section(u' ', 0, 0);
    return true;
  }

private:
  std::uint64_t seed_ = 0;
  int actions_ = 0;
  QString mainWindow_;
  QSet<QString> seenOpen_;
  std::mt19937_64 random_;
  QPoint origin_;
};

// A modal dialog the walk opened ("Rename…" from a sidebar row's menu here)
// is left to the next action, then closed with Escape; the program answers
// keys again after it.
TEST_F(RandomWalk, ClosesADialogItLeftOpen) {
  openLibrary(0);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(step(QStringLiteral("\"Rename…\" on a thought's sidebar row")));
  const std::optional<QPoint> row =
      waitForPlace(QStringLiteral("sidebar row thought-\\S+ \"[^\"]*\" at (\\d+),(\\d+)"));
  ASSERT_TRUE(row) << where() << describe();
  ASSERT_TRUE(click(*row, 3));
  ASSERT_TRUE(chooseInMenu(QStringLiteral("Rename…"))) << where() << describe();
  ASSERT_TRUE(focusWindowNamed(QStringLiteral("Rename thought"))) << where() << describe();

  ASSERT_TRUE(closeWindowsLeftOpen(false));
  EXPECT_EQ(otherWindows().size(), 1) << "the action after the dialog's may use it";
  ASSERT_TRUE(closeWindowsLeftOpen(false));
  EXPECT_TRUE(otherWindows().isEmpty());
  EXPECT_TRUE(answers()) << where() << describe();
  quitWithKeys();
}

// Where seed 61 once stalled on the 100k library: Shift+Tab in the search
// palette over the Tasks screen gave the keyboard to the screen behind it,
// where Escape no longer closed the palette and no key reached it.
TEST_F(RandomWalk, ShiftTabInTheSearchPaletteKeepsItsKeys) {
  openLibrary(0);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(step(QStringLiteral("the sidebar's Tasks")));
  ASSERT_TRUE(clickSidebarRow(QStringLiteral("sidebar-tasks"))) << where() << describe();
  ASSERT_TRUE(waitUntilShows(QStringLiteral("Tasks"))) << where() << describe();
  ASSERT_TRUE(step(QStringLiteral("Ctrl+K, \"plan\", Shift+Tab, Tab, Shift+Tab, Escape")));
  ASSERT_TRUE(key(QStringLiteral("ctrl+k")));
  ASSERT_TRUE(waitUntilShows(QStringLiteral("Tasks under the search palette"))) << where() << describe();
  ASSERT_TRUE(type(QStringLiteral("plan")));
  ASSERT_TRUE(keys({QStringLiteral("shift+Tab"), QStringLiteral("Tab"), QStringLiteral("shift+Tab")}));
  ASSERT_TRUE(key(QStringLiteral("Escape")));
  ASSERT_TRUE(waitUntilShows(QStringLiteral("Tasks"), slowed(10000))) << where() << describe();
  quitWithKeys();
}

// Seed 61's other stall: keys typed while the Tasks screen was still
// opening ran together ("morningnorth") and then went nowhere, the screen's
// queued focus restore having taken the keyboard from the palette's field.
TEST_F(RandomWalk, KeysTypedAsTheTasksScreenOpensStayInThePalette) {
  openLibrary(0);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(step(QStringLiteral("the sidebar's Tasks and at once Ctrl+K, \"morning north\", \" c3\", Escape")));
  listenFromNow();
  ASSERT_TRUE(clickSidebarRow(QStringLiteral("sidebar-tasks"))) << where() << describe();
  ASSERT_TRUE(key(QStringLiteral("ctrl+k")));
  ASSERT_TRUE(type(QStringLiteral("morning north")));
  ASSERT_TRUE(waitUntilShows(QStringLiteral("Tasks under the search palette"))) << where() << describe();
  ASSERT_TRUE(waitForLog(QStringLiteral("search palette lists \\d+ rows for \"morning north\"")))
      << where() << describe();
  ASSERT_TRUE(type(QStringLiteral(" c3")));
  ASSERT_TRUE(waitForLog(QStringLiteral("search palette lists \\d+ rows for \"morning north c3\"")))
      << where() << describe();
  ASSERT_TRUE(key(QStringLiteral("Escape")));
  ASSERT_TRUE(waitUntilShows(QStringLiteral("Tasks"), slowed(10000))) << where() << describe();
  quitWithKeys();
}

class SeededWalk : public RandomWalk, public ::testing::WithParamInterface<std::uint64_t> {};

TEST_P(SeededWalk, ActionsChosenBySeed) {
  walk(GetParam());
}

// The seeds CI walks; a failure names its seed, and VELMORA_WALK_SEED walks it again.
INSTANTIATE_TEST_SUITE_P(Fixed, SeededWalk, ::testing::Values(11u, 23u, 37u));

TEST_F(RandomWalk, FromTheEnvironment) {
  const QByteArray seed = qgetenv("VELMORA_WALK_SEED");
  if (seed.isEmpty()) GTEST_SKIP() << "VELMORA_WALK_SEED names the seed to walk";
  walk(seed.toULongLong());
}

} // namespace
} // namespace velmora::testing
