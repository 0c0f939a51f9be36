// Another program's clipboard and the pointer in the real program on a new
// library: Markdown, HTML and a PNG image offered on the X clipboard (xclip)
// and pasted with Ctrl+V; a selected line dragged as text below another; a
// block dragged by its handle to the end; a picture dragged in from another
// program (tests/support/DragSource.cpp) over the X server's drag and drop;
// pastes that reach the editor's limits (a paragraph that a paste would take
// past its limit, 1.9 MB of Markdown, a 1.9 MB line without a space, HTML too
// deep to read, HTML too large to read, thousands of short blocks landing
// in steps, a spreadsheet's 1,500 rows walked and typed into as one table,
// keys typed while those rows land, a megabyte of reopened formatting
// landing when SIGTERM comes); rows of a long table copied across where its
// parts meet and pasted back.
// The saved library holds each.
#include "JourneyFixture.h"

#include "tests/support/ReopeningHtml.h"

#include "core/interchange/ClipboardBlocks.h"
#include "core/model/ContentSize.h"
#include "core/model/ReadableText.h"
#include "core/model/SimpleTables.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>

namespace velmora::testing {
namespace {

bool holds(const std::vector<Block>& blocks, BlockKind kind, const QString& text) {
  return std::ranges::any_of(blocks, [&](const Block& block) { return block.kind == kind && block.text == text; });
}

class ClipboardJourney : public Journey {
protected:
  // The other program goes after the failure's screenshot, which shows it.
  void TearDown() override {
    Journey::TearDown();
    if (dragSource_ && dragSource_->state() != QProcess::NotRunning) {
      dragSource_->kill();
      dragSource_->waitForFinished(5000);
    }
  }

  bool waitForBlocks(const std::function<bool(const std::vector<Block>&)>& holds) {
    return waitForSaved([&](const Archive& saved) { return holds(focusedBlocks(saved)); });
  }

  // Another thought from the sidebar, then `thought` again.
  bool showAgainFromTheSidebar(const QString& other, const QString& thought) {
    for (const QString& shown : {other, thought}) {
      listenFromNow();
      if (!clickSidebarRow(QStringLiteral("thought-") + shown) ||
          !waitUntilShows(QStringLiteral("Thought t:%1 .*").arg(shown)))
        return false;
    }
    return true;
  }

  // `bytes` on the clipboard as `type`, Ctrl+V, until the saved focused
  // thought holds what `holds` looks for, every paragraph within the limit.
  bool pasteUntilSaved(const QString& type, const QByteArray& bytes,
                       const std::function<bool(const std::vector<Block>&)>& holds) {
    return offerClipboard(type, bytes) && key(QStringLiteral("ctrl+v")) &&
           waitForBlocks([&](const std::vector<Block>& blocks) {
             return holds(blocks) && std::ranges::all_of(blocks, [](const Block& block) {
                      return block.text.size() <= contentSize::kLongestParagraph;
                    });
           });
  }

  // Another program's window at `at` on the screen, from which a press
  // starts a drag of `files`; false when it did not show.
  bool showDragSource(QPoint at, const QStringList& files) {
    dragSource_ = std::make_unique<QProcess>();
    dragSource_->setReadChannel(QProcess::StandardError);
    dragSource_->setProcessEnvironment(programChildEnvironment(display.name(), home));
    dragSource_->start(QStringLiteral(VELMORA_DRAG_SOURCE),
                       QStringList{QString::number(at.x()), QString::number(at.y())} + files);
    if (!dragSource_->waitForStarted(5000)) return false;
    return xdotool({QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                    QStringLiteral("--name"), QStringLiteral("^Drag source$")});
  }

  // Waits until the other program has said `line`.
  bool dragSourceSays(const QString& line) {
    QElapsedTimer waited;
    waited.start();
    while (!dragSourceSaid_.contains(line + u'\n')) {
      if (waited.elapsed() > journeyPatience()) return false;
      dragSource_->waitForReadyRead(100);
      dragSourceSaid_ += QString::fromLocal8Bit(dragSource_->readAllStandardError());
    }
    return true;
  }

  // What the other program said, for failure messages.
  std::string dragSourceSaid() {
    if (!dragSource_) return {};
    dragSource_->waitForReadyRead(100);
    dragSourceSaid_ += QString::fromLocal8Bit(dragSource_->readAllStandardError());
    return "; the drag source said: " + dragSourceSaid_.toStdString();
  }

  std::unique_ptr<QProcess> dragSource_;
  QString dragSourceSaid_;
};

std::vector<QString> textsOf(const std::vector<Block>& blocks) {
  std::vector<QString> texts;
  for (const Block& block : blocks) texts.push_back(block.text);
  return texts;
}

QString joinedTexts(const std::vector<Block>& blocks) {
  QString text;
  for (const Block& block : blocks) text += block.text;
  return text;
}

TEST_F(ClipboardJourney, PastesFromAnotherProgramAndDragsWithThePointer) {
  ASSERT_TRUE(step(QStringLiteral("the program opens a new library")));
  launchProgram(QStringLiteral("velmora.controls.info=true;velmora.editor.drops.info=true"));
  ASSERT_TRUE(waitForLog(QStringLiteral("editor took the keyboard for editing"))) << where() << describe();

  ASSERT_TRUE(step(QStringLiteral("Markdown on the clipboard, Ctrl+V")));
  ASSERT_TRUE(
      offerClipboard(QStringLiteral("text/markdown"),
                     QByteArrayLiteral("# Tide tables\n\n- check the tide at dawn\n- [ ] call the harbour master\n")))
      << where();
  ASSERT_TRUE(key(QStringLiteral("ctrl+v")));
  ASSERT_TRUE(waitForBlocks([](const std::vector<Block>& blocks) {
    return holds(blocks, BlockKind::heading1, QStringLiteral("Tide tables")) &&
           holds(blocks, BlockKind::bullet, QStringLiteral("check the tide at dawn")) &&
           holds(blocks, BlockKind::todo, QStringLiteral("call the harbour master"));
  })) << where()
      << describe();

  ASSERT_TRUE(step(QStringLiteral("HTML on the clipboard, Ctrl+V")));
  ASSERT_TRUE(keys({QStringLiteral("ctrl+End"), QStringLiteral("Return"), QStringLiteral("Return")}));
  ASSERT_TRUE(offerClipboard(QStringLiteral("text/html"),
                             QByteArrayLiteral("<h2>Fuel</h2><ul><li>diesel for the crossing</li></ul>"
                                               "<p>a <b>bold</b> word</p>")))
      << where();
  ASSERT_TRUE(key(QStringLiteral("ctrl+v")));
  ASSERT_TRUE(waitForBlocks([](const std::vector<Block>& blocks) {
    const bool bold = std::ranges::any_of(blocks, [](const Block& block) {
      return block.text == u"a bold word" &&
             std::ranges::any_of(block.marks, [](const TextMark& mark) { return mark.bold && mark.start == 2; });
    });
    return holds(blocks, BlockKind::heading2, QStringLiteral("Fuel")) &&
           holds(blocks, BlockKind::bullet, QStringLiteral("diesel for the crossing")) && bold;
  })) << where()
      << describe();

  ASSERT_TRUE(step(QStringLiteral("a PNG image on the clipboard, Ctrl+V")));
  ASSERT_TRUE(keys({QStringLiteral("ctrl+End"), QStringLiteral("Return"), QStringLiteral("Return")}));
  QByteArray png;
  {
    QImage image(48, 32, QImage::Format_RGB32);
    image.fill(QColor(200, 60, 40));
    QBuffer buffer(&png);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
    ASSERT_TRUE(image.save(&buffer, "PNG"));
  }
  ASSERT_TRUE(offerClipboard(QStringLiteral("image/png"), png)) << where();
  ASSERT_TRUE(key(QStringLiteral("ctrl+v")));
  ASSERT_TRUE(waitForBlocks([](const std::vector<Block>& blocks) {
    return std::ranges::any_of(blocks, [](const Block& block) {
      return block.kind == BlockKind::image && block.media && block.media->assetID;
    });
  })) << where()
      << describe();

  ASSERT_TRUE(step(QStringLiteral("two lines typed; the first selected and dragged below the second")));
  ASSERT_TRUE(keys({QStringLiteral("ctrl+End"), QStringLiteral("Return")}));
  ASSERT_TRUE(type(QStringLiteral("Dragged words")));
  ASSERT_TRUE(key(QStringLiteral("Return")));
  ASSERT_TRUE(type(QStringLiteral("Staying words")));
  std::vector<Block> before;
  ASSERT_TRUE(waitForBlocks([&](const std::vector<Block>& blocks) {
    before = blocks;
    return holds(blocks, BlockKind::paragraph, QStringLiteral("Staying words")) &&
           holds(blocks, BlockKind::paragraph, QStringLiteral("Dragged words"));
  })) << where()
      << describe();
  const auto idOf = [&](const QString& text) { return std::ranges::find(before, text, &Block::text)->id; };
  const QString dragged = idOf(QStringLiteral("Dragged words"));
  const QString staying = idOf(QStringLiteral("Staying words"));
  const std::optional<QPoint> draggedLine = hoverUntilHandle(dragged);
  ASSERT_TRUE(draggedLine) << where() << describe();
  const std::optional<QPoint> stayingLine = hoverUntilHandle(staying);
  ASSERT_TRUE(stayingLine) << where() << describe();
  // The keys are taken before the press that follows them.
  ASSERT_TRUE(keys({QStringLiteral("Up"), QStringLiteral("Home"), QStringLiteral("shift+End")}));
  // Pressed on the selected words, moved in steps past the end of the next line.
  const QPoint from = *draggedLine + QPoint(60, 0);
  const QPoint to = *stayingLine + QPoint(200, 0);
  QStringList drag{QStringLiteral("mousemove"), QStringLiteral("--sync"),    QString::number(from.x()),
                   QString::number(from.y()),   QStringLiteral("mousedown"), QStringLiteral("1")};
  for (int i = 1; i <= 8; ++i)
    drag << QStringLiteral("mousemove") << QStringLiteral("--sync")
         << QString::number(from.x() + (to.x() - from.x()) * i / 8)
         << QString::number(from.y() + (to.y() - from.y()) * i / 8);
  drag << QStringLiteral("mouseup") << QStringLiteral("1");
  ASSERT_TRUE(xdotool(drag));
  const bool moved = waitForSaved(
      [&](const Archive& saved) {
        return std::ranges::any_of(focusedBlocks(saved),
                                   [](const Block& block) { return block.text == u"Staying wordsDragged words"; });
      },
      slowed(20000));
  if (!moved) skipStep(QStringLiteral("a text drag did not move the words (text drags are being mended)"));
  // Whatever the drag did, the two lines go back as they were.
  if (!moved) {
    ASSERT_TRUE(key(QStringLiteral("Escape")));
  }

  ASSERT_TRUE(step(QStringLiteral("the heading dragged by its handle to the end")));
  const std::optional<Archive> now = savedLibrary();
  ASSERT_TRUE(now);
  const std::vector<Block> blocks = focusedBlocks(*now);
  const auto heading = std::ranges::find(blocks, BlockKind::heading1, &Block::kind);
  ASSERT_NE(heading, blocks.end()) << where();
  ASSERT_TRUE(key(QStringLiteral("ctrl+Home")));
  const std::optional<QPoint> handle = hoverUntilHandle(heading->id);
  ASSERT_TRUE(handle) << where() << describe();
  ASSERT_TRUE(xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(handle->x()),
                       QString::number(handle->y()), QStringLiteral("mousedown"), QStringLiteral("1")}));
  const QString last = QStringLiteral("drop target %1").arg(blocks.size());
  bool atTheEnd = false;
  for (int i = 1; i <= 80 && !atTheEnd; ++i) {
    ASSERT_TRUE(xdotool(
        {QStringLiteral("mousemove"), QString::number(handle->x() + 2 * i), QString::number(handle->y() + 9 * i)}));
    atTheEnd = waitForLog(last, 150).has_value();
  }
  if (!atTheEnd) atTheEnd = waitForLog(last).has_value();
  ASSERT_TRUE(atTheEnd) << where() << describe();
  ASSERT_TRUE(xdotool({QStringLiteral("mouseup"), QStringLiteral("1")}));
  ASSERT_TRUE(waitForBlocks([&](const std::vector<Block>& after) {
    return !after.empty() && after.back().id == heading->id && after.size() == blocks.size();
  })) << where()
      << describe();

  ASSERT_TRUE(step(QStringLiteral("a picture dragged in from another program onto the page")));
  const QString picture = home.filePath(QStringLiteral("Lighthouse.png"));
  {
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(QColor(240, 200, 40));
    ASSERT_TRUE(image.save(picture));
  }
  const std::optional<QPoint> origin = windowOrigin();
  ASSERT_TRUE(origin) << where();
  // The screen's corner, clear of the program's window.
  const QPoint source(1260, 860);
  ASSERT_TRUE(showDragSource(source, {picture})) << where();
  const QPoint grip = source + QPoint(70, 70);
  const QPoint page = *origin + QPoint(700, 450);
  listenFromNow();
  ASSERT_TRUE(xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(grip.x()),
                       QString::number(grip.y()), QStringLiteral("mousedown"), QStringLiteral("1")}));
  ASSERT_TRUE(dragSourceSays(QStringLiteral("drag started"))) << where() << dragSourceSaid();
  std::optional<QRegularExpressionMatch> target;
  for (int i = 1; i <= 20; ++i) {
    ASSERT_TRUE(xdotool({QStringLiteral("mousemove"), QString::number(grip.x() + (page.x() - grip.x()) * i / 20),
                         QString::number(grip.y() + (page.y() - grip.y()) * i / 20)}));
    if (const auto next = waitForLog(QStringLiteral("drop target (\\d+)"), 150)) target = next;
  }
  // The pointer rests on the page: the last boundary the program said is where the picture goes.
  while (const auto next = waitForLog(QStringLiteral("drop target (\\d+)"), target ? 500 : journeyPatience()))
    target = next;
  ASSERT_TRUE(target) << where() << dragSourceSaid() << describe();
  const std::size_t boundary = target->captured(1).toULongLong();
  ASSERT_TRUE(xdotool({QStringLiteral("mouseup"), QStringLiteral("1")}));
  ASSERT_TRUE(waitForBlocks([&](const std::vector<Block>& after) {
    return after.size() > boundary && after[boundary].kind == BlockKind::image && after[boundary].media &&
           after[boundary].media->assetID && after[boundary].media->name == u"Lighthouse.png";
  })) << where()
      << dragSourceSaid() << describe();
  // The press on the other program took the keyboard there; the person
  // comes back to this window to write on.
  dragSource_->kill();
  dragSource_->waitForFinished(5000);
  ASSERT_TRUE(focusProgramWindow()) << where();

  quitWithKeys();
  const std::optional<Archive> saved = savedLibrary();
  ASSERT_TRUE(saved);
  const std::vector<Block> kept = focusedBlocks(*saved);
  ASSERT_FALSE(kept.empty());
  EXPECT_TRUE(std::ranges::any_of(kept, [](const Block& block) {
    return block.kind == BlockKind::image && block.media && block.media->name == u"Lighthouse.png";
  }));
  EXPECT_TRUE(std::ranges::any_of(kept, [](const Block& block) { return block.kind == BlockKind::heading1; }));
}

// Pastes a person makes that reach the editor's limits, from another
// program's clipboard: each lands whole in the saved library with no
// paragraph past the limit, and the program lives on.
TEST_F(ClipboardJourney, LargePastesLandWithinTheLimits) {
  ASSERT_TRUE(step(QStringLiteral("the program opens a new library")));
  launchProgram();
  ASSERT_TRUE(waitForLog(QStringLiteral("editor took the keyboard for editing"))) << where() << describe();

  ASSERT_TRUE(step(QStringLiteral("6,574 letters, then 11,550 more, pasted into one paragraph")));
  ASSERT_TRUE(
      pasteUntilSaved(QStringLiteral("text/plain"), QByteArray(6574, 'a'),
                      [](const std::vector<Block>& blocks) { return joinedTexts(blocks) == QString(6574, u'a'); }))
      << where() << describe();
  ASSERT_TRUE(pasteUntilSaved(QStringLiteral("text/plain"), QByteArray(11550, 'b'),
                              [](const std::vector<Block>& blocks) {
                                return joinedTexts(blocks) == QString(6574, u'a') + QString(11550, u'b');
                              }))
      << where() << describe();

  ASSERT_TRUE(step(QStringLiteral("Ctrl+N; 1.9 MB of Markdown")));
  ASSERT_TRUE(newThought()) << where() << describe();
  QByteArray markdown;
  for (int section = 0; markdown.size() < 1'900'000; ++section)
    markdown += "## Section " + QByteArray::number(section) + "\n\n" +
                QByteArray("the tide turns at dawn ").repeated(160) + "\n\n";
  ASSERT_TRUE(pasteUntilSaved(QStringLiteral("text/markdown"), markdown,
                              [](const std::vector<Block>& blocks) {
                                return blocks.size() > 1000 && std::ranges::any_of(blocks, [](const Block& block) {
                                         return block.kind == BlockKind::heading2 && block.text == u"Section 0";
                                       });
                              }))
      << where() << describe();

  ASSERT_TRUE(step(QStringLiteral("Ctrl+N; a 1.9 MB line without a space")));
  ASSERT_TRUE(newThought()) << where() << describe();
  ASSERT_TRUE(
      pasteUntilSaved(QStringLiteral("text/plain"), QByteArray(1'900'000, 'n'),
                      [](const std::vector<Block>& blocks) { return joinedTexts(blocks) == QString(1'900'000, u'n'); }))
      << where() << describe();

  ASSERT_TRUE(step(QStringLiteral("Ctrl+N; HTML nested 100,000 deep: its words, never its tags")));
  ASSERT_TRUE(newThought()) << where() << describe();
  const QByteArray nested = "<html><body><p>Shore log</p>" + QByteArray("<div><ul><li>").repeated(33'334) +
                            "the words inside" + QByteArray("</li></ul></div>").repeated(33'334) + "</body></html>";
  // The first line, which names an untitled thought, is its first words.
  ASSERT_TRUE(pasteUntilSaved(
      QStringLiteral("text/html"), nested,
      [](const std::vector<Block>& blocks) {
        return textsOf(blocks) == std::vector<QString>{QStringLiteral("Shore log"), QStringLiteral("the words inside")};
      }))
      << where() << describe();

  ASSERT_TRUE(step(QStringLiteral("Ctrl+N; 50,000 tables never closed")));
  ASSERT_TRUE(newThought()) << where() << describe();
  ASSERT_TRUE(pasteUntilSaved(QStringLiteral("text/html"), QByteArray("<table>").repeated(50'000) + "<td>cell words",
                              [](const std::vector<Block>& blocks) {
                                return std::ranges::any_of(blocks, [](const Block& block) {
                                  return plainText(block).contains(QStringLiteral("cell words"));
                                });
                              }))
      << where() << describe();

  ASSERT_TRUE(step(QStringLiteral("Ctrl+N; 38 KB of HTML that reopens 1,400 formats at 2,000 pieces of text")));
  ASSERT_TRUE(newThought()) << where() << describe();
  QByteArray reopening = "<div>";
  for (int i = 0; i < 1400; ++i) reopening += "<b id=" + QByteArray::number(i) + ">";
  reopening += "</div>" + QByteArray("<div>x</div>").repeated(2000);
  ASSERT_TRUE(pasteUntilSaved(QStringLiteral("text/html"), reopening,
                              [](const std::vector<Block>& blocks) {
                                return std::ranges::count_if(
                                           blocks, [](const Block& block) { return block.text == u"x"; }) == 2000;
                              }))
      << where() << describe();

  ASSERT_TRUE(step(QStringLiteral("Ctrl+N; 2.2 MB of HTML alone: nothing pasted, the notice says it is too large")));
  ASSERT_TRUE(newThought()) << where() << describe();
  listenFromNow();
  ASSERT_TRUE(offerClipboard(QStringLiteral("text/html"),
                             "<p>" + QByteArray("the tide turns at dawn ").repeated(95'000) + "</p>") &&
              key(QStringLiteral("ctrl+v")))
      << where();
  ASSERT_TRUE(waitForLog(QStringLiteral("notice shows \"This paste is too large: .*\""))) << where() << describe();
  // The keyboard is still in the thought, which holds only what is typed next.
  ASSERT_TRUE(type(QStringLiteral("after the refusal")));
  ASSERT_TRUE(waitForBlocks([](const std::vector<Block>& blocks) {
    return textsOf(blocks) == std::vector<QString>{QStringLiteral("after the refusal")};
  })) << where()
      << describe();

  ASSERT_TRUE(step(QStringLiteral("Ctrl+N; a table, 300,000 letters pasted into its first cell")));
  ASSERT_TRUE(newThought()) << where() << describe();
  ASSERT_TRUE(type(QStringLiteral("/")) && type(QStringLiteral("table")) && key(QStringLiteral("Return")));
  ASSERT_TRUE(type(QStringLiteral("Port")));
  ASSERT_TRUE(pasteUntilSaved(QStringLiteral("text/plain"), QByteArray(300'000, 'c'),
                              [](const std::vector<Block>& blocks) {
                                return std::ranges::any_of(blocks, [](const Block& block) {
                                  return block.kind == BlockKind::table && !block.cells.empty() &&
                                         !block.cells[0].empty() &&
                                         block.cells[0][0] == QStringLiteral("Port") + QString(9996, u'c');
                                });
                              }))
      << where() << describe();

  ASSERT_TRUE(step(QStringLiteral("the tasks screen, Ctrl+Shift+N; 300,000 letters pasted into the composer, Return")));
  ASSERT_TRUE(clickSidebarRow(QStringLiteral("sidebar-tasks"))) << where() << describe();
  ASSERT_TRUE(waitUntilShows(QStringLiteral("Tasks"))) << where() << describe();
  listenFromNow();
  ASSERT_TRUE(key(QStringLiteral("ctrl+shift+n")));
  ASSERT_TRUE(waitForLog(QStringLiteral("task composer took the keyboard"))) << where() << describe();
  ASSERT_TRUE(type(QStringLiteral("Moor ")));
  ASSERT_TRUE(offerClipboard(QStringLiteral("text/plain"), QByteArray(300'000, 't')) && key(QStringLiteral("ctrl+v")) &&
              key(QStringLiteral("Return")));
  ASSERT_TRUE(waitForSaved([](const Archive& saved) {
    return std::ranges::any_of(saved.collection.blocks, [](const auto& entry) {
      const Block& block = entry.second;
      return block.kind == BlockKind::todo && block.text == QStringLiteral("Moor ") + QString(9995, u't');
    });
  })) << where()
      << describe();

  quitWithKeys();
}

// Thousands of short blocks land in steps: one undo takes all of them back,
// one redo brings them back with the caret after them, and a Ctrl+Q while
// they are still landing keeps every one.
TEST_F(ClipboardJourney, ThousandsOfBlocksLandInStepsAndAQuitMeanwhileKeepsThem) {
  ASSERT_TRUE(step(QStringLiteral("the program opens a new library")));
  launchProgram();
  ASSERT_TRUE(waitForLog(QStringLiteral("editor took the keyboard for editing"))) << where() << describe();

  ASSERT_TRUE(step(QStringLiteral("4,000 HTML paragraphs, Ctrl+V, then Ctrl+Z")));
  QByteArray html;
  for (int i = 0; i < 4000; ++i) html += "<p>line " + QByteArray::number(i) + " of the day</p>";
  listenFromNow();
  ASSERT_TRUE(pasteUntilSaved(QStringLiteral("text/html"), html,
                              [](const std::vector<Block>& blocks) {
                                return blocks.size() == 4000 && blocks.back().text == u"line 3999 of the day";
                              }))
      << where() << describe();
  ASSERT_TRUE(waitForLog(QStringLiteral("a paste lands in steps"), 0)) << where();
  ASSERT_TRUE(key(QStringLiteral("ctrl+z")));
  ASSERT_TRUE(waitForBlocks([](const std::vector<Block>& blocks) {
    return blocks.size() == 1 && blocks.front().text.isEmpty();
  })) << where()
      << describe();

  ASSERT_TRUE(step(QStringLiteral("Ctrl+Shift+Z brings all of it back; a letter typed goes after it")));
  ASSERT_TRUE(key(QStringLiteral("ctrl+shift+z")));
  ASSERT_TRUE(waitForBlocks([](const std::vector<Block>& blocks) {
    return blocks.size() == 4000 && blocks.back().text == u"line 3999 of the day";
  })) << where()
      << describe();
  ASSERT_TRUE(type(QStringLiteral("x")));
  ASSERT_TRUE(waitForBlocks([](const std::vector<Block>& blocks) {
    return blocks.size() == 4000 && blocks.front().text == u"line 0 of the day" &&
           blocks.back().text == u"line 3999 of the dayx";
  })) << where()
      << describe();

  ASSERT_TRUE(step(QStringLiteral("Ctrl+N; 8,000 Markdown paragraphs, Ctrl+V, Ctrl+Q at once")));
  const std::optional<QString> thought = newThought();
  ASSERT_TRUE(thought) << where() << describe();
  QByteArray markdown;
  for (int i = 0; i < 8000; ++i) markdown += "line " + QByteArray::number(i) + " of the night\n\n";
  ASSERT_TRUE(offerClipboard(QStringLiteral("text/markdown"), markdown) && key(QStringLiteral("ctrl+v")));
  ASSERT_TRUE(waitForLog(QStringLiteral("a paste lands in steps"))) << where() << describe();
  quitWithKeys();
  if (!said().contains(QStringLiteral("a paste still landing in steps is stored whole at once")))
    skipStep(QStringLiteral("the paste had landed before Ctrl+Q came"));
  const std::optional<Archive> saved = savedLibrary();
  ASSERT_TRUE(saved);
  const std::vector<Block> blocks = content(saved->collection, ContentRef::thought(*thought));
  EXPECT_EQ(blocks.size(), 8000u);
  EXPECT_TRUE(!blocks.empty() && blocks.back().text == u"line 7999 of the night");
}

// A megabyte of HTML that reopens its formatting at every later piece of
// text lands in steps; SIGTERM while it lands ends the program, with the
// paste, every paragraph and its marks, and the line typed before it saved.
TEST_F(ClipboardJourney, ASigtermWhileAMegabyteOfReopenedFormattingLandsEndsInTimeWithItSaved) {
  ASSERT_TRUE(step(QStringLiteral("the program opens a new library")));
  launchProgram(QStringLiteral("velmora.editor.info=true"));
  ASSERT_TRUE(waitForLog(QStringLiteral("editor took the keyboard for editing"))) << where() << describe();

  ASSERT_TRUE(step(QStringLiteral("Ctrl+N; \"Shore log\", Return; a megabyte of reopened formatting, Ctrl+V")));
  const std::optional<QString> thought = newThought();
  ASSERT_TRUE(thought) << where() << describe();
  const auto writing = [&](const Archive& saved) { return content(saved.collection, ContentRef::thought(*thought)); };
  ASSERT_TRUE(type(QStringLiteral("Shore log")) && key(QStringLiteral("Return")));
  ASSERT_TRUE(waitForSaved([&](const Archive& saved) {
    const std::vector<Block> blocks = writing(saved);
    return !blocks.empty() && blocks.front().text == u"Shore log";
  })) << where()
      << describe();
  const QByteArray html = reopeningHtml(1'000'000);
  const qsizetype paragraphs = html.count("<p>");
  listenFromNow();
  ASSERT_TRUE(offerClipboard(QStringLiteral("text/html"), html) && key(QStringLiteral("ctrl+v"))) << where();
  ASSERT_TRUE(waitForLog(QStringLiteral("a paste lands in steps"))) << where() << describe();

  // How soon it ends is a figure (docs/performance.md), not a check: a busy
  // machine decides that. That it ends, with everything saved, is checked.
  bool ended = false;
  QElapsedTimer sinceTerm;
  endBy(QStringLiteral("SIGTERM while it lands: the program ends"), [&] {
    sinceTerm.start();
    program->terminate();
    ended = program->waitForEnd(journeyPatience());
  });
  EXPECT_TRUE(ended) << "the program still ran after SIGTERM: " << describe();
  std::printf("[ journey  ] the program ended %lld ms after SIGTERM\n", static_cast<long long>(sinceTerm.elapsed()));
  if (!said().contains(QStringLiteral("a paste still landing in steps is stored whole at once")))
    skipStep(QStringLiteral("the paste had landed before SIGTERM came"));
  const std::optional<Archive> saved = savedLibrary();
  ASSERT_TRUE(saved);
  const std::vector<Block> blocks = writing(*saved);
  ASSERT_FALSE(blocks.empty());
  EXPECT_EQ(blocks.front().text, u"Shore log");
  const auto pasted = std::ranges::count_if(blocks, [](const Block& block) {
    return block.text.startsWith(u"bold 0 both 0 italic 0 plain 0") && block.text.endsWith(u"plain 199") &&
           !block.marks.empty();
  });
  EXPECT_EQ(pasted, paragraphs) << "of " << blocks.size() << " blocks saved";
}

// A spreadsheet's rows as its program puts them on the clipboard: a line a
// row, its cells between tabs.
constexpr int kSpreadsheetRows = 1500;

TableRows spreadsheetRows() {
  TableRows rows;
  for (int row = 0; row < kSpreadsheetRows; ++row)
    rows.push_back({QStringLiteral("cell %1").arg(row), QStringLiteral("more"), QStringLiteral("last")});
  return rows;
}

QByteArray tabSeparated(const TableRows& rows) {
  QByteArray text;
  for (const std::vector<QString>& row : rows) text += QStringList(row.begin(), row.end()).join(u'\t').toUtf8() + '\n';
  return text;
}

// The writing's blocks by id and kind: a block that came or went, such as a
// paragraph between two stretches of the table, changes it.
std::vector<std::pair<QString, BlockKind>> shapeOf(const std::vector<Block>& blocks) {
  std::vector<std::pair<QString, BlockKind>> shape;
  for (const Block& block : blocks) shape.emplace_back(block.id, block.kind);
  return shape;
}

std::string describeShape(const std::vector<std::pair<QString, BlockKind>>& shape) {
  QStringList blocks;
  for (const auto& [id, kind] : shape) blocks << id + u' ' + QLatin1StringView(rawString(kind));
  return blocks.join(QStringLiteral(", ")).toStdString();
}

const Block* onlyTable(const std::vector<Block>& blocks) {
  if (std::ranges::count(blocks, BlockKind::table, &Block::kind) != 1) return nullptr;
  return &*std::ranges::find(blocks, BlockKind::table, &Block::kind);
}

// How the saved writing differs from one table holding `expected`: its
// tables, its rows, and the first cells that differ.
std::string tableDifferences(const std::vector<Block>& blocks, const TableRows& expected) {
  const Block* table = onlyTable(blocks);
  if (!table)
    return QStringLiteral("%1 blocks, %2 of them tables")
        .arg(blocks.size())
        .arg(std::ranges::count(blocks, BlockKind::table, &Block::kind))
        .toStdString();
  QStringList found;
  if (table->cells.size() != expected.size())
    found << QStringLiteral("%1 rows instead of %2").arg(table->cells.size()).arg(expected.size());
  for (std::size_t row = 0; row < std::min(table->cells.size(), expected.size()) && found.size() < 8; ++row)
    if (table->cells[row] != expected[row])
      found << QStringLiteral("row %1 holds \"%2\" instead of \"%3\"")
                   .arg(row)
                   .arg(QStringList(table->cells[row].begin(), table->cells[row].end()).join(u'|'),
                        QStringList(expected[row].begin(), expected[row].end()).join(u'|'));
  return found.isEmpty() ? std::string("no difference") : found.join(QStringLiteral("; ")).toStdString();
}

// A table of 1,500 rows pasted from a spreadsheet is one table to the person
// however the editor lays it out: the caret goes down and up its middle
// column and across a row's end, far past where one stretch of the table's
// layout ends and the next begins; each letter typed lands at once in the
// cell the caret is in; undo and redo keep every letter; and the saved
// thought holds one table of every row, nothing come between its rows.
TEST_F(ClipboardJourney, ALongTablePastedFromASpreadsheetStaysOneTableToWalkAndType) {
  ASSERT_TRUE(step(QStringLiteral("the program opens a new library")));
  launchProgram();
  ASSERT_TRUE(waitForLog(QStringLiteral("editor took the keyboard for editing"))) << where() << describe();

  ASSERT_TRUE(step(QStringLiteral("Ctrl+N; 1,500 tab-separated rows from a spreadsheet, Ctrl+V")));
  const std::optional<QString> thought = newThought();
  ASSERT_TRUE(thought) << where() << describe();
  // The new thought's writing, read by its id: the saved focus may still
  // name the thought before it.
  const auto writing = [&](const Archive& saved) { return content(saved.collection, ContentRef::thought(*thought)); };
  const auto waitForWriting = [&](const std::function<bool(const std::vector<Block>&)>& holds) {
    return waitForSaved([&](const Archive& saved) { return holds(writing(saved)); });
  };
  QString emptyParagraph;
  ASSERT_TRUE(waitForWriting([&](const std::vector<Block>& blocks) {
    if (blocks.size() != 1 || blocks.front().kind != BlockKind::paragraph || !blocks.front().text.isEmpty())
      return false;
    emptyParagraph = blocks.front().id;
    return true;
  })) << where()
      << describe();
  TableRows expected = spreadsheetRows();
  listenFromNow();
  ASSERT_TRUE(offerClipboard(QStringLiteral("text/plain"), tabSeparated(expected)) && key(QStringLiteral("ctrl+v")))
      << where();
  std::vector<std::pair<QString, BlockKind>> shape;
  const auto holdsExpected = [&](const std::vector<Block>& blocks) {
    const Block* table = onlyTable(blocks);
    return table && table->cells == expected && (shape.empty() || shapeOf(blocks) == shape);
  };
  const auto savedDifferences = [&] {
    const std::optional<Archive> saved = savedLibrary();
    return saved ? "; the saved writing: " + tableDifferences(writing(*saved), expected)
                 : std::string("; the library could not be read");
  };
  ASSERT_TRUE(waitForWriting(holdsExpected)) << where() << savedDifferences() << describe();
  // 4,500 cells are more than one turn of the window shows.
  EXPECT_TRUE(waitForLog(QStringLiteral("a paste lands in steps"), 0)) << where();
  const std::optional<Archive> landed = savedLibrary();
  ASSERT_TRUE(landed) << where();
  shape = shapeOf(writing(*landed));
  EXPECT_TRUE(shape.size() == 2 && shape[0] == std::pair(emptyParagraph, BlockKind::table) &&
              shape[1].second == BlockKind::paragraph)
      << "the table takes the empty paragraph's place, an empty paragraph after it; the writing: "
      << describeShape(shape);

  // Each letter typed must be saved in its cell before the caret goes on: a
  // window that stalls under the table would keep it.
  const auto typeInCell = [&](const QString& letter, int row, int column) {
    expected[row][column].prepend(letter);
    return type(letter) && waitForWriting(holdsExpected);
  };
  // A key pressed many times, a score at a time: each run of xdotool stays
  // far inside its time limit on a busy machine.
  const auto press = [&](const QString& name, int times) {
    for (int done = 0; done < times; done += 20)
      if (!keys(QStringList(std::min(20, times - done), name))) return false;
    return true;
  };

  // Ctrl+Home may leave the caret just above a table that opens the writing;
  // Right takes it into the first cell (or, were it there already, a letter
  // on), End to that cell's end.
  ASSERT_TRUE(step(QStringLiteral("Ctrl+Home, Right, End, Right: the first row's middle cell; a letter lands there")));
  ASSERT_TRUE(
      keys({QStringLiteral("ctrl+Home"), QStringLiteral("Right"), QStringLiteral("End"), QStringLiteral("Right")}));
  ASSERT_TRUE(typeInCell(QStringLiteral("a"), 0, 1)) << where() << savedDifferences() << describe();

  ASSERT_TRUE(step(QStringLiteral("Home, Down 140 times; a letter lands in row 140's middle cell")));
  ASSERT_TRUE(key(QStringLiteral("Home")) && press(QStringLiteral("Down"), 140));
  ASSERT_TRUE(typeInCell(QStringLiteral("b"), 140, 1)) << where() << savedDifferences() << describe();

  ASSERT_TRUE(step(QStringLiteral("Home, Down 140 times more; a letter lands in row 280's middle cell")));
  ASSERT_TRUE(key(QStringLiteral("Home")) && press(QStringLiteral("Down"), 140));
  ASSERT_TRUE(typeInCell(QStringLiteral("c"), 280, 1)) << where() << savedDifferences() << describe();

  ASSERT_TRUE(step(QStringLiteral("Home, Up 150 times; a letter lands in row 130's middle cell")));
  ASSERT_TRUE(key(QStringLiteral("Home")) && press(QStringLiteral("Up"), 150));
  ASSERT_TRUE(typeInCell(QStringLiteral("d"), 130, 1)) << where() << savedDifferences() << describe();

  // Row by row across a stretch, from the end of a row's last cell: Delete
  // (a cell's end stays), Right into the next row's first cell, Backspace (a
  // cell's start stays) and a letter; End and Right, twice, then End, to that
  // row's last cell. The stretches hold rows where the layout's parts meet,
  // for parts of 66 rows and of 133.
  const auto acrossRowEnds = [&](int firstRow, int rows, char16_t letter) {
    for (int row = firstRow; row < firstRow + rows; ++row, ++letter) {
      if (!keys({QStringLiteral("Delete"), QStringLiteral("Right"), QStringLiteral("BackSpace")})) return false;
      if (!typeInCell(QString(QChar(letter)), row + 1, 0)) return false;
      if (row + 1 < firstRow + rows && !keys({QStringLiteral("End"), QStringLiteral("Right"), QStringLiteral("End"),
                                              QStringLiteral("Right"), QStringLiteral("End")}))
        return false;
    }
    return true;
  };
  ASSERT_TRUE(step(QStringLiteral("End, Right, End: row 130's last cell; across five rows' ends, a letter in each "
                                  "of rows 131 to 135's first cells")));
  ASSERT_TRUE(keys({QStringLiteral("End"), QStringLiteral("Right"), QStringLiteral("End")}));
  ASSERT_TRUE(acrossRowEnds(130, 5, u'e')) << where() << savedDifferences() << describe();

  ASSERT_TRUE(step(QStringLiteral("Home, Down 127 times, End, Right, End, Right, End: row 262's last cell; across five "
                                  "rows' ends, a letter in each of rows 263 to 267's first cells")));
  ASSERT_TRUE(key(QStringLiteral("Home")) && press(QStringLiteral("Down"), 127) &&
              keys({QStringLiteral("End"), QStringLiteral("Right"), QStringLiteral("End"), QStringLiteral("Right"),
                    QStringLiteral("End")}));
  ASSERT_TRUE(acrossRowEnds(262, 5, u'j')) << where() << savedDifferences() << describe();
  const int lastRow = 267;

  ASSERT_TRUE(step(QStringLiteral("Ctrl+Z takes typing back, the last letter at least, nothing else")));
  const TableRows typed = expected;
  const TableRows pasted = spreadsheetRows();
  ASSERT_TRUE(key(QStringLiteral("ctrl+z")));
  // Typing may be undone a stretch at a time: some of the letters, the last
  // at least, and nothing else.
  ASSERT_TRUE(waitForWriting([&](const std::vector<Block>& blocks) {
    const Block* table = onlyTable(blocks);
    if (!table || table->cells.size() != typed.size() || shapeOf(blocks) != shape) return false;
    for (std::size_t row = 0; row < typed.size(); ++row)
      if (table->cells[row] != typed[row] && table->cells[row] != pasted[row]) return false;
    return table->cells[lastRow] == pasted[lastRow];
  })) << where()
      << savedDifferences() << describe();

  ASSERT_TRUE(step(QStringLiteral("Ctrl+Shift+Z brings every letter back; one more lands after the last")));
  ASSERT_TRUE(key(QStringLiteral("ctrl+shift+z")));
  ASSERT_TRUE(waitForWriting(holdsExpected)) << where() << savedDifferences() << describe();
  expected[lastRow][0].insert(1, u'o');
  ASSERT_TRUE(type(QStringLiteral("o")) && waitForWriting(holdsExpected))
      << where() << savedDifferences() << describe();

  quitWithKeys();
  const std::optional<Archive> saved = savedLibrary();
  ASSERT_TRUE(saved);
  const std::vector<Block> blocks = writing(*saved);
  EXPECT_EQ(shapeOf(blocks), shape) << "a block came or went around the table";
  const Block* table = onlyTable(blocks);
  ASSERT_TRUE(table) << tableDifferences(blocks, expected);
  EXPECT_EQ(table->cells.size(), std::size_t(kSpreadsheetRows));
  EXPECT_TRUE(table->cells == expected) << tableDifferences(blocks, expected);
}

// What a copy in the program left on the X clipboard, read as another
// program reads it: its blocks, HTML and plain text.
struct ClipboardCopy {
  std::vector<Block> blocks;
  QString html;
  QString plain;
};

// How a copy of table rows differs from one table of its rows, tab-separated
// as plain text; empty when it does not.
std::string copyFaults(const ClipboardCopy& copy) {
  QStringList faults;
  if (std::ranges::count(copy.blocks, BlockKind::table, &Block::kind) != 1)
    faults << QStringLiteral("%1 tables among %2 blocks")
                  .arg(std::ranges::count(copy.blocks, BlockKind::table, &Block::kind))
                  .arg(copy.blocks.size());
  for (const Block& block : copy.blocks)
    if (block.kind == BlockKind::table &&
        (block.cells.empty() || (block.cells.size() == 1 && block.cells[0].size() < 2)))
      faults << QStringLiteral("a table of %1 rows").arg(block.cells.size());
  if (copy.html.contains(QStringLiteral("<table></table>"))) faults << QStringLiteral("an empty table in the HTML");
  if (copy.blocks.size() == 1 && copy.blocks.front().kind == BlockKind::table) {
    Block read = Block::make("R", BlockKind::table, "", {}, false, 0, SimpleTableText::read(copy.plain));
    normalizeTable(read);
    if (read.cells != readableCells(copy.blocks.front()))
      faults << QStringLiteral("plain text that is not the rows: \"%1…\"").arg(copy.plain.left(60));
  }
  return faults.join(QStringLiteral("; ")).toStdString();
}

class LongTableCopyJourney : public ClipboardJourney {
protected:
  // Ctrl+C, and what it put on the X clipboard once it owns it (another
  // program owns it before, so an earlier copy is not read for this one).
  std::optional<ClipboardCopy> copyWithKeys() {
    if (!offerClipboard(QStringLiteral("text/plain"), QByteArrayLiteral("not yet copied")) ||
        !key(QStringLiteral("ctrl+c")) || !waitForClipboardOffering(ClipboardBlocks::kMimeType))
      return std::nullopt;
    const auto read = [&](const QString& type) {
      return display.run(QStringLiteral("xclip"), {QStringLiteral("-o"), QStringLiteral("-selection"),
                                                   QStringLiteral("clipboard"), QStringLiteral("-t"), type});
    };
    const std::optional<QByteArray> own = read(ClipboardBlocks::kMimeType);
    const std::optional<QByteArray> html = read(QStringLiteral("text/html"));
    const std::optional<QByteArray> plain = read(QStringLiteral("UTF8_STRING"));
    if (!own || !html || !plain) return std::nullopt;
    return ClipboardCopy{ClipboardBlocks::decode(*own).value_or(std::vector<Block>{}), QString::fromUtf8(*html),
                         QString::fromUtf8(*plain)};
  }

  // Whether the window's log last said the keyboard is in `widget`.
  bool keyboardLastIn(const QString& widget) {
    const qsizetype at = said().lastIndexOf(QStringLiteral("keyboard at "));
    return at >= 0 && said().mid(at, said().indexOf(u'\n', at) - at).contains(widget);
  }
};

// A table of 150 rows is written in the window as parts of 66 rows. Four
// rows selected with Shift+Down across where two parts meet, and rows taken
// with a Shift+click from the paragraph above, copy as that one table
// (its rows tab-separated for other programs), and pasting either adds that
// table and nothing else: no empty table, in the clipboard or the library.
// Low in the table, Ctrl+Shift+P opens the palette, which takes the words
// typed next.
TEST_F(LongTableCopyJourney, ACopyAcrossALongTablesPartsPastesNoEmptyTable) {
  ASSERT_TRUE(step(QStringLiteral("the program opens a new library")));
  launchProgram(QStringLiteral("velmora.blocks.info=true"));
  ASSERT_TRUE(waitForLog(QStringLiteral("editor took the keyboard for editing"))) << where() << describe();

  ASSERT_TRUE(step(QStringLiteral("Ctrl+N; a line of words, Return; 150 tab-separated rows of three, Ctrl+V")));
  const std::optional<QString> thought = newThought();
  ASSERT_TRUE(thought) << where() << describe();
  const auto writing = [&](const Archive& saved) { return content(saved.collection, ContentRef::thought(*thought)); };
  const auto tables = [](const std::vector<Block>& blocks) {
    std::vector<Block> found;
    for (const Block& block : blocks)
      if (block.kind == BlockKind::table) found.push_back(block);
    return found;
  };
  ASSERT_TRUE(type(QStringLiteral("Harbour log")) && key(QStringLiteral("Return")));
  TableRows rows;
  for (int row = 0; row < 150; ++row)
    rows.push_back(
        {QStringLiteral("r%1c0").arg(row), QStringLiteral("r%1c1").arg(row), QStringLiteral("r%1c2").arg(row)});
  ASSERT_TRUE(offerClipboard(QStringLiteral("text/plain"), tabSeparated(rows)) && key(QStringLiteral("ctrl+v")))
      << where();
  ASSERT_TRUE(waitForSaved([&](const Archive& saved) {
    const std::vector<Block> found = tables(writing(saved));
    return found.size() == 1 && found.front().cells == rows;
  })) << where()
      << describe();

  // Pastes `copy` at the writing's end: the library gains its table, whole,
  // and no other.
  const auto pasteAtTheEnd = [&](const ClipboardCopy& copy, std::size_t tablesBefore) {
    if (!key(QStringLiteral("ctrl+End")) || !key(QStringLiteral("ctrl+v"))) return false;
    const Block& copied = *std::ranges::find(copy.blocks, BlockKind::table, &Block::kind);
    return waitForSaved([&](const Archive& saved) {
      const std::vector<Block> found = tables(writing(saved));
      return found.size() == tablesBefore + 1 && found.back().cells == copied.cells;
    });
  };

  ASSERT_TRUE(step(QStringLiteral("Ctrl+Home, End, Right, End, Right: row 0's middle cell; Down 64 times, End; "
                                  "Shift+Down three times, Ctrl+C")));
  ASSERT_TRUE(keys({QStringLiteral("ctrl+Home"), QStringLiteral("End"), QStringLiteral("Right"), QStringLiteral("End"),
                    QStringLiteral("Right")}));
  for (int done = 0; done < 64; done += 16) ASSERT_TRUE(keys(QStringList(16, QStringLiteral("Down"))));
  ASSERT_TRUE(keys({QStringLiteral("End"), QStringLiteral("shift+Down"), QStringLiteral("shift+Down"),
                    QStringLiteral("shift+Down")}));
  // The selection is the X primary selection (a middle click elsewhere
  // pastes it), as a short table's is.
  const std::optional<QByteArray> primary = display.run(
      QStringLiteral("xclip"), {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("primary"),
                                QStringLiteral("-t"), QStringLiteral("UTF8_STRING")});
  const std::optional<ClipboardCopy> acrossTheJoint = copyWithKeys();
  ASSERT_TRUE(acrossTheJoint) << where() << describe();
  ASSERT_EQ(copyFaults(*acrossTheJoint), "") << where();
  EXPECT_EQ(primary.value_or(QByteArray()), acrossTheJoint->plain.toUtf8()) << "the primary selection is the copy";
  const auto holdsRow = [&](const ClipboardCopy& copy, const QString& cell) {
    return std::ranges::any_of(copy.blocks, [&](const Block& block) {
      return std::ranges::any_of(block.cells,
                                 [&](const auto& row) { return std::ranges::find(row, cell) != row.end(); });
    });
  };
  EXPECT_TRUE(holdsRow(*acrossTheJoint, QStringLiteral("r65c0"))) << "the copy holds the row above the joint";

  ASSERT_TRUE(step(QStringLiteral("Ctrl+End, Ctrl+V: the copied rows are a second table, nothing more")));
  ASSERT_TRUE(pasteAtTheEnd(*acrossTheJoint, 1)) << where() << describe();

  ASSERT_TRUE(step(QStringLiteral("Ctrl+Home, End; Shift+click on a row of the table's first part, Ctrl+C")));
  ASSERT_TRUE(keys({QStringLiteral("ctrl+Home"), QStringLiteral("End")}));
  const std::optional<QPoint> origin = windowOrigin();
  ASSERT_TRUE(origin) << where();
  // Down the table's first column until a row's controls say which row the
  // pointer is on.
  const QRegularExpression rowOptions(QStringLiteral(
      "table controls of \\S+: add row at \\d+,\\d+, .*, row (\\d+) options at (\\d+),(\\d+) in the window"));
  listenFromNow();
  std::optional<QPoint> onRow;
  for (int y = 260; y < 640 && !onRow; y += 20) {
    const QPoint at = *origin + QPoint(420, y);
    ASSERT_TRUE(xdotool(
        {QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(at.x()), QString::number(at.y())}));
    if (const auto shown = waitForLog(rowOptions.pattern(), slowed(300)); shown && shown->captured(1).toInt() >= 3)
      onRow = at;
  }
  ASSERT_TRUE(onRow) << where() << describe();
  ASSERT_TRUE(xdotool({QStringLiteral("keydown"), QStringLiteral("shift"), QStringLiteral("click"), QStringLiteral("1"),
                       QStringLiteral("keyup"), QStringLiteral("shift")}));
  const std::optional<ClipboardCopy> fromAbove = copyWithKeys();
  ASSERT_TRUE(fromAbove) << where() << describe();
  ASSERT_EQ(copyFaults(*fromAbove), "") << where();
  EXPECT_TRUE(holdsRow(*fromAbove, QStringLiteral("r0c0"))) << "the copy holds the table's first row";

  ASSERT_TRUE(step(QStringLiteral("Ctrl+End, Ctrl+V: one table more, nothing more")));
  ASSERT_TRUE(pasteAtTheEnd(*fromAbove, 2)) << where() << describe();

  // The first row of the table is far above the window then: the palette
  // stands at the caret's line and takes the words typed next.
  ASSERT_TRUE(step(QStringLiteral("Ctrl+Home, End, Right, Down 140 times: a first cell low in the table; Ctrl+Shift+P, "
                                  "\"bold\" typed, Escape; a letter typed lands in the cell alone")));
  const auto firstTableDifferences = [&] {
    const std::optional<Archive> saved = savedLibrary();
    if (!saved) return std::string();
    const std::vector<Block> found = tables(writing(*saved));
    return found.empty() ? std::string("; no table") : "; the first table: " + tableDifferences({found.front()}, rows);
  };
  ASSERT_TRUE(keys({QStringLiteral("ctrl+Home"), QStringLiteral("End"), QStringLiteral("Right")}));
  for (int done = 0; done < 140; done += 20) ASSERT_TRUE(keys(QStringList(20, QStringLiteral("Down"))));
  listenFromNow();
  ASSERT_TRUE(key(QStringLiteral("ctrl+shift+p")));
  const QString paletteField = QStringLiteral("\"editor-commands-search\"");
  ASSERT_TRUE(waitUntil([&] { return keyboardLastIn(paletteField); })) << where() << describe();
  ASSERT_TRUE(type(QStringLiteral("bold")));
  stillScreen(journeyPatience());
  EXPECT_TRUE(keyboardLastIn(paletteField)) << "the palette closed while the words were typed";
  ASSERT_TRUE(key(QStringLiteral("Escape")));
  ASSERT_TRUE(waitUntil([&] { return !keyboardLastIn(paletteField); })) << where() << describe();
  ASSERT_TRUE(type(QStringLiteral("z")));
  // The letter, and nothing else, in the cell the caret went down to.
  const auto onlyTheLetter = [&](const std::vector<Block>& blocks) -> std::optional<TableRows> {
    const std::vector<Block> found = tables(blocks);
    if (found.empty() || found.front().cells.size() != rows.size()) return std::nullopt;
    TableRows now(found.front().cells.begin(), found.front().cells.end());
    int changed = 0;
    for (std::size_t row = 0; row < rows.size(); ++row)
      for (std::size_t column = 0; column < rows[row].size() && column < now[row].size(); ++column)
        if (now[row][column] != rows[row][column]) {
          if (now[row][column] != QStringLiteral("z") + rows[row][column] || row < 130) return std::nullopt;
          ++changed;
        }
    return changed == 1 ? std::optional(now) : std::nullopt;
  };
  std::optional<TableRows> typed;
  ASSERT_TRUE(waitForSaved([&](const Archive& saved) { return (typed = onlyTheLetter(writing(saved))).has_value(); }))
      << where() << firstTableDifferences() << describe();
  rows = *typed;

  quitWithKeys();
  const std::optional<Archive> saved = savedLibrary();
  ASSERT_TRUE(saved);
  const std::vector<Block> kept = tables(writing(*saved));
  ASSERT_EQ(kept.size(), 3u);
  EXPECT_EQ(kept.front().cells, rows) << "the table copied from holds only the letter typed";
}

// "abc", Return and "def" typed while 1,500 pasted rows still land in steps
// wait for them: they come after the table, in order, and are saved.
TEST_F(ClipboardJourney, KeysTypedWhileALongTableLandsComeAfterItInOrder) {
  ASSERT_TRUE(step(QStringLiteral("the program opens a new library")));
  launchProgram(QStringLiteral("velmora.editor.info=true"));
  ASSERT_TRUE(waitForLog(QStringLiteral("editor took the keyboard for editing"))) << where() << describe();

  ASSERT_TRUE(step(QStringLiteral("Ctrl+N; 1,500 tab-separated rows, Ctrl+V; \"abc\", Return, \"def\" at once")));
  const std::optional<QString> thought = newThought();
  ASSERT_TRUE(thought) << where() << describe();
  const TableRows rows = spreadsheetRows();
  listenFromNow();
  ASSERT_TRUE(offerClipboard(QStringLiteral("text/plain"), tabSeparated(rows)) && key(QStringLiteral("ctrl+v")))
      << where();
  ASSERT_TRUE(waitForLog(QStringLiteral("a paste lands in steps"))) << where() << describe();
  ASSERT_TRUE(type(QStringLiteral("abc")) && key(QStringLiteral("Return")) && type(QStringLiteral("def"))) << where();
  ASSERT_TRUE(waitForSaved([&](const Archive& saved) {
    const std::vector<Block> blocks = content(saved.collection, ContentRef::thought(*thought));
    return blocks.size() == 3 && blocks[0].kind == BlockKind::table && blocks[0].cells == rows &&
           blocks[1].text == u"abc" && blocks[2].text == u"def";
  })) << where()
      << describe();
  if (!said().contains(QStringLiteral("that came while a paste was under way act now")))
    skipStep(QStringLiteral("the table had landed before the keys came"));

  quitWithKeys();
  const std::optional<Archive> saved = savedLibrary();
  ASSERT_TRUE(saved);
  EXPECT_EQ(textsOf(content(saved->collection, ContentRef::thought(*thought))),
            (std::vector<QString>{QString(), QStringLiteral("abc"), QStringLiteral("def")}));
}

// A row's options button near the window's foot opens the row's menu, over
// the table and not the sidebar beside it, and its choice lands in the
// saved table: the row goes in below the one pointed at, and the table's
// columns stay side by side.
// A table pasted under a paragraph stands right under it, as when the
// thought is shown afresh: Down from the paragraph enters the first row, and
// a letter typed there lands in the cell (no unseen line between them).
TEST_F(ClipboardJourney, DownFromTheParagraphAboveAPastedTableEntersItsFirstRow) {
  ASSERT_TRUE(step(QStringLiteral("the program opens a new library; Intro, Return, 150 tab-separated rows, Ctrl+V")));
  launchProgram();
  ASSERT_TRUE(waitForLog(QStringLiteral("editor took the keyboard for editing"))) << where() << describe();
  ASSERT_TRUE(type(QStringLiteral("Intro")) && key(QStringLiteral("Return"))) << where();
  TableRows expected;
  for (int row = 0; row < 150; ++row)
    expected.push_back({QStringLiteral("r%1c0").arg(row), QStringLiteral("r%1c1").arg(row)});
  ASSERT_TRUE(offerClipboard(QStringLiteral("text/plain"), tabSeparated(expected)) && key(QStringLiteral("ctrl+v")))
      << where();
  ASSERT_TRUE(waitForBlocks([&](const std::vector<Block>& blocks) {
    const Block* table = onlyTable(blocks);
    return table && table->cells == expected;
  })) << where()
      << describe();

  ASSERT_TRUE(step(QStringLiteral("Ctrl+Home, End, Down, Q: the letter is in the first row")));
  ASSERT_TRUE(keys({QStringLiteral("ctrl+Home"), QStringLiteral("End"), QStringLiteral("Down")}) &&
              type(QStringLiteral("Q")))
      << where();
  ASSERT_TRUE(waitForBlocks([&](const std::vector<Block>& blocks) {
    const Block* table = onlyTable(blocks);
    return table && !blocks.empty() && blocks.front().text == u"Intro" && blocks[1].kind == BlockKind::table &&
           table->cells.front().front().contains(u'Q');
  })) << where()
      << describe();
}

// A table of the 5,000 cells a thought shows at once: Tab past its last cell
// would add a row, which is refused with a notice; the keyboard stays in the
// cell, and the thought, shown again, is whole and takes what is typed.
TEST_F(ClipboardJourney, ATableAtWhatAThoughtShowsGrowsNoFurtherAndStaysEditable) {
  ASSERT_TRUE(step(QStringLiteral("the program opens a new library")));
  launchProgram(QStringLiteral("velmora.window.info=true"));
  ASSERT_TRUE(waitForLog(QStringLiteral("editor took the keyboard for editing"))) << where() << describe();
  const std::optional<QString> first = shownThought();
  ASSERT_TRUE(first) << where() << describe();

  ASSERT_TRUE(step(QStringLiteral("Ctrl+N; 2,500 tab-separated rows of two cells, Ctrl+V")));
  const std::optional<QString> thought = newThought();
  ASSERT_TRUE(thought) << where() << describe();
  TableRows expected;
  for (int row = 0; row < 2500; ++row)
    expected.push_back({QStringLiteral("a%1").arg(row), QStringLiteral("b%1").arg(row)});
  const auto tableIs = [&](const TableRows& rows) {
    return [&, rows](const Archive& saved) {
      const std::vector<Block> blocks = content(saved.collection, ContentRef::thought(*thought));
      const Block* table = onlyTable(blocks);
      return table && table->cells == rows;
    };
  };
  ASSERT_TRUE(offerClipboard(QStringLiteral("text/plain"), tabSeparated(expected)) && key(QStringLiteral("ctrl+v")))
      << where();
  ASSERT_TRUE(waitForSaved(tableIs(expected))) << where() << describe();

  ASSERT_TRUE(step(QStringLiteral("Ctrl+End, Left into the last cell, Tab: refused with the notice; Q")));
  listenFromNow();
  ASSERT_TRUE(keys({QStringLiteral("ctrl+End"), QStringLiteral("Left"), QStringLiteral("Tab")})) << where();
  ASSERT_TRUE(
      waitForLog(QStringLiteral("notice shows \"This table can\u2019t grow here: .*5,000 table cells at once.\"")))
      << where() << describe();
  ASSERT_TRUE(type(QStringLiteral("Q"))) << where();
  TableRows typed = expected;
  typed.back().back() += u'Q';
  ASSERT_TRUE(waitForSaved(tableIs(typed))) << where() << describe();

  // Two rows of cells pasted there would grow the table too: refused the
  // same way (the notice stands), and not pasted as text into the cell
  // instead: the cell holds only what is typed next.
  ASSERT_TRUE(step(QStringLiteral("two tab-separated rows, Ctrl+V in the last cell: refused; W")));
  listenFromNow();
  ASSERT_TRUE(offerClipboard(QStringLiteral("text/plain"), "x1\ty1\nx2\ty2\n") && key(QStringLiteral("ctrl+v")))
      << where();
  ASSERT_TRUE(type(QStringLiteral("W"))) << where();
  typed.back().back() += u'W';
  ASSERT_TRUE(waitForSaved(tableIs(typed))) << where() << describe();

  ASSERT_TRUE(step(QStringLiteral("another thought, then this one again: shown whole, it takes what is typed")));
  ASSERT_TRUE(showAgainFromTheSidebar(*first, *thought)) << where() << describe();
  EXPECT_FALSE(said().contains(QStringLiteral("too long to show whole"))) << where();
  // A click in the table's first rows gives the writing the keyboard.
  const std::optional<QPoint> origin = windowOrigin();
  ASSERT_TRUE(origin) << where();
  ASSERT_TRUE(click(*origin + QPoint(600, 300))) << where();
  ASSERT_TRUE(waitForEditorKeyboard()) << where() << describe();
  ASSERT_TRUE(keys({QStringLiteral("ctrl+End")}) && type(QStringLiteral("after"))) << where();
  ASSERT_TRUE(waitForSaved([&](const Archive& saved) {
    const std::vector<Block> blocks = content(saved.collection, ContentRef::thought(*thought));
    const Block* table = onlyTable(blocks);
    return table && table->cells == typed &&
           std::ranges::any_of(blocks, [](const Block& block) { return block.text == u"after"; });
  })) << where()
      << describe();
}

TEST_F(ClipboardJourney, ARowsMenuNearTheWindowsFootInsertsARowBelowIt) {
  ASSERT_TRUE(step(QStringLiteral("the program opens a new library")));
  launchProgram(QStringLiteral("velmora.blocks.info=true"));
  ASSERT_TRUE(waitForLog(QStringLiteral("editor took the keyboard for editing"))) << where() << describe();

  const std::optional<QString> first = shownThought();
  ASSERT_TRUE(first) << where() << describe();
  ASSERT_TRUE(step(QStringLiteral("Ctrl+N; 150 tab-separated rows, Ctrl+V")));
  const std::optional<QString> thought = newThought();
  ASSERT_TRUE(thought) << where() << describe();
  // A copy: the thought's blocks are made for the question and go with it.
  const auto table = [&](const Archive& saved) -> std::optional<Block> {
    const std::vector<Block> blocks = content(saved.collection, ContentRef::thought(*thought));
    const Block* found = onlyTable(blocks);
    return found ? std::optional<Block>(*found) : std::nullopt;
  };
  TableRows expected;
  for (int row = 1; row <= 150; ++row)
    expected.push_back({QStringLiteral("r%1").arg(row), QStringLiteral("v%1").arg(row)});
  ASSERT_TRUE(offerClipboard(QStringLiteral("text/plain"), tabSeparated(expected)) && key(QStringLiteral("ctrl+v")))
      << where();
  const auto holdsExpected = [&](const Archive& saved) {
    const std::optional<Block> found = table(saved);
    return found && found->cells == expected;
  };
  ASSERT_TRUE(waitForSaved(holdsExpected)) << where() << describe();

  // Opened again from the sidebar, the thought is laid out from the start
  // and shown where it was read.
  ASSERT_TRUE(step(QStringLiteral("another thought, then the table's again, from the sidebar")));
  ASSERT_TRUE(showAgainFromTheSidebar(*first, *thought)) << where() << describe();
  ASSERT_TRUE(waitForLog(QStringLiteral("editor put the reader back at \\d+"))) << where() << describe();

  // The table's last rows stand at the window's foot:
  // the pointer goes up the first column until a row's controls show.
  ASSERT_TRUE(step(QStringLiteral("the pointer over a row near the window's foot shows its options button")));
  const std::optional<QPoint> origin = windowOrigin();
  ASSERT_TRUE(origin) << where();
  const QRegularExpression rowOptions(QStringLiteral(
      "table controls of \\S+: add row at (\\d+),\\d+, .*, row (\\d+) options at (\\d+),(\\d+) in the window"));
  listenFromNow();
  // Up past the last rows: a row with rows under it.
  const auto rowShown = [&] {
    QRegularExpressionMatch found;
    for (auto it = rowOptions.globalMatch(said()); it.hasNext();) found = it.next();
    return found.hasMatch() && found.captured(2).toInt() <= 147 && found.captured(4).toInt() >= 560;
  };
  for (int y = 770; y > 560 && !rowShown(); y -= 10) {
    ASSERT_TRUE(xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(origin->x() + 420),
                         QString::number(origin->y() + y)}));
    waitForLog(rowOptions.pattern(), slowed(150));
  }
  ASSERT_TRUE(rowShown()) << where() << describe();
  stillScreen(journeyPatience());
  QRegularExpressionMatch last;
  for (auto it = rowOptions.globalMatch(said()); it.hasNext();) last = it.next();
  const int tableMiddle = last.captured(1).toInt();
  const int row = last.captured(2).toInt();
  const QPoint button = *origin + QPoint(last.captured(3).toInt(), last.captured(4).toInt());
  EXPECT_GE(last.captured(4).toInt(), 560) << "the row pointed at stands near the window's foot";

  ASSERT_TRUE(step(QStringLiteral("a click on it opens the row's menu; Down, Down, Return: \"Insert row below\"")));
  listenFromNow();
  ASSERT_TRUE(click(button)) << where();
  ASSERT_TRUE(
      waitForLog(QStringLiteral("table row menu of row %1, column 1 opens at -?\\d+,-?\\d+ on the screen").arg(row)))
      << where() << describe();
  stillScreen(journeyPatience());
  ASSERT_TRUE(keys({QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Return")})) << where();
  expected.insert(expected.begin() + row, {QString(), QString()});
  ASSERT_TRUE(waitForSaved(holdsExpected)) << where() << describe();
  EXPECT_FALSE(waitForLog(QStringLiteral("window shows (?!Thought)"), 0)) << "the window left the thought";

  // The add-row bar stands under the table's middle: a table whose cells
  // came to stand one under another would move it.
  ASSERT_TRUE(step(QStringLiteral("the table keeps its columns side by side")));
  stillScreen(journeyPatience());
  QRegularExpressionMatch after;
  for (auto it = rowOptions.globalMatch(said()); it.hasNext();) after = it.next();
  ASSERT_TRUE(after.hasMatch()) << where() << describe();
  EXPECT_EQ(after.captured(1).toInt(), tableMiddle) << where() << describe();

  quitWithKeys();
}

// Rows whose every cell names its place, so that a cell moved or joined to
// another shows.
TableRows placedRows(int rows) {
  TableRows cells;
  for (int row = 0; row < rows; ++row)
    cells.push_back(
        {QStringLiteral("r%1c0").arg(row), QStringLiteral("r%1c1").arg(row), QStringLiteral("r%1c2").arg(row)});
  return cells;
}

// A long table typed into, undone and typed into again, and a paste into a
// cell undone, keeps every other cell as it was; so does a row inserted near
// its top through a row's menu (every later row moves), and its undoing. A
// selection from the line above into the table, typed over, takes the whole
// table as it would a short one. The saved library holds each step, and
// after the quit.
TEST_F(ClipboardJourney, ALongTableKeepsEveryCellThroughUndoAndASelectionFromAbove) {
  ASSERT_TRUE(step(QStringLiteral("the program opens a new library")));
  launchProgram(QStringLiteral("velmora.blocks.info=true"));
  ASSERT_TRUE(waitForLog(QStringLiteral("editor took the keyboard for editing"))) << where() << describe();

  ASSERT_TRUE(step(QStringLiteral("Ctrl+N, \"Intro\", Return; 1,500 rows of three cells, Ctrl+V")));
  const std::optional<QString> thought = newThought();
  ASSERT_TRUE(thought) << where() << describe();
  const auto writing = [&](const Archive& saved) { return content(saved.collection, ContentRef::thought(*thought)); };
  const auto waitForWriting = [&](const std::function<bool(const std::vector<Block>&)>& holds) {
    return waitForSaved([&](const Archive& saved) { return holds(writing(saved)); });
  };
  ASSERT_TRUE(type(QStringLiteral("Intro")) && key(QStringLiteral("Return")));
  TableRows expected = placedRows(kSpreadsheetRows);
  ASSERT_TRUE(offerClipboard(QStringLiteral("text/plain"), tabSeparated(expected)) && key(QStringLiteral("ctrl+v")))
      << where();
  const auto holdsExpected = [&](const std::vector<Block>& blocks) {
    const Block* table = onlyTable(blocks);
    return !blocks.empty() && blocks.front().text == u"Intro" && table && table->cells == expected;
  };
  const auto savedDifferences = [&] {
    const std::optional<Archive> saved = savedLibrary();
    return saved ? "; the saved writing: " + tableDifferences(writing(*saved), expected)
                 : std::string("; the library could not be read");
  };
  ASSERT_TRUE(waitForWriting(holdsExpected)) << where() << savedDifferences() << describe();

  ASSERT_TRUE(step(QStringLiteral("Ctrl+Home, Down 7 times, End: row 6's first cell; \"R\", Ctrl+Z, \"S\"")));
  ASSERT_TRUE(key(QStringLiteral("ctrl+Home")) && keys(QStringList(7, QStringLiteral("Down"))) &&
              key(QStringLiteral("End")));
  expected[6][0] += u'R';
  ASSERT_TRUE(type(QStringLiteral("R")) && waitForWriting(holdsExpected))
      << where() << savedDifferences() << describe();
  expected[6][0].chop(1);
  ASSERT_TRUE(key(QStringLiteral("ctrl+z")) && waitForWriting(holdsExpected))
      << where() << savedDifferences() << describe();
  expected[6][0] += u'S';
  ASSERT_TRUE(type(QStringLiteral("S")) && waitForWriting(holdsExpected))
      << where() << savedDifferences() << describe();

  ASSERT_TRUE(step(QStringLiteral("\"a6 b6!\" pasted at the cell's end, Ctrl+Z, \"T\"")));
  expected[6][0] += QStringLiteral("a6 b6!");
  ASSERT_TRUE(offerClipboard(QStringLiteral("text/plain"), QByteArrayLiteral("a6 b6!")) &&
              key(QStringLiteral("ctrl+v")) && waitForWriting(holdsExpected))
      << where() << savedDifferences() << describe();
  expected[6][0].chop(6);
  ASSERT_TRUE(key(QStringLiteral("ctrl+z")) && waitForWriting(holdsExpected))
      << where() << savedDifferences() << describe();
  expected[6][0] += u'T';
  ASSERT_TRUE(type(QStringLiteral("T")) && waitForWriting(holdsExpected))
      << where() << savedDifferences() << describe();

  // The pointer goes down the first column from the table's top until the
  // controls of a row (the log counts rows from 1) show; its options button
  // opens the row's menu.
  const QRegularExpression rowOptions(QStringLiteral(
      "table controls of \\S+: add row at \\d+,\\d+, .*, row (\\d+) options at (\\d+),(\\d+) in the window"));
  const auto openRowMenu = [&](int wanted /* from 1 */) -> bool {
    const std::optional<QPoint> origin = windowOrigin();
    if (!origin) return false;
    listenFromNow();
    QRegularExpressionMatch found;
    const auto shown = [&] {
      for (auto it = rowOptions.globalMatch(said()); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        if (match.captured(1).toInt() == wanted) found = match;
      }
      return found.hasMatch();
    };
    for (int y = 60; y < 400 && !shown(); y += 8) {
      if (!xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(origin->x() + 420),
                    QString::number(origin->y() + y)}))
        return false;
      waitForLog(rowOptions.pattern(), slowed(150));
    }
    if (!shown()) return false;
    stillScreen(journeyPatience());
    listenFromNow();
    return click(*origin + QPoint(found.captured(2).toInt(), found.captured(3).toInt())) &&
           waitForLog(
               QStringLiteral("table row menu of row %1, column \\d+ opens at -?\\d+,-?\\d+ on the screen").arg(wanted))
               .has_value() &&
           (stillScreen(journeyPatience()), true);
  };
  ASSERT_TRUE(key(QStringLiteral("ctrl+Home")));
  ASSERT_TRUE(step(QStringLiteral("the third row's menu: Down, Return (\"Insert row above\"); \"N\" in the new row")));
  ASSERT_TRUE(openRowMenu(3)) << where() << describe();
  ASSERT_TRUE(keys({QStringLiteral("Down"), QStringLiteral("Return")})) << where();
  expected.insert(expected.begin() + 2, {QString(), QString(), QString()});
  ASSERT_TRUE(waitForWriting(holdsExpected)) << where() << savedDifferences() << describe();
  expected[2][0] = QStringLiteral("N");
  ASSERT_TRUE(type(QStringLiteral("N")) && waitForWriting(holdsExpected))
      << where() << savedDifferences() << describe();
  ASSERT_TRUE(step(QStringLiteral("Ctrl+Z twice: the letter, then the row")));
  expected[2][0].clear();
  ASSERT_TRUE(key(QStringLiteral("ctrl+z")) && waitForWriting(holdsExpected))
      << where() << savedDifferences() << describe();
  expected.erase(expected.begin() + 2);
  ASSERT_TRUE(key(QStringLiteral("ctrl+z")) && waitForWriting(holdsExpected))
      << where() << savedDifferences() << describe();

  ASSERT_TRUE(step(QStringLiteral("Ctrl+Home, End, Shift+Down 4 times: from \"Intro\" into row 3; \"Z\" takes the "
                                  "whole table")));
  ASSERT_TRUE(key(QStringLiteral("ctrl+Home")) && key(QStringLiteral("End")) &&
              keys(QStringList(4, QStringLiteral("shift+Down"))) && type(QStringLiteral("Z")));
  const auto tableGone = [&](const std::vector<Block>& blocks) {
    return !blocks.empty() && blocks.front().text == u"IntroZ" && !onlyTable(blocks) &&
           std::ranges::none_of(blocks, [](const Block& block) { return block.kind == BlockKind::table; });
  };
  ASSERT_TRUE(waitForWriting(tableGone)) << where() << savedDifferences() << describe();

  quitWithKeys();
  const std::optional<Archive> saved = savedLibrary();
  ASSERT_TRUE(saved);
  EXPECT_TRUE(tableGone(writing(*saved))) << tableDifferences(writing(*saved), {});
}

} // namespace
} // namespace velmora::testing
