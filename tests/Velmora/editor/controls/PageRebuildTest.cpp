// The page a person looks at after the document is built anew: the writing
// keeps its place on the page and the controls over it keep theirs.
#include "ControlsFixture.h"

#include "Velmora/controls/look/EditorControlButton.h"
#include "Velmora/editor/controls/GutterControls.h"

#include <QTextFrame>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using testing::ControlsPage;
using testing::drainEvents;

// Where the text of every paragraph starts on the page, and where every
// shown overlay control stands.
struct PageLayout {
  std::vector<QRectF> lines;
  std::vector<std::pair<QString, QRect>> controls;
  friend bool operator==(const PageLayout&, const PageLayout&) = default;
};

std::ostream& operator<<(std::ostream& out, const PageLayout& layout) {
  for (const QRectF& line : layout.lines)
    out << "line " << line.x() << "," << line.y() << " " << line.width() << "x" << line.height() << "; ";
  for (const auto& [name, frame] : layout.controls)
    out << name.toStdString() << " " << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height()
        << "; ";
  return out;
}

PageLayout layoutOf(ControlsPage& page) {
  PageLayout layout;
  BlockTextView& view = page.view();
  for (const Block& block : page.live.coordinator().lastBlocks())
    if (const std::optional<QRectF> line = view.lineRect(block.id)) layout.lines.push_back(*line);
  page.controls.forEachOverlayButton([&](EditorControlButton& button) {
    if (!button.isHidden()) layout.controls.emplace_back(button.accessibleName(), button.geometry());
  });
  return layout;
}

TEST(PageRebuild, TheWritingAndItsControlsKeepTheirPlaceAfterTheDocumentIsBuiltAgain) {
  ControlsPage page({Block::make("N", BlockKind::numbered, "one"), Block::make("B", BlockKind::bullet, "Tomatoes"),
                     Block::make("T", BlockKind::todo, "buy seeds"), Block::make("C", BlockKind::callout, "keep"),
                     Block::make("P", BlockKind::paragraph, "plain words")});
  page.controls.setPointerInsideEditor(true);
  page.controls.setHoveredBlock(QString("B"));
  page.controls.updateControls();
  const PageLayout first = layoutOf(page);
  ASSERT_EQ(first.lines.size(), 5u);
  // The writing stands inside the page, clear of the gutter.
  ASSERT_GE(first.lines.front().x(), page.view().writingLeft() - 0.5);
  ASSERT_GT(page.view().writingLeft(), 40);
  ASSERT_FALSE(first.controls.empty());

  // Every full render clears the document; the width never changes.
  for (int round = 0; round < 2; ++round) {
    page.live.coordinator().render(page.live.coordinator().lastBlocks(), false);
    page.controls.updateControls();
    EXPECT_EQ(layoutOf(page), first) << "at once, round " << round;
    drainEvents();
    page.controls.updateControls();
    EXPECT_EQ(layoutOf(page), first) << "after the events, round " << round;
  }
  // Whatever else leaves the document with a frame of its own (Qt's
  // defaults), the next layout pass puts the page back.
  QTextFrameFormat bare;
  bare.setMargin(4);
  page.view().document()->rootFrame()->setFrameFormat(bare);
  drainEvents();
  page.controls.updateControls();
  EXPECT_EQ(layoutOf(page), first) << "after a frame of Qt's own";
}

} // namespace
} // namespace velmora
