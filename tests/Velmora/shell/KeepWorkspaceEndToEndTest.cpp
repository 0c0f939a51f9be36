// Leaving a gathered workspace by quitting, in the real program on its own X
// display: Ctrl+Q asks "Keep this workspace?"; Escape cancels and the
// program stays (asked again on the next Ctrl+Q); a typed name and Return
// save the workspace under it before the program ends; "Don’t save" ends it
// without the workspace.
#include "EndToEndFixture.h"

namespace velmora::testing {
namespace {

class KeepWorkspaceEndToEnd : public EndToEnd {
protected:
  static constexpr const char* kQuestion = "keep-workspace question";

  // Drags the card under `at` 120 points to the right: the user gathers
  // the workspace (it becomes curated).
  void dragCard(QPoint at) {
    QStringList drag{QStringLiteral("mousemove"), QStringLiteral("--sync"),    QString::number(at.x()),
                     QString::number(at.y()),     QStringLiteral("mousedown"), QStringLiteral("1")};
    for (int step = 1; step <= 6; ++step)
      drag << QStringLiteral("mousemove") << QStringLiteral("--sync") << QString::number(at.x() + 20 * step)
           << QString::number(at.y());
    drag << QStringLiteral("mouseup") << QStringLiteral("1");
    ASSERT_TRUE(xdotool(drag));
  }

  bool click(QPoint at) {
    return xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(at.x()),
                    QString::number(at.y()), QStringLiteral("click"), QStringLiteral("1")});
  }

  // Once the question's window has gone, the main window takes the keyboard.
  bool focusMainWindowAlone() {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < kPatience) {
      const std::optional<QByteArray> found =
          display.run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                  QStringLiteral("--name"), QStringLiteral("^Velmora$")});
      const QList<QByteArray> windows = found ? found->trimmed().split('\n') : QList<QByteArray>();
      if (windows.size() == 1)
        return xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::fromLatin1(windows.front())});
      QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return false;
  }

  // Ctrl+Q, then the question's `times`-th showing; where its buttons are.
  struct Buttons {
    QPoint name, save, discard, cancel;
  };
  std::optional<Buttons> quitAndAwaitQuestion(qsizetype times) {
    if (!key(QStringLiteral("ctrl+q")) || !waitForSaying(QString::fromLatin1(kQuestion), kPatience, times))
      return std::nullopt;
    const QRegularExpression line(
        QStringLiteral("keep-workspace question: name at (-?\\d+),(-?\\d+), save at (-?\\d+),(-?\\d+), don't save at "
                       "(-?\\d+),(-?\\d+), cancel at (-?\\d+),(-?\\d+)"));
    QRegularExpressionMatch last;
    for (QRegularExpressionMatchIterator all = line.globalMatch(said()); all.hasNext();) last = all.next();
    if (!last.hasMatch()) return std::nullopt;
    const auto point = [&](int at) { return QPoint(last.captured(at).toInt(), last.captured(at + 1).toInt()); };
    return Buttons{point(1), point(3), point(5), point(7)};
  }
};

TEST_F(KeepWorkspaceEndToEnd, QuittingAsksCancelStaysSaveKeepsDontSaveDrops) {
  writeCanvasLibrary(QStringLiteral("W"), false);
  launch(QStringLiteral("velmora.dialogs.info=true"));
  const std::optional<QPoint> card = waitForSight(widestCard);
  ASSERT_TRUE(card) << "no card on the canvas; " << describe();
  dragCard(*card);

  // Escape cancels: the program stays, still with the workspace to ask
  // about. (Without a window manager the question takes the keyboard once
  // clicked, and the window gets it back once the question has gone.)
  std::optional<Buttons> buttons = quitAndAwaitQuestion(1);
  ASSERT_TRUE(buttons) << describe();
  ASSERT_TRUE(click(buttons->name));
  ASSERT_TRUE(key(QStringLiteral("Escape")));
  ASSERT_TRUE(focusMainWindowAlone()) << describe();
  buttons = quitAndAwaitQuestion(2);
  ASSERT_TRUE(buttons) << "no second question: " << describe();
  EXPECT_EQ(program->state(), QProcess::Running);

  // A name typed over the title, then Return: "Save workspace".
  ASSERT_TRUE(click(buttons->name));
  ASSERT_TRUE(key(QStringLiteral("ctrl+a")));
  ASSERT_TRUE(type(QStringLiteral("Harbour walk")));
  ASSERT_TRUE(key(QStringLiteral("Return")));
  ASSERT_TRUE(program->waitForFinished(60000)) << "the program did not quit; " << describe();
  EXPECT_EQ(program->exitCode(), 0);
  std::optional<Workspace> kept = storedWorkspace(QStringLiteral("W"));
  ASSERT_TRUE(kept);
  EXPECT_TRUE(kept->saved);
  EXPECT_TRUE(kept->curated);
  EXPECT_EQ(kept->title, QStringLiteral("Harbour walk"));

  // Another exploring workspace, gathered, then "Don’t save".
  writeCanvasLibrary(QStringLiteral("X"), false);
  launch(QStringLiteral("velmora.dialogs.info=true"));
  const std::optional<QPoint> again = waitForSight(widestCard);
  ASSERT_TRUE(again) << describe();
  dragCard(*again);
  buttons = quitAndAwaitQuestion(1);
  ASSERT_TRUE(buttons) << describe();
  keepScreenshot("VELMORA_KEEP_WORKSPACE_SCREENSHOT");
  ASSERT_TRUE(click(buttons->discard));
  ASSERT_TRUE(program->waitForFinished(60000)) << "the program did not quit; " << describe();
  EXPECT_EQ(program->exitCode(), 0);
  EXPECT_FALSE(storedWorkspace(QStringLiteral("X")));
  kept = storedWorkspace(QStringLiteral("W"));
  ASSERT_TRUE(kept);
  EXPECT_TRUE(kept->saved);
}

} // namespace
} // namespace velmora::testing
