// The edit recorder tells character edits from attribute-only changes (the
// document reports both alike), keeps at most two, in editor text
// positions, and keeps none of the editor's own renders and passes.
#include "EditorTestSupport.h"

#include "Velmora/editor/EditRecorder.h"

#include <QTextCursor>

#include <gtest/gtest.h>

namespace velmora::testing {
namespace {

struct Recorded {
  QTextDocument document;
  DocumentEditorText text{&document};
  std::unique_ptr<EditRecorder> recorder;
  int changes = 0;

  explicit Recorded(const std::vector<Block>& blocks) {
    guiApplication();
    text.setContent(BlockTypography::render(blocks, testContext()));
    recorder = std::make_unique<EditRecorder>(text);
    recorder->setCharactersChanged([this] { ++changes; });
  }
  void type(qsizetype at, const QString& typed) {
    QTextCursor cursor(&document);
    cursor.setPosition(text.documentPosition(at));
    cursor.insertText(typed);
  }
};

TEST(EditRecorder, KeepsCharacterEditsInTextPositions) {
  Block table = block("T", BlockKind::table);
  table.cells = {{"a"}};
  Recorded recorded({block("A", BlockKind::paragraph, "one"), table, block("C", BlockKind::paragraph, "end")});
  // After the table the document counts a block the text does not have.
  const qsizetype end = recorded.text.length();
  recorded.type(end, "!");
  ASSERT_EQ(recorded.recorder->edits().size(), 1u);
  EXPECT_EQ(recorded.recorder->edits().front(), (WritingCharacterEdit{{end, 1}, 1}));
  EXPECT_TRUE(recorded.recorder->pending());
  EXPECT_EQ(recorded.recorder->mirror(), recorded.document.toRawText() + QChar(QChar::ParagraphSeparator));

  recorded.type(1, "x");
  recorded.type(2, "y");
  EXPECT_EQ(recorded.recorder->edits().size(), 2u);
  EXPECT_EQ(recorded.changes, 3);
  recorded.recorder->clear();
  EXPECT_FALSE(recorded.recorder->pending());
  EXPECT_TRUE(recorded.recorder->edits().empty());
}

TEST(EditRecorder, AttributeChangesAndTheEditorsOwnWorkAreNoEdits) {
  Recorded recorded({block("A", BlockKind::paragraph, "one two")});
  // A format change over characters, replacing none.
  QTextCursor cursor(&recorded.document);
  cursor.setPosition(0);
  cursor.setPosition(3, QTextCursor::KeepAnchor);
  QTextCharFormat bold;
  bold.setFontWeight(QFont::Bold);
  cursor.mergeCharFormat(bold);
  EXPECT_FALSE(recorded.recorder->pending());
  EXPECT_EQ(recorded.changes, 0);

  // Typing over a selection of the same length changes characters.
  cursor.insertText("ONE");
  EXPECT_TRUE(recorded.recorder->pending());
  recorded.recorder->clear();

  // A render changes characters without leaving an edit.
  recorded.recorder->setRendering(true);
  recorded.text.setContent(
      BlockTypography::render(std::vector<Block>{block("B", BlockKind::paragraph, "new")}, testContext()));
  recorded.recorder->setRendering(false);
  EXPECT_FALSE(recorded.recorder->pending());
  EXPECT_EQ(recorded.recorder->mirror(), recorded.document.toRawText() + QChar(QChar::ParagraphSeparator));

  // An attribute pass is not looked at.
  {
    AttributePass pass(*recorded.recorder);
    recorded.text.addAttributes({0, 3}, {{EditorKey::inlineBold, true}});
  }
  EXPECT_FALSE(recorded.recorder->pending());
  recorded.type(3, "s");
  EXPECT_EQ(recorded.recorder->edits().front(), (WritingCharacterEdit{{3, 1}, 1}));
}

} // namespace
} // namespace velmora::testing
