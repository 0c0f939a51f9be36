// The element editor over a live editor: its fields by kind, the address
// rule, captions and their marks, equations beyond the limits, a table of
// contents, a file choice whose copy outlives the pop-up, and an equation
// typeset before it is written.
#include "Velmora/blocks/WritingElementEditor.h"
#include "Velmora/blocks/WritingEquationRenderer.h"
#include "Velmora/blocks/WritingEquations.h"
#include "Velmora/blocks/WritingFileImport.h"
#include "Velmora/pickers/views/EditorPickers.h"
#include "Velmora/pickers/views/SlashCommandController.h"
#include "Velmora/pickers/views/SlashCommandView.h"

#include "BlockControlsFixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using testing::BlockControlsPage;
using testing::paragraph;

// Drives the pop-up that edits an embedded block and checks what reaches the stored writing. The
// fixture seeds a page with blocks of several kinds; a test opens the pop-up by block id, fills
// its fields, calls `apply` or `cancelDraft`, and reads the result from the stored blocks, the
// error label or the recorded steps. Typesetting is held back by a waiting typesetter and file
// copies are waited for, so a test can close the pop-up, change the source or type in the writing
// before the answer comes. Tests about the keyboard first show and activate the page's window, as
// focus depends on it.
Block elementBlock(const QString& id, BlockKind kind, const QString& text = {},
                   std::optional<WritingMedia> media = std::nullopt) {
  Block block = Block::make(id, kind, text);
  block.media = std::move(media);
  return block;
}

// No file is written for this id here: the media is a record only, enough for tests that read its
// name or check that the block still has it.
WritingMedia storedMedia() {
  WritingMedia media;
  media.assetID = QString(64, u'd');
  media.name = u"Photo.png"_qs;
  media.mimeType = u"image/png"_qs;
  media.byteCount = 4;
  return media;
}

struct ElementEditorTest : ::testing::Test {
  ElementEditorTest()
      : page({elementBlock(u"I"_qs, BlockKind::image, u"Caption"_qs, storedMedia()),
              elementBlock(u"B"_qs, BlockKind::bookmark), elementBlock(u"A"_qs, BlockKind::audio),
              elementBlock(u"Q"_qs, BlockKind::equation, u"x^2"_qs), elementBlock(u"T"_qs, BlockKind::contents),
              paragraph(u"P"_qs, u"end"_qs)}) {
    // The caption gets a bold mark over its first three letters, "Cap", so that a test can tell
    // whether applying kept it.
    Block captioned = page.coordinator().lastBlocks().front();
    captioned.marks = {TextMark{.start = 0, .length = 3}};
    captioned.marks[0].bold = true;
    std::vector<Block> blocks = page.coordinator().lastBlocks();
    // Copied before the first block is replaced, since `persist` takes the blocks both after and
    // before the change.
    const std::vector<Block> previous = blocks;
    blocks.front() = captioned;
    page.coordinator().render(blocks, true, {}, true);
    page.coordinator().persist(blocks, previous, u"Bold"_qs, false);
    // Settled here, so the mark is in the stored writing before the test's own edits begin.
    page.live().settle();
  }
  WritingElementEditor* open(const QString& id) {
    WritingElementEditor* editor = page.blocks->presentElement(id, Appearance::light);
    // EXPECT and not ASSERT, which cannot be used in a function that returns a value: a null is
    // reported and still handed back.
    EXPECT_NE(editor, nullptr);
    return editor;
  }
  // The page's window, shown and made active, so keys reach what has focus.
  QWidget* shownActive() {
    QWidget* window = page.view().window();
    window->show();
    window->activateWindow();
    QCoreApplication::processEvents();
    return window;
  }
  // What a typesetter answers with for a formula it could set.
  static QImage typesetFormula() {
    QImage typeset(40, 20, QImage::Format_ARGB32_Premultiplied);
    typeset.fill(Qt::black);
    return typeset;
  }
  // An id that is not found gives a default Block. The cast is needed because `page` is const
  // inside this method, while `live` is called on a mutable page.
  Block stored(const QString& id) const {
    for (const Block& block : const_cast<BlockControlsPage&>(page).live().stored())
      if (block.id == id) return block;
    return {};
  }
  BlockControlsPage page;
};

TEST_F(ElementEditorTest, FieldsByKind) {
  WritingElementEditor* bookmark = open(u"B"_qs);
  ASSERT_TRUE(bookmark);
  // A bookmark has an address and a label but takes no file, so there is no button to choose one.
  EXPECT_EQ(bookmark->chooseButton(), nullptr);
  ASSERT_TRUE(bookmark->caption());
  EXPECT_EQ(bookmark->caption()->placeholderText(), u"Label (optional)"_qs);
  EXPECT_EQ(bookmark->address()->accessibleName(), u"Web address"_qs);

  WritingElementEditor* image = open(u"I"_qs);
  ASSERT_TRUE(image);
  // The button says "Replace" because the image already has a stored file. That file is named in
  // the label and not in the address field, which stays empty.
  EXPECT_EQ(image->chooseButton()->text(), u"Replace file…"_qs);
  EXPECT_EQ(image->fileLabel()->text(), u"Photo.png"_qs);
  EXPECT_TRUE(image->address()->text().isEmpty());
  EXPECT_EQ(image->caption()->placeholderText(), u"Caption (optional)"_qs);

  WritingElementEditor* equation = open(u"Q"_qs);
  ASSERT_TRUE(equation && equation->source());
  EXPECT_EQ(equation->source()->toPlainText(), u"x^2"_qs);
  // An equation has a source field in place of the address, so the accessor gives null and must be
  // checked before use on other kinds.
  EXPECT_EQ(equation->address(), nullptr);
}

TEST_F(ElementEditorTest, TheSourceFieldTakesTheKeyboardBackFromAClosingPicker) {
  QWidget* window = shownActive();
  ASSERT_EQ(QApplication::activeWindow(), window);
  WritingElementEditor* equation = open(u"Q"_qs);
  ASSERT_TRUE(equation && equation->source());
  // What a slash picker does as it closes after running its command.
  page.view().setFocus();
  // Events run before the check, so the field may also take the focus back a moment later.
  QCoreApplication::processEvents();
  EXPECT_TRUE(equation->source()->hasFocus());
}

TEST_F(ElementEditorTest, AddressesMustBePlainWebAddresses) {
  // The first is refused for its scheme, the second for the user name and password in an otherwise
  // accepted https address. Neither may leave media on the block.
  for (const QString& refused : {u"ftp://example.org/a.mp3"_qs, u"https://me:pw@example.org/a.mp3"_qs}) {
    WritingElementEditor* editor = open(u"A"_qs);
    ASSERT_TRUE(editor);
    editor->address()->setText(refused);
    editor->apply();
    EXPECT_EQ(editor->errorLabel()->text(), WritingElementEditor::kAddressMessage);
    EXPECT_FALSE(editor->errorLabel()->isHidden());
    EXPECT_FALSE(stored(u"A"_qs).media);
    // A refused apply leaves the draft open, so it is dropped before the next address is tried in
    // a new pop-up.
    editor->cancelDraft();
  }
  WritingElementEditor* editor = open(u"A"_qs);
  // The spaces and the newline around the address are trimmed before it is checked and stored.
  editor->address()->setText(u"  https://example.org/song.mp3 \n"_qs);
  editor->apply();
  const Block audio = stored(u"A"_qs);
  ASSERT_TRUE(audio.media);
  EXPECT_EQ(audio.media->remoteURL, u"https://example.org/song.mp3"_qs);
  // The name comes from the host and not from "song.mp3", and the type is the general one for
  // audio.
  EXPECT_EQ(audio.media->name, u"example.org"_qs);
  EXPECT_EQ(audio.media->mimeType, u"audio/*"_qs);
  EXPECT_EQ(page.live().newestStep().label, u"Edit audio"_qs);
}

TEST_F(ElementEditorTest, AnUnchangedCaptionKeepsItsMarksAndAChangedOneLosesThem) {
  WritingElementEditor* editor = open(u"I"_qs);
  // Nothing was edited, so the caption's text is the same and its mark stays valid.
  editor->apply();
  EXPECT_EQ(stored(u"I"_qs).marks.size(), 1u);
  EXPECT_TRUE(stored(u"I"_qs).media);
  editor = open(u"I"_qs);
  // A mark is a range of positions: kept over this text, start 0 and length 3 would make "New"
  // bold where "Cap" was meant. A changed caption therefore drops its marks.
  editor->caption()->setText(u"New caption"_qs);
  editor->apply();
  EXPECT_EQ(stored(u"I"_qs).text, u"New caption"_qs);
  EXPECT_TRUE(stored(u"I"_qs).marks.empty());
  // Emptying the address keeps the stored file.
  EXPECT_TRUE(stored(u"I"_qs).media);
}

TEST_F(ElementEditorTest, EquationsBeyondTheLimitsAreRefused) {
  WritingElementEditor* editor = open(u"Q"_qs);
  // The braces are balanced, 41 opening and 41 closing, so depth alone is the reason for the
  // refusal.
  editor->source()->setPlainText(QString(41, u'{') + QString(41, u'}'));
  editor->apply();
  EXPECT_EQ(editor->errorLabel()->text(), WritingEquations::kTooDeep);
  EXPECT_EQ(stored(u"Q"_qs).text, u"x^2"_qs);
  // The same pop-up is still in use after the refusal. An empty source is accepted and, with no
  // renderer set in this test, is in the stored block right after `apply`.
  editor->source()->setPlainText(QString());
  editor->apply();
  EXPECT_EQ(stored(u"Q"_qs).text, QString());
}

// Keeps the requests for the test to answer.
struct WaitingTypesetter final : EquationTypesetting {
  void typeset(const QString& source, bool, Completion completion) override {
    requests.emplace_back(source, std::move(completion));
  }
  // Answers the oldest request first and needs at least one waiting.
  void answer(EquationOutcome outcome) {
    auto [source, completion] = std::move(requests.front());
    // The request leaves the list before its completion runs, so a completion that asks for
    // another formula does not disturb the one being answered.
    requests.erase(requests.begin());
    completion(std::move(outcome));
    testing::drainEvents();
  }
  std::vector<std::pair<QString, Completion>> requests;
};

TEST_F(ElementEditorTest, AnEquationIsTypesetBeforeApplyWritesIt) {
  WaitingTypesetter typesetter;
  // The renderer refers to the typesetter, which is declared first and so destroyed last.
  WritingEquationRenderer equations(typesetter);
  const QImage typeset = typesetFormula();

  // An error keeps the pop-up open with MathJax's words; nothing is written.
  WritingElementEditor* editor = open(u"Q"_qs);
  editor->setEquations(&equations);
  editor->source()->setPlainText(u"\\frac{a}{"_qs);
  editor->apply();
  EXPECT_FALSE(editor->finished());
  ASSERT_EQ(typesetter.requests.size(), 1u);
  // An outcome is an image or an error text: an empty image with words is a refusal, an image with
  // no text a success.
  typesetter.answer({{}, u"Missing close brace"_qs});
  EXPECT_EQ(editor->errorLabel()->text(), u"Missing close brace"_qs);
  EXPECT_FALSE(editor->finished());
  EXPECT_EQ(stored(u"Q"_qs).text, u"x^2"_qs);

  // An answer for a source changed since Apply is dropped.
  editor->source()->setPlainText(u"y"_qs);
  editor->apply();
  editor->source()->setPlainText(u"y^3"_qs);
  // Only the pop-up drops this answer, writing neither "y" nor "y^3". The renderer keeps the image
  // for "y", which the next step relies on.
  typesetter.answer({typeset, std::nullopt});
  EXPECT_FALSE(editor->finished());
  EXPECT_EQ(stored(u"Q"_qs).text, u"x^2"_qs);

  // Known by now: written at once.
  editor->source()->setPlainText(u"y"_qs);
  editor->apply();
  EXPECT_TRUE(editor->finished());
  EXPECT_EQ(stored(u"Q"_qs).text, u"y"_qs);

  // An answer arriving after the pop-up closed is dropped.
  editor = open(u"Q"_qs);
  editor->setEquations(&equations);
  editor->source()->setPlainText(u"z"_qs);
  editor->apply();
  // The block still holds "y" from the step before, so a late write of "z" would show in the last
  // check.
  editor->cancelDraft();
  typesetter.answer({typeset, std::nullopt});
  EXPECT_EQ(stored(u"Q"_qs).text, u"y"_qs);
}

// Apply hands the keyboard back to the writing at once, as the typesetter
// takes its time: what is typed on lands in the writing, not in the pop-up.
TEST_F(ElementEditorTest, KeysTypedWhileTheFormulaIsTypesetReachTheWriting) {
  WaitingTypesetter typesetter;
  WritingEquationRenderer equations(typesetter);
  const QImage typeset = typesetFormula();
  QWidget* window = shownActive();
  ASSERT_EQ(QApplication::activeWindow(), window);

  WritingElementEditor* editor = open(u"Q"_qs);
  editor->setEquations(&equations);
  editor->source()->setPlainText(u"a+b"_qs);
  // The button takes the focus first, as with a real click, so the pop-up holds the keyboard when
  // Apply is pressed.
  editor->applyButton()->setFocus();
  editor->applyButton()->click();
  ASSERT_EQ(typesetter.requests.size(), 1u);
  // Hidden but not gone: the pop-up still has to receive the typesetter's answer, and may have to
  // come back with an error.
  EXPECT_FALSE(editor->isVisible());
  EXPECT_TRUE(page.view().hasFocus());
  const QString before = page.live().shownText();
  // The keys go to whichever widget has the focus, so they would miss the writing if the pop-up
  // had kept it.
  testing::keyClicks(QApplication::focusWidget(), u"xyz"_qs);
  EXPECT_NE(page.live().shownText(), before);
  EXPECT_TRUE(page.live().shownText().contains(u"xyz"_qs));

  typesetter.answer({typeset, std::nullopt});
  EXPECT_EQ(stored(u"Q"_qs).text, u"a+b"_qs);
  // Writing the formula redraws its block, and that must not take the focus from someone typing.
  EXPECT_TRUE(page.view().hasFocus());

  // A formula it refuses brings the pop-up back with its words.
  editor = open(u"Q"_qs);
  editor->setEquations(&equations);
  editor->source()->setPlainText(u"\\frac{a}{"_qs);
  editor->apply();
  EXPECT_FALSE(editor->isVisible());
  typesetter.answer({{}, u"Missing close brace"_qs});
  EXPECT_TRUE(editor->isVisible());
  EXPECT_EQ(editor->errorLabel()->text(), u"Missing close brace"_qs);
  EXPECT_TRUE(editor->source()->hasFocus());
  EXPECT_EQ(stored(u"Q"_qs).text, u"a+b"_qs);
}

// The saved formula is drawn again when its typesetting ends; a slash
// command typed after it meanwhile keeps its picker, and Return turns the
// block the command is in.
TEST_F(ElementEditorTest, ASlashPickerShowingWhenTheFormulaIsTypesetStaysOpen) {
  EditorPickers pickers(page.page.controls);
  WaitingTypesetter typesetter;
  WritingEquationRenderer equations(typesetter);
  const QImage typeset = typesetFormula();
  QWidget* window = shownActive();
  ASSERT_EQ(QApplication::activeWindow(), window);

  WritingElementEditor* editor = open(u"Q"_qs);
  editor->setEquations(&equations);
  editor->source()->setPlainText(u"a+b"_qs);
  editor->applyButton()->click();
  ASSERT_EQ(typesetter.requests.size(), 1u);
  // The focus is back in the writing by now, so the command lands in a block other than the
  // equation.
  testing::keyClicks(QApplication::focusWidget(), u"/callo"_qs);
  testing::drainEvents();
  SlashCommandController* picker = pickers.slashCommands();
  ASSERT_NE(picker, nullptr);
  ASSERT_NE(picker->blockID(), u"Q"_qs);
  const QString commandBlock = picker->blockID();

  typesetter.answer({typeset, std::nullopt});
  ASSERT_EQ(stored(u"Q"_qs).text, u"a+b"_qs);
  // Asked for again and not reused: had the redraw closed the picker, the earlier pointer would no
  // longer be valid.
  picker = pickers.slashCommands();
  ASSERT_NE(picker, nullptr);
  EXPECT_EQ(picker->blockID(), commandBlock);
  EXPECT_EQ(picker->prefix(), u"/callo"_qs);
  ASSERT_TRUE(picker->view() && picker->view()->isVisible());

  // "/callo" is only the beginning of the command's name, yet Return picks the callout. The typed
  // command is removed, which leaves the block's text empty.
  testing::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  testing::drainEvents();
  page.live().settle();
  EXPECT_EQ(pickers.slashCommands(), nullptr);
  EXPECT_EQ(stored(commandBlock).kind, BlockKind::callout);
  EXPECT_EQ(stored(commandBlock).text, QString());
}

TEST_F(ElementEditorTest, ATableOfContentsRecordsNothing) {
  // A table of contents has nothing to edit, so applying it closes the pop-up without adding a
  // step.
  const std::size_t steps = page.live().steps();
  WritingElementEditor* editor = open(u"T"_qs);
  editor->apply();
  EXPECT_TRUE(editor->finished());
  EXPECT_EQ(page.live().steps(), steps);
}

TEST_F(ElementEditorTest, AChosenFileIsCopiedOnApplyAndDroppedAfterClosing) {
  QTemporaryDir folder;
  QFile file(folder.filePath(u"Song.m4a"_qs));
  file.open(QIODevice::WriteOnly);
  file.write("not much of a song");
  file.close();
  const auto run = [&](bool closeFirst) {
    // The pop-up may be deleted once it is closed or done, so it is held by a QPointer and tested
    // before each use in the waiting loop.
    QPointer<WritingElementEditor> editor = open(u"A"_qs);
    // Stands in for the file dialog and answers at once with the path, within `chooseFile`.
    editor->fileChooser = [&](QWidget*, const QString& title, const QString&, auto done) {
      EXPECT_EQ(title, u"Choose audio"_qs);
      done(file.fileName());
    };
    editor->chooseFile();
    EXPECT_EQ(editor->fileLabel()->text(), u"Song.m4a"_qs);
    editor->apply();
    EXPECT_TRUE(editor->importing());
    EXPECT_EQ(editor->applyButton()->text(), u"Adding…"_qs);
    if (closeFirst) editor->cancelDraft();
    // Copies run one at a time: once a later copy is done, this one is too
    // and its answer is queued. Waiting on that, not on a fixed time, lets a
    // busy machine copy slowly.
    const auto later = WritingFileImport::of(*page.live().store)
                           .copy(file.fileName(), WritingFileImport::typeOf(file.fileName()).mimeType);
    QElapsedTimer waited;
    waited.start();
    // The minute is only an upper bound. Events must be drained in the loop, since the pop-up
    // learns through them that its copy is done.
    while ((!later.isFinished() || (editor && editor->importing())) && waited.elapsed() < 60000) {
      QThread::msleep(2);
      testing::drainEvents();
    }
    testing::drainEvents();
    EXPECT_TRUE(later.isFinished());
    EXPECT_FALSE(editor && editor->importing());
    page.live().settle();
  };
  // The closed run comes first, while the block is still empty: media found after it could only
  // come from the dropped copy.
  run(true);
  EXPECT_FALSE(stored(u"A"_qs).media);
  run(false);
  ASSERT_TRUE(stored(u"A"_qs).media);
  EXPECT_EQ(stored(u"A"_qs).media->name, u"Song.m4a"_qs);
}

TEST_F(ElementEditorTest, NothingOpensWhileTheEditorMayNotChangeItsBlocks) {
  page.view().setReadOnly(true);
  // Called directly, because `open` would report the expected null as a failure.
  EXPECT_EQ(page.blocks->presentElement(u"B"_qs, Appearance::light), nullptr);
}

} // namespace
} // namespace velmora
