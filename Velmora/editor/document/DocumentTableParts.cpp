// The space around the document's text tables, and the parts of a long
// table: text tables of one table block, one right under another with only
// a joint between them.
#include "Velmora/editor/document/DocumentEditorTextImpl.h"

#include "core/foundation/RawStrings.h"
#include "core/model/BlockKind.h"

#include <QAbstractTextDocumentLayout>
#include <QTextLayout>
#include <QTextTable>

#include <algorithm>
#include <cmath>

namespace velmora {

namespace {

// The text table of the root frame that holds `block`, if any.
QTextTable* outermostTable(const QTextBlock& block) {
  // As QTextCursor::currentTable() finds it, without making a cursor: the
  // cells' attributes ask this of every paragraph they read.
  QTextTable* table = nullptr;
  for (QTextFrame* frame = block.document()->frameAt(block.position()); frame && !table; frame = frame->parentFrame())
    table = qobject_cast<QTextTable*>(frame);
  while (table && table->parentFrame() != block.document()->rootFrame())
    table = qobject_cast<QTextTable*>(table->parentFrame());
  return table;
}

// The table block a text table shows: the one its first cell names.
QString tableBlockID(const QTextTable& table) {
  const QTextBlock first = table.document()->findBlock(table.firstPosition());
  return first.blockFormat().stringProperty(static_cast<int>(EditorKey::blockID));
}

bool partsOfOneTable(const QTextTable& above, const QTextTable& below) {
  const QString id = tableBlockID(above);
  return !id.isEmpty() && id == tableBlockID(below);
}

// The empty filler right after `table`, if that is what follows it.
QTextBlock fillerAfter(const QTextTable& table) {
  QTextCursor after = table.lastCursorPosition();
  if (!after.movePosition(QTextCursor::NextBlock)) return {};
  const QTextBlock block = after.block();
  if (block.length() != 1 || !DocumentFormats::isFiller(block.blockFormat())) return {};
  return block;
}

// A code block's frame and a callout's background are painted into the
// block's space below its text.
bool paintsIntoItsSpaceBelow(const QTextBlock& block) {
  const QString kind = block.blockFormat().property(static_cast<int>(EditorKey::blockKind)).toString();
  return kind == QLatin1StringView(rawString(BlockKind::code)) ||
         kind == QLatin1StringView(rawString(BlockKind::callout));
}

} // namespace

namespace {
constexpr char kRowOffsetName[] = "velmoraRowOffset";
} // namespace

int rowOffsetOf(const QTextTable& table) {
  return table.property(kRowOffsetName).toInt();
}

void setRowOffset(QTextTable& table, int offset) {
  table.setProperty(kRowOffsetName, offset == 0 ? QVariant() : QVariant(offset));
}

QTextTable* partBelow(const QTextTable& table) {
  const QTextBlock filler = fillerAfter(table);
  if (!filler.isValid() || !filler.next().isValid()) return nullptr;
  const QTextBlock next = filler.next();
  QTextTable* below = outermostTable(next);
  if (!below || below->firstPosition() != next.position() || !partsOfOneTable(table, *below)) return nullptr;
  return below;
}

QTextTable* partAbove(const QTextTable& table) {
  const QTextBlock filler = table.document()->findBlock(table.firstPosition()).previous();
  if (!filler.isValid() || filler.position() == 0) return nullptr;
  QTextTable* above = outermostTable(filler.previous());
  if (!above || partBelow(*above) != &table) return nullptr;
  return above;
}

QTextTable* tablePartHolding(const QTextBlock& block) {
  return block.isValid() ? outermostTable(block) : nullptr;
}

bool isJointBetweenParts(const QTextBlock& block) {
  if (!block.isValid() || !DocumentFormats::isJoint(block.blockFormat()) || !block.previous().isValid()) return false;
  const QTextTable* above = outermostTable(block.previous());
  return above && fillerAfter(*above) == block && partBelow(*above);
}

std::optional<int> positionAcrossJoint(const QTextCursor& before, const QTextCursor& after, bool vertical) {
  const QTextBlock landed = after.block();
  const bool down = after.position() >= before.position();
  if (!vertical) {
    if (!isJointBetweenParts(landed)) return std::nullopt;
    const QTextBlock last = landed.previous();
    return down ? landed.next().position() : last.position() + last.length() - 1;
  }
  // Qt moves down out of a table's last row to the block after it (here the
  // joint) or into the next table's first cell, and up likewise: either way
  // the caret goes on into the next part in the column it came from.
  const QTextTable* from = outermostTable(before.block());
  if (!from) return std::nullopt;
  const QTextTable* target = down ? partBelow(*from) : partAbove(*from);
  if (!target || (!isJointBetweenParts(landed) && outermostTable(landed) != target)) return std::nullopt;
  const int column = std::clamp(from->cellAt(before).column(), 0, target->columns() - 1);
  const QTextTableCell cell = target->cellAt(down ? 0 : target->rows() - 1, column);
  const QTextBlock block = down ? cell.firstCursorPosition().block() : cell.lastCursorPosition().block();
  // At the same distance across as the caret stood.
  QAbstractTextDocumentLayout* layout = block.document()->documentLayout();
  const QTextLayout* lines = before.block().layout();
  const QTextLayout* targetLines = block.layout();
  if (!lines || !targetLines || lines->lineCount() == 0 || targetLines->lineCount() == 0)
    return down ? cell.firstPosition() : cell.lastPosition();
  const int inBlock = before.positionInBlock();
  const double x =
      layout->blockBoundingRect(before.block()).left() + lines->lineForTextPosition(inBlock).cursorToX(inBlock);
  const QTextLine line = down ? targetLines->lineAt(0) : targetLines->lineAt(targetLines->lineCount() - 1);
  return block.position() + line.xToCursor(x - layout->blockBoundingRect(block).left());
}

bool DocumentEditorText::Impl::acrossJoint(const QTextBlock& above, const QTextBlock& below) {
  if (!above.isValid() || !below.isValid() || above.next() == below) return false;
  const QTextTable* upper = outermostTable(above);
  return upper && partBelow(*upper) == outermostTable(below) && below.previous() == fillerAfter(*upper);
}

void DocumentEditorText::Impl::fitTableAbove(const QTextBlock& block) {
  if (!block.isValid() || block.position() == 0 || inTable(block)) return;
  // The table of the root frame that ends right before the block, if any.
  const QTextDocument* document = block.document();
  QTextFrame* frame = document->frameAt(block.position() - 1);
  while (frame && frame->parentFrame() != document->rootFrame()) frame = frame->parentFrame();
  if (auto* table = qobject_cast<QTextTable*>(frame)) fitBelow(*table, false);
}

double DocumentEditorText::Impl::tableMargin(const QTextTable& table) {
  const QTextTableFormat format = table.format();
  return format.hasProperty(kTableMarginProperty) ? format.doubleProperty(kTableMarginProperty) : format.topMargin();
}

void DocumentEditorText::Impl::fitBelow(QTextTable& table, bool joined) {
  QTextCursor after = table.lastCursorPosition();
  if (!after.movePosition(QTextCursor::NextBlock) || inTable(after.block())) return;
  QTextTableFormat format = table.format();
  // A joint takes no room; a filler that is no longer one takes its own.
  const QTextBlockFormat filler = after.block().blockFormat();
  if (DocumentFormats::isFiller(filler) && DocumentFormats::isJoint(filler) != joined)
    after.setBlockFormat(joined ? DocumentFormats::jointFormat() : DocumentFormats::fillerFormat());
  const double below = joined ? 0 : std::max(tableMargin(table), after.block().blockFormat().topMargin());
  if (format.bottomMargin() == below) return;
  format.setBottomMargin(below);
  table.setFormat(format);
}

void DocumentEditorText::Impl::fitAbove(QTextTable& table, bool joined) {
  const QTextBlock before = table.firstCursorPosition().block().previous();
  const double beforeBelow =
      before.isValid() && !inTable(before) && paintsIntoItsSpaceBelow(before) ? before.blockFormat().bottomMargin() : 0;
  QTextTableFormat format = table.format();
  // Joined, the part rises by the two outer borders Qt lays out between two
  // tables (each a whole pixel), so that its first row stands as far below
  // the last row above as any row below another.
  const double above = joined ? -2 * std::ceil(format.border()) : tableMargin(table) + beforeBelow;
  if (format.topMargin() == above) return;
  format.setTopMargin(above);
  table.setFormat(format);
}

void DocumentEditorText::Impl::fitTableBelow(const QTextBlock& block) {
  const QTextBlock next = block.next();
  if (!next.isValid() || inTable(block) || !inTable(next)) return;
  QTextTable* table = outermostTable(next);
  if (table && table->firstCursorPosition().block() == next) fitAbove(*table, false);
}

QTextTable* DocumentEditorText::Impl::tableOf(const QTextBlock& block) {
  return outermostTable(block);
}

QString DocumentEditorText::Impl::blockIDOf(const QTextTable& table) {
  return tableBlockID(table);
}

} // namespace velmora
