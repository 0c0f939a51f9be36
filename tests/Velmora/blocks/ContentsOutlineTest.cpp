// A table of contents in a live editor follows the headings typed, retitled,
// turned into or removed after it was shown: every contents cell lists them
// and takes their height, each rewritten as its one character, while typing
// in an ordinary paragraph rewrites nothing but that paragraph.
#include "Velmora/editor/KindChanges.h"
#include "Velmora/editor/controls/ElementControls.h"
#include "Velmora/editor/document/DocumentEditorText.h"
#include "Velmora/editor/document/DocumentFormats.h"
#include "Velmora/editor/document/EditorValues.h"
#include "Velmora/editor/find/Folding.h"
#include "Velmora/editor/input/EditorKeys.h"

#include "BlockControlsFixture.h"

#include <QTextBlock>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using testing::BlockControlsPage;
using testing::keyClick;
using testing::keyClicks;
using testing::paragraph;

struct Change {
  int position;
  int removed;
  int added;
};

class ContentsOutline : public ::testing::Test {
protected:
  // Two tables of contents around an ordinary paragraph, an empty last line
  // to type in, and no heading yet.
  ContentsOutline()
      : page({Block::make(u"T1"_qs, BlockKind::contents, QString()), paragraph(u"P"_qs, u"Body"_qs),
              Block::make(u"T2"_qs, BlockKind::contents, QString()), paragraph(u"N"_qs, QString())}) {}

  // The heading texts a contents cell lists, as the document holds them.
  std::optional<std::vector<QString>> outlineOf(const QString& id) {
    const QTextDocument& document = *page.view().document();
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
      for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
        const QTextCharFormat format = it.fragment().charFormat();
        if (format.objectType() != kEditorObjectType) continue;
        const auto object = format.property(static_cast<int>(EditorKey::attachment)).value<EditorObject>();
        if (object.block.id != id) continue;
        std::vector<QString> texts;
        for (const Block& heading : object.outline) texts.push_back(heading.text);
        return texts;
      }
    return std::nullopt;
  }

  double heightOf(const QString& id) {
    page.refresh();
    const std::optional<QRectF> rect = ElementControls::elementRect(page.view(), id);
    return rect ? rect->height() : -1;
  }

  int cellPosition(const QString& id) {
    const std::optional<TextRange> range = page.coordinator().range(id);
    return range ? page.view().editorText().documentPosition(range->location) : -1;
  }

  // The document's changes while `typing` runs.
  std::vector<Change> changesWhile(const std::function<void()>& typing) {
    std::vector<Change> changes;
    const QMetaObject::Connection connection =
        QObject::connect(page.view().document(), &QTextDocument::contentsChange, page.view().document(),
                         [&](int position, int removed, int added) {
                           changes.push_back({position, removed, added});
                         });
    typing();
    QObject::disconnect(connection);
    return changes;
  }

  void caretAtEnd() { page.live().caretAt(page.view().editorText().length()); }

  BlockControlsPage page;
};

TEST_F(ContentsOutline, HeadingsTypedAfterTheContentsAreListedInEveryCell) {
  const double empty = heightOf(u"T1"_qs);
  EXPECT_EQ(outlineOf(u"T1"_qs), std::vector<QString>{});
  EXPECT_EQ(empty, 66);

  // "# " turns the last line into an empty heading, listed once it has text.
  caretAtEnd();
  keyClicks(&page.view(), u"# Intro"_qs);
  ASSERT_EQ(page.coordinator().lastBlocks().back().kind, BlockKind::heading1);
  for (const QString& cell : {u"T1"_qs, u"T2"_qs})
    EXPECT_EQ(outlineOf(cell), std::vector<QString>{u"Intro"_qs}) << cell.toStdString();

  // A second heading, from a new line, makes both cells taller.
  keyClick(&page.view(), Qt::Key_Return, u"\r"_qs);
  keyClicks(&page.view(), u"## Details"_qs);
  const std::vector<QString> two = {u"Intro"_qs, u"Details"_qs};
  EXPECT_EQ(outlineOf(u"T1"_qs), two);
  EXPECT_EQ(outlineOf(u"T2"_qs), two);
  EXPECT_EQ(heightOf(u"T1"_qs), 28 * 2 + 24);
  EXPECT_EQ(heightOf(u"T2"_qs), 28 * 2 + 24);

  // Retitled: the cells follow each character.
  keyClick(&page.view(), Qt::Key_Backspace);
  EXPECT_EQ(outlineOf(u"T1"_qs), (std::vector<QString>{u"Intro"_qs, u"Detail"_qs}));

  // Emptied: the heading leaves the list and the cells shrink again.
  for (int i = 0; i < 6; ++i) keyClick(&page.view(), Qt::Key_Backspace);
  EXPECT_EQ(outlineOf(u"T2"_qs), std::vector<QString>{u"Intro"_qs});
  EXPECT_EQ(heightOf(u"T2"_qs), empty);
}

TEST_F(ContentsOutline, AHeadingFromTheFormatBarOrRemovedWholeIsFollowed) {
  caretAtEnd();
  keyClicks(&page.view(), u"# Intro"_qs);
  // The body paragraph turned into a heading comes first, in document order.
  KindChanges::turnInto(page.coordinator(), BlockKind::heading3, {u"P"_qs});
  ASSERT_EQ(page.coordinator().lastBlocks()[1].kind, BlockKind::heading3);
  EXPECT_EQ(outlineOf(u"T1"_qs), (std::vector<QString>{u"Body"_qs, u"Intro"_qs}));

  // The last heading's whole text selected and deleted at once.
  const std::optional<TextRange> intro = page.coordinator().range(page.coordinator().lastBlocks().back().id);
  ASSERT_TRUE(intro);
  page.coordinator().setSelectedRange(*intro);
  keyClick(&page.view(), Qt::Key_Backspace);
  EXPECT_EQ(outlineOf(u"T1"_qs), std::vector<QString>{u"Body"_qs});
  EXPECT_EQ(outlineOf(u"T2"_qs), std::vector<QString>{u"Body"_qs});
  EXPECT_EQ(heightOf(u"T1"_qs), 66);
}

TEST_F(ContentsOutline, OnlyTheCellsCharactersAreRewritten) {
  caretAtEnd();
  keyClicks(&page.view(), u"# Intr"_qs);
  const int t1 = cellPosition(u"T1"_qs);
  const int t2 = cellPosition(u"T2"_qs);
  const QTextBlock heading = page.view().document()->lastBlock();

  // A character typed in the heading: the heading's paragraph, and each
  // cell as one character.
  const std::vector<Change> retitled = changesWhile([&] { keyClicks(&page.view(), u"o"_qs); });
  int cells = 0;
  for (const Change& change : retitled) {
    if (change.position == t1 || change.position == t2) {
      EXPECT_EQ(change.removed, 1);
      EXPECT_EQ(change.added, 1);
      ++cells;
    } else {
      EXPECT_GE(change.position, heading.position()) << change.position;
    }
  }
  EXPECT_EQ(cells, 2);

  // A character typed in the ordinary paragraph touches only that paragraph.
  const std::optional<TextRange> body = page.coordinator().range(u"P"_qs);
  ASSERT_TRUE(body);
  page.live().caretAt(body->location + 4); // after "Body"
  const std::vector<Change> typed = changesWhile([&] { keyClicks(&page.view(), u"x"_qs); });
  EXPECT_EQ(page.coordinator().lastBlocks()[1].text, u"Bodyx"_qs);
  EXPECT_FALSE(typed.empty());
  const QTextBlock paragraphBlock = page.view().document()->findBlock(cellPosition(u"P"_qs));
  for (const Change& change : typed) {
    EXPECT_GE(change.position, paragraphBlock.position()) << change.position;
    EXPECT_LE(change.position + change.removed, paragraphBlock.position() + paragraphBlock.length()) << change.position;
  }
  EXPECT_EQ(outlineOf(u"T1"_qs), std::vector<QString>{u"Intro"_qs});
}

// The cells list the headings folded away too, as the row targets over them
// and the menu of every heading do, whether the fold came first or the heading.
TEST(ContentsOutlineFolded, FoldedHeadingsStayListed) {
  BlockControlsPage page(
      {Block::make(u"T"_qs, BlockKind::contents, QString()), Block::make(u"G"_qs, BlockKind::toggle, u"Fold"_qs),
       Block::make(u"H"_qs, BlockKind::heading2, u"Hidden"_qs, {}, false, 1), paragraph(u"N"_qs, QString())});
  const auto listed = [&] {
    std::vector<QString> texts;
    const std::optional<TextRange> range = page.coordinator().range(u"T"_qs);
    if (!range) return texts;
    const QVariant* value = page.view().editorText().attributes(range->location).find(EditorKey::attachment);
    if (!value) return texts;
    for (const Block& heading : value->value<EditorObject>().outline) texts.push_back(heading.text);
    return texts;
  };
  Folding::setSectionCollapsed(page.coordinator(), u"G"_qs, true);
  EXPECT_EQ(listed(), std::vector<QString>{u"Hidden"_qs});

  page.live().caretAt(page.view().editorText().length());
  keyClicks(&page.view(), u"# Shown"_qs);
  EXPECT_EQ(listed(), (std::vector<QString>{u"Hidden"_qs, u"Shown"_qs}));

  // A folded heading retitled elsewhere (another editor, a card) reaches the cell.
  std::vector<Block> blocks = page.coordinator().lastBlocks();
  blocks[2].text = u"Renamed"_qs;
  page.coordinator().render(blocks, true);
  EXPECT_EQ(listed(), (std::vector<QString>{u"Renamed"_qs, u"Shown"_qs}));
}

} // namespace
} // namespace velmora
