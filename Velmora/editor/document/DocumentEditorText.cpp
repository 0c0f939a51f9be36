/*
 * Presents a QTextDocument as plain attributed text whose positions leave out the fillers, the
 * empty blocks before a table or after a last one. Reads bring the filler list up to date, turn a
 * text position into a block, then walk paragraph by paragraph and take attributes from caches
 * keyed by Qt format index. Writes edit through cursors, and the document's contentsChange signal
 * moves the filler list along with them. Inside an open edit block that signal comes late, so an
 * in-place edit moves the list itself and has it searched again once the signal arrives. Position
 * conversions use the list as it stands, so ensureMap() has to run before them.
 */
#include "Velmora/editor/document/DocumentEditorText.h"

#include "Velmora/editor/document/DocumentEditorTextImpl.h"
#include "Velmora/editor/document/EditorObjectPainter.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextTable>

#include <algorithm>

namespace velmora {

// ---- AttributeChange

EditorAttributes AttributeChange::applied(const EditorAttributes& old, bool paragraphPart) const {
  // Works on one half at a time, paragraph keys or character keys. Setting gives that half of the
  // new attributes alone, so old keys missing from them are gone; adding keeps the old set and
  // overwrites key by key; removing returns the old set untouched when the key belongs to the
  // other half.
  switch (kind) {
  case Kind::set: return paragraphPart ? attributes.paragraphPart() : attributes.characterPart();
  case Kind::add: {
    EditorAttributes result = old;
    for (const auto& [k, value] : attributes)
      if (isParagraphKey(k) == paragraphPart) result.set(k, value);
    return result;
  }
  case Kind::remove: {
    if (isParagraphKey(key) != paragraphPart || !old.contains(key)) return old;
    EditorAttributes result = old;
    result.remove(key);
    return result;
  }
  }
  return old;
}

// The same change made on a detached text. The attributes are handed over whole here, without the
// split into halves that applied() makes.
void AttributeChange::applyTo(AttributedText& text, TextRange range) const {
  switch (kind) {
  case Kind::set: text.setAttributes(range, attributes); break;
  case Kind::add: text.addAttributes(range, attributes); break;
  case Kind::remove: text.removeAttribute(range, key); break;
  }
}

// The cell a paragraph's style names, or nothing when there is no style, the style names no cell,
// or the variant holds some other type. The type is compared first because value() on a foreign
// type would quietly give a default style.
std::optional<EditorTableCell> cellOf(const EditorAttributes& paragraph) {
  const QVariant* style = paragraph.find(EditorKey::paragraphStyle);
  if (!style || style->metaType() != QMetaType::fromType<EditorParagraphStyle>()) return std::nullopt;
  return style->value<EditorParagraphStyle>().cell;
}

// The row is kept twice, under tableRow and in the paragraph style's cell, and both must move
// together: row 2 moved by 3 has to read 5 in either place. An entry that is absent stays absent,
// so a paragraph outside a table comes back unchanged.
EditorAttributes withRowMoved(const EditorAttributes& paragraph, int delta) {
  EditorAttributes moved = paragraph;
  if (const QVariant* row = paragraph.find(EditorKey::tableRow))
    moved.set(EditorKey::tableRow, static_cast<qint64>(row->toLongLong() + delta));
  const QVariant* style = paragraph.find(EditorKey::paragraphStyle);
  if (style && style->metaType() == QMetaType::fromType<EditorParagraphStyle>()) {
    EditorParagraphStyle paragraphStyle = style->value<EditorParagraphStyle>();
    if (paragraphStyle.cell) {
      paragraphStyle.cell->row += delta;
      moved.set(EditorKey::paragraphStyle, QVariant::fromValue(paragraphStyle));
    }
  }
  return moved;
}

// Finds out whether a change is a pure row move by making that move on the old attributes and
// comparing. Rows 4 and 6 give 2 if nothing else differs; with any other difference, an equal row
// or a missing cell the answer is nothing, and not 0.
std::optional<int> rowMoveBetween(const EditorAttributes& old, const EditorAttributes& changed) {
  const std::optional<EditorTableCell> before = cellOf(old);
  const std::optional<EditorTableCell> after = cellOf(changed);
  if (!before || !after || after->row == before->row) return std::nullopt;
  const int delta = after->row - before->row;
  if (!(withRowMoved(old, delta) == changed)) return std::nullopt;
  return delta;
}

// ---- Impl: positions

DocumentEditorText::Impl::Impl(DocumentEditorText* owner, QTextDocument* document, const EditorAppearance& appearance)
    : self(owner), doc(document), formats(appearance), groupCursor(document) {
  // The document records no undo steps from here on, so an edit can't be taken back through
  // QTextDocument::undo().
  doc->setUndoRedoEnabled(false);
  EditorObjectPainter::install(doc);
  contentsChange =
      QObject::connect(doc, &QTextDocument::contentsChange, doc, [this](int position, int removed, int added) {
        markChanged();
        // Counted so that an edit can tell whether its own change has been announced yet:
        // replaceSettingLastLine() compares the count before and after.
        ++changesTold;
        // A change told late (at the end of an edit block) that the
        // positions already followed in part: found again whole.
        if (followedAhead) {
          followedAhead = false;
          mapDirty = true;
          staleFillers.reset();
        }
        // Returns at once if the map was just marked dirty above; otherwise the known positions
        // move in place and the changed part is noted for a closer look.
        followChange(position, removed, added);
        // A cleared document (QTextDocument::clear(), also under setPlainText()
        // and setHtml()) drops its formats, and their indexes mean others after.
        if (position == 0 && removed > 0 && doc->characterCount() <= 1) clearCaches();
      });
}

bool DocumentEditorText::Impl::inTable(const QTextBlock& block) {
  return QTextCursor(block).currentTable() != nullptr;
}

void DocumentEditorText::Impl::ensureMap() const {
  // Qt places the tables an edit writes among the document's frames only
  // once the edit ends: a filler read from them while the whole content is
  // being set is a guess, looked for again later. (A rewrite inside a group
  // closes the group's edit around itself, so its tables are placed.)
  const bool settled = settingContent == 0;
  if (mapDirty) {
    findAllFillers();
    staleFillers.reset();
    // While content is being set the map stays dirty, so the next call searches again instead of
    // trusting this result.
    mapDirty = !settled;
    return;
  }
  if (!staleFillers) return;
  const auto [from, to] = *staleFillers;
  staleFillers.reset();
  findFillersAround(from, to);
  if (!settled) mapDirty = true;
}

void DocumentEditorText::Impl::findAllFillers() const {
  fillers.clear();
  for (QTextFrame* frame : doc->rootFrame()->childFrames()) {
    if (!qobject_cast<QTextTable*>(frame)) continue;
    // The character before a table's first position ends the block in front of it. An empty block
    // has length 1, that end alone, so a longer one holds text and is an ordinary paragraph even
    // with the filler mark in its format.
    const QTextBlock before = doc->findBlock(frame->firstPosition() - 1);
    if (before.isValid() && before.length() == 1 && DocumentFormats::isFiller(before.blockFormat()))
      fillers.push_back(before.position());
  }
  // The other place for a filler: an empty marked block that closes the document right after a
  // table.
  const QTextBlock last = doc->lastBlock();
  if (last.length() == 1 && DocumentFormats::isFiller(last.blockFormat()) && last.previous().isValid() &&
      inTable(last.previous()))
    fillers.push_back(last.position());
  // Lookups search this list by halves and count one skipped character per entry, so it has to be
  // sorted, and a position listed twice would shift all text after it by one.
  std::sort(fillers.begin(), fillers.end());
  fillers.erase(std::unique(fillers.begin(), fillers.end()), fillers.end());
}

// The test of findAllFillers() for a single block. The mark in the format isn't enough: the block
// must also be empty and still stand before a root table or close the document after one, so
// typing into it or removing the table turns it into a paragraph.
bool DocumentEditorText::Impl::isFillerBlock(const QTextBlock& block) const {
  if (block.length() != 1 || !DocumentFormats::isFiller(block.blockFormat())) return false;
  const QTextBlock next = block.next();
  if (!next.isValid()) return block.previous().isValid() && inTable(block.previous());
  // Right before a table of the root frame: the frame holding the next
  // block, among the root's own, starts with it.
  QTextFrame* frame = doc->frameAt(next.position());
  while (frame && frame->parentFrame() != doc->rootFrame()) frame = frame->parentFrame();
  return frame && qobject_cast<QTextTable*>(frame) && frame->firstPosition() == next.position();
}

void DocumentEditorText::Impl::findFillersAround(int from, int to) const {
  // A block's filler state reads the block after it (and the last block the
  // one before it): the blocks from the one before the change to the one
  // after it are looked at again.
  QTextBlock first = doc->findBlock(std::clamp(from, 0, std::max(0, doc->characterCount() - 1)));
  if (!first.isValid()) first = doc->lastBlock();
  if (first.previous().isValid()) first = first.previous();
  QTextBlock last = doc->findBlock(std::clamp(to, 0, std::max(0, doc->characterCount() - 1)));
  if (!last.isValid()) last = doc->lastBlock();
  if (last.next().isValid()) last = last.next();
  const int start = first.position();
  const int end = last.position() + last.length();
  std::vector<int> found;
  for (QTextBlock block = first; block.isValid(); block = block.next()) {
    if (isFillerBlock(block)) found.push_back(block.position());
    if (block == last) break;
  }
  // Swaps the entries within the searched blocks for the ones just found, which come in document
  // order and so keep the list sorted. With fillers 3, 10, 20, a search from 8 to 15 that finds 11
  // leaves 3, 11, 20.
  const auto begin = std::lower_bound(fillers.begin(), fillers.end(), start);
  const auto stop = std::lower_bound(begin, fillers.end(), end);
  fillers.insert(fillers.erase(begin, stop), found.begin(), found.end());
}

// For an edit whose signal is still held back by an open edit block. The positions move now, and
// the flag makes the signal's handler search everything again, since following the same change a
// second time would move them twice.
void DocumentEditorText::Impl::followAhead(int position, int removed, int added) {
  markChanged();
  followChange(position, removed, added);
  followedAhead = true;
}

void DocumentEditorText::Impl::followChange(int position, int removed, int added) {
  if (mapDirty) return;
  // Numbers that don't fit the document can't be followed step by step, so the whole list is
  // searched again at the next read.
  if (position < 0 || removed < 0 || added < 0 || position + added > doc->characterCount()) {
    mapDirty = true;
    return;
  }
  // Fillers in the replaced part go, those after it move.
  const int delta = added - removed;
  // With fillers 5, 12, 30 and a change at 10 that removes 5 characters and adds 2, 5 stays, 12
  // lies in the removed part and goes, and 30 becomes 27. Whether the new text brought fillers of
  // its own is left to the later search.
  const auto begin = std::lower_bound(fillers.begin(), fillers.end(), position);
  const auto stop = std::lower_bound(begin, fillers.end(), position + removed);
  for (auto moved = fillers.erase(begin, stop); moved != fillers.end(); ++moved) *moved += delta;
  // A part still to be looked at moves the same way, and takes this one in.
  const auto follow = [&](int at) { return at < position ? at : at < position + removed ? position : at + delta; };
  // Several changes may come before the next read, so the noted part grows to cover them all. If
  // 20 to 25 was noted and the change at 10 removes 5 and adds 2, it becomes 17 to 22, and
  // together with 10 to 12 the part is 10 to 22.
  int from = position;
  int to = position + added;
  if (staleFillers) {
    from = std::min(from, follow(staleFillers->first));
    to = std::max(to, follow(staleFillers->second));
  }
  staleFillers = std::pair(from, to);
}

// Steps over a filler that lies at or before the position reached so far, so the result is never a
// filler itself. With fillers 0 and 7, text position 5 is document position 6, and 6 is 8: the
// second filler is passed too.
qsizetype DocumentEditorText::Impl::toDocument(qsizetype at) const {
  qsizetype skipped = 0;
  for (const int filler : fillers) {
    if (filler > at + skipped) break;
    ++skipped;
  }
  return at + skipped;
}

// Subtracts the fillers strictly before the position. A filler therefore shares its text position
// with the paragraph behind it: with fillers 0 and 7, document positions 7 and 8 both give 6.
qsizetype DocumentEditorText::Impl::fromDocument(int position) const {
  return position - (std::lower_bound(fillers.begin(), fillers.end(), position) - fillers.begin());
}

bool DocumentEditorText::Impl::isFiller(const QTextBlock& block) const {
  return !fillers.empty() && std::binary_search(fillers.begin(), fillers.end(), block.position());
}

// Keeps the last block found, as reads tend to stay in one paragraph, and reuses it while the
// generation is the same. A block starting at 10 with five characters answers for 10 to 15, its
// line feed included. The reference is to the one shared slot, which the next call may overwrite.
const DocumentEditorText::Impl::Located& DocumentEditorText::Impl::locate(qsizetype at) const {
  if (located.generation == generation && at >= located.start && at <= located.textEnd) return located;
  const QTextBlock block = doc->findBlock(static_cast<int>(toDocument(at)));
  const int position = block.position();
  const qsizetype start = fromDocument(position);
  located = {generation, block, position, start, start + block.length() - 1};
  return located;
}

// The walk takes its own copy of what locate() found, so later calls to locate() don't disturb it.
DocumentEditorText::Impl::Walk DocumentEditorText::Impl::walkFrom(qsizetype at) const {
  const Located& found = locate(at);
  Walk walk{this, found.block};
  walk.position = found.position;
  walk.start = found.start;
  walk.findNext();
  return walk;
}

// Looks ahead to the next paragraph, passing over fillers. The document position is added up from
// block lengths, so it must stay in step with the block it belongs to.
void DocumentEditorText::Impl::Walk::findNext() {
  nextPosition = position + block.length();
  next = block.next();
  const auto& fillers = impl->fillers;
  while (next.isValid() && !fillers.empty() && std::binary_search(fillers.begin(), fillers.end(), nextPosition)) {
    nextPosition += next.length();
    next = next.next();
  }
}

// Past the last paragraph the block becomes invalid, which ends the callers' loops; there is
// nothing to look ahead to then.
void DocumentEditorText::Impl::Walk::advance() {
  block = next;
  position = nextPosition;
  start = impl->fromDocument(position);
  if (block.isValid()) findNext();
}

QTextBlock DocumentEditorText::Impl::nextParagraph(QTextBlock block) const {
  block = block.next();
  while (block.isValid() && isFiller(block)) block = block.next();
  return block;
}

QTextBlock DocumentEditorText::Impl::previousParagraph(QTextBlock block) const {
  block = block.previous();
  while (block.isValid() && isFiller(block)) block = block.previous();
  return block;
}

// A filler that closes the document is no line of the text, so after a final table this is the
// last line of its last cell. The check on the previous block keeps the result from running off
// the front of the document.
QTextBlock DocumentEditorText::Impl::lastParagraph() const {
  QTextBlock block = doc->lastBlock();
  while (block.isValid() && isFiller(block) && block.previous().isValid()) block = block.previous();
  return block;
}

// ---- Impl: attributes

void DocumentEditorText::Impl::clearCaches() {
  // All four caches rest on format indexes, directly or in their keys, so they go together. The
  // filler positions belong to the old content as well and are searched anew.
  characterCache.clear();
  paragraphCache.clear();
  mergedCache.clear();
  movedCache.clear();
  mapDirty = true;
  staleFillers.reset();
}

// A format index names one format until the document is cleared (which
// clears these caches), so a cached reading is never looked at again.
const EditorAttributes&
DocumentEditorText::Impl::characterAttributes(int index, const std::function<QTextFormat()>& format) const {
  if (index < 0) {
    static const EditorAttributes none;
    return none;
  }
  // The index is the place in the cache, which grows as higher ones turn up. The returned
  // reference points into it, so whoever makes further lookups should hold a copy.
  if (static_cast<std::size_t>(index) >= characterCache.size())
    characterCache.resize(static_cast<std::size_t>(index) + 1);
  std::optional<EditorAttributes>& slot = characterCache[static_cast<std::size_t>(index)];
  if (!slot) slot = DocumentFormats::characterAttributes(format());
  return *slot;
}

const EditorAttributes& DocumentEditorText::Impl::storedParagraphAttributes(const QTextBlock& block) const {
  const int index = block.blockFormatIndex();
  if (static_cast<std::size_t>(index) >= paragraphCache.size())
    paragraphCache.resize(static_cast<std::size_t>(index) + 1);
  std::optional<EditorAttributes>& slot = paragraphCache[static_cast<std::size_t>(index)];
  if (!slot) slot = DocumentFormats::paragraphAttributes(block.blockFormat());
  return *slot;
}

// How far the rows stored in the block's format lag behind the rows the text should show. The
// cached look for a tableRow key comes first and spares ordinary paragraphs the search for their
// table.
int DocumentEditorText::Impl::rowOffsetOfBlock(const QTextBlock& block) const {
  if (!storedParagraphAttributes(block).contains(EditorKey::tableRow)) return 0;
  const QTextTable* part = tablePartHolding(block);
  return part ? rowOffsetOf(*part) : 0;
}

const EditorAttributes& DocumentEditorText::Impl::movedAttributes(MovedKey key,
                                                                  const std::function<EditorAttributes()>& make) const {
  // The attributes are built on a miss alone; the key must therefore name all that the result
  // depends on.
  auto it = movedCache.find(key);
  if (it == movedCache.end()) it = movedCache.insert(key, make());
  return it.value();
}

const EditorAttributes& DocumentEditorText::Impl::paragraphAttributes(const QTextBlock& block) const {
  return paragraphAttributes(block, rowOffsetOfBlock(block));
}

const EditorAttributes& DocumentEditorText::Impl::paragraphAttributes(const QTextBlock& block, int offset) const {
  const EditorAttributes& stored = storedParagraphAttributes(block);
  if (offset == 0) return stored;
  // The last field of the key tells the three uses apart: 0 for a paragraph, 1 for text, 2 for a
  // line end. Without it, text and a line end with the same format indexes and row offset would
  // share an entry.
  return movedAttributes({block.blockFormatIndex(), 0, offset, 0}, [&] { return withRowMoved(stored, offset); });
}

const EditorAttributes& DocumentEditorText::Impl::lineCharacterAttributes(const QTextBlock& block) const {
  return characterAttributes(block.charFormatIndex(), [&] { return QTextFormat(block.charFormat()); });
}

const EditorAttributes& DocumentEditorText::Impl::fragmentAttributes(const QTextFragment& fragment) const {
  return characterAttributes(fragment.charFormatIndex(), [&] { return QTextFormat(fragment.charFormat()); });
}

const EditorAttributes& DocumentEditorText::Impl::textAttributes(const QTextBlock& block,
                                                                 const QTextFragment& fragment) const {
  const int offset = rowOffsetOfBlock(block);
  const EditorAttributes paragraph = paragraphAttributes(block, offset);
  const EditorAttributes characters = fragmentAttributes(fragment);
  if (offset != 0)
    return movedAttributes({block.blockFormatIndex(), fragment.charFormatIndex(), offset, 1}, [&] {
      EditorAttributes merged = paragraph;
      merged.add(characters);
      return merged;
    });
  // Both indexes packed into one number, the block's in the upper 32 bits: block format 2 with
  // character format 5 gives 0x0000000200000005. The row offset isn't part of it, which is why
  // moved rows were dealt with above.
  const quint64 key = (quint64(quint32(block.blockFormatIndex())) << 32) | quint32(fragment.charFormatIndex());
  auto it = mergedCache.find(key);
  if (it == mergedCache.end()) {
    EditorAttributes merged = paragraph;
    merged.add(characters);
    it = mergedCache.insert(key, merged);
  }
  return it.value();
}

const EditorAttributes& DocumentEditorText::Impl::lineAttributes(const QTextBlock& block) const {
  const int offset = rowOffsetOfBlock(block);
  const EditorAttributes paragraph = paragraphAttributes(block, offset);
  const EditorAttributes characters = lineCharacterAttributes(block);
  if (offset != 0)
    return movedAttributes({block.blockFormatIndex(), block.charFormatIndex(), offset, 2}, [&] {
      EditorAttributes merged = paragraph;
      merged.add(characters);
      return merged;
    });
  // As in textAttributes(), with the top bit set to keep line ends apart from text in the shared
  // cache. Format indexes aren't negative for a valid block, so that bit is otherwise free.
  const quint64 key =
      (quint64(1) << 63) | (quint64(quint32(block.blockFormatIndex())) << 32) | quint32(block.charFormatIndex());
  auto it = mergedCache.find(key);
  if (it == mergedCache.end()) {
    EditorAttributes merged = paragraph;
    merged.add(characters);
    it = mergedCache.insert(key, merged);
  }
  return it.value();
}

// ---- reading

DocumentEditorText::DocumentEditorText(QTextDocument* document, const EditorAppearance& appearance)
    : d_(std::make_unique<Impl>(this, document, appearance)) {}

// The handler captures this object but is tied to the document's lifetime, which may be longer.
// Left connected, it would run on a destroyed Impl at the next edit.
DocumentEditorText::~DocumentEditorText() {
  QObject::disconnect(d_->contentsChange);
}

QTextDocument* DocumentEditorText::document() const {
  return d_->doc;
}

// The paragraph keys come from the last line, as a caret's character format alone can't supply
// them; the caret's own attributes are then laid over.
EditorAttributes DocumentEditorText::typingAttributes(const QTextCharFormat& caret) const {
  EditorAttributes typing = trailingAttributes();
  typing.add(DocumentFormats::characterAttributes(caret));
  return typing;
}

QTextCharFormat DocumentEditorText::characterFormat(const EditorAttributes& attributes) const {
  return d_->formats.charFormat(attributes);
}

qsizetype DocumentEditorText::textPosition(int documentPosition) const {
  d_->ensureMap();
  return d_->fromDocument(documentPosition);
}

int DocumentEditorText::documentPosition(qsizetype textPosition) const {
  d_->ensureMap();
  return static_cast<int>(d_->toDocument(textPosition));
}

void DocumentEditorText::removeTemporaryColors(TextRange range) {
  const int start = documentPosition(range.location);
  const int end = documentPosition(range.end());
  for (QTextBlock block = d_->doc->findBlock(start); block.isValid() && block.position() <= end; block = block.next()) {
    QTextLayout* layout = block.layout();
    // A block with preedit text is being composed by an input method, which shows its state
    // through these same layout formats, so they are left in place.
    if (!layout || layout->formats().isEmpty() || !layout->preeditAreaText().isEmpty()) continue;
    layout->clearFormats();
    // Clearing the layout's formats doesn't touch the document; marking the part dirty gets it
    // laid out and painted again.
    d_->doc->markContentsDirty(block.position(), block.length());
  }
}

void DocumentEditorText::setAppearance(const EditorAppearance& appearance) {
  if (appearance == d_->formats.appearance()) return;
  // The new formats come first, since the colours asked for below are to be those of the new
  // appearance.
  d_->formats = DocumentFormats(appearance);
  QTextCursor cursor(d_->doc);
  cursor.beginEditBlock();
  for (QTextBlock block = d_->doc->begin(); block.isValid(); block = block.next()) {
    struct Stretch {
      int from, to;
      QTextCharFormat colours;
    };
    // The stretches are gathered before any is recoloured: merging a format can split or join the
    // block's fragments while the iterator is still walking them.
    std::vector<Stretch> stretches;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      const QTextCharFormat colours = d_->formats.colours(d_->fragmentAttributes(fragment));
      if (!colours.properties().isEmpty())
        stretches.push_back({fragment.position(), fragment.position() + fragment.length(), colours});
    }
    for (const Stretch& stretch : stretches) {
      cursor.setPosition(stretch.from);
      cursor.setPosition(stretch.to, QTextCursor::KeepAnchor);
      cursor.mergeCharFormat(stretch.colours);
    }
    // The block's own character format, which stands for its line feed, belongs to no fragment and
    // is recoloured separately. An empty line has nothing else to recolour.
    const QTextCharFormat line = d_->formats.colours(d_->lineCharacterAttributes(block));
    if (!line.properties().isEmpty()) QTextCursor(block).mergeBlockCharFormat(line);
  }
  for (QTextFrame* frame : d_->doc->rootFrame()->childFrames()) {
    auto* table = qobject_cast<QTextTable*>(frame);
    if (!table) continue;
    QTextTableFormat format = table->format();
    // A default table with one column serves just to obtain the new border brush; the table's
    // other properties stay as they are.
    format.setBorderBrush(d_->formats.tableFormat(EditorTextTable{}, 1).borderBrush());
    table->setFormat(format);
    for (int row = 0; row < table->rows(); ++row) {
      for (int column = 0; column < table->columns(); ++column) {
        QTextTableCell cell = table->cellAt(row, column);
        const auto style = cellOf(d_->paragraphAttributes(cell.firstCursorPosition().block()));
        if (!style) continue;
        // Only the cell's colours: the same format holds its first line's attributes.
        const QTextTableCellFormat colours = d_->formats.cellFormat(*style);
        QTextCharFormat recoloured = cell.format();
        // Set even when the new format has no background: an invalid value clears the property, so
        // an old colour doesn't stay behind. The border brushes below are replaced only where the
        // new format has one.
        recoloured.setProperty(QTextFormat::BackgroundBrush, colours.property(QTextFormat::BackgroundBrush));
        for (int id = QTextFormat::TableCellTopBorderBrush; id <= QTextFormat::TableCellRightBorderBrush; ++id)
          if (colours.hasProperty(id)) recoloured.setProperty(id, colours.property(id));
        cell.setFormat(recoloured);
      }
    }
  }
  cursor.endEditBlock();
  d_->markChanged();
}

// Qt counts the final block's end as a character, and a filler is one character too. A count of 12
// with 2 fillers gives a length of 9.
qsizetype DocumentEditorText::length() const {
  d_->ensureMap();
  return d_->doc->characterCount() - 1 - static_cast<qsizetype>(d_->fillers.size());
}

QString DocumentEditorText::text(TextRange range) const {
  d_->ensureMap();
  const qsizetype end = std::min(range.end(), length());
  const qsizetype from = std::max<qsizetype>(range.location, 0);
  QString result;
  if (end <= from) return result;
  result.reserve(end - from);
  for (Impl::Walk walk = d_->walkFrom(from); walk.block.isValid() && walk.start < end; walk.advance()) {
    const qsizetype start = walk.start;
    const qsizetype size = walk.textLength();
    const qsizetype a = std::max(from - start, qsizetype(0));
    const qsizetype b = std::min(end - start, size);
    if (b > a) result += b - a == size ? walk.block.text() : walk.block.text().mid(a, b - a);
    // The line feed is added when it falls inside the range and another paragraph follows. For
    // "ab" and "cd", the range from 1 to 4 gives "b", then the line feed at 2, then "c" from the
    // second paragraph.
    if (!walk.atLast() && start + size >= from && start + size < end) result += u'\n';
  }
  return result;
}

EditorAttributes DocumentEditorText::attributes(qsizetype at, TextRange* run) const {
  d_->ensureMap();
  const Impl::Located& found = d_->locate(at);
  const QTextBlock block = found.block;
  const qsizetype start = found.start;
  const qsizetype offset = at - start;
  // At the end of the paragraph's text the position is its line feed, which has the line's
  // attributes and forms a run of its own. An empty paragraph ends up here at once.
  if (offset >= Impl::textLength(block)) {
    if (run) *run = {at, 1};
    return d_->lineAttributes(block);
  }
  for (auto it = block.begin(); !it.atEnd(); ++it) {
    const QTextFragment fragment = it.fragment();
    // Fragments count in document positions, so the block's document position is subtracted, not
    // its text position; the two differ by the fillers before it.
    const qsizetype fragmentStart = fragment.position() - found.position;
    if (offset < fragmentStart + fragment.length()) {
      if (run) *run = {start + fragmentStart, fragment.length()};
      return d_->textAttributes(block, fragment);
    }
  }
  if (run) *run = {at, 0};
  return {};
}

void DocumentEditorText::forEachRun(TextRange range, const RunVisitor& visit) const {
  d_->ensureMap();
  const qsizetype end = std::min(range.end(), length());
  const qsizetype from = std::max<qsizetype>(range.location, 0);
  if (end <= from) return;
  // Cached attribute sets share their entries, so copies and comparisons of
  // equal ones cost little.
  EditorAttributes pending;
  bool hasPending = false;
  TextRange pendingRange;
  bool stopped = false;
  auto offer = [&](const EditorAttributes& attributes, qsizetype a, qsizetype b) {
    a = std::max(a, from);
    b = std::min(b, end);
    if (b <= a) return;
    // Neighbouring stretches with equal attributes become one run, across paragraphs too. A run is
    // therefore told when the next different one begins, and the last one after the loop.
    if (hasPending && pendingRange.end() == a && pending == attributes) {
      pendingRange.length += b - a;
      return;
    }
    // A visitor that returns false ends the walk; the new stretch isn't stored, and the flag also
    // holds back the final call.
    if (hasPending && !visit(pending, pendingRange)) {
      stopped = true;
      return;
    }
    pending = attributes;
    hasPending = true;
    pendingRange = {a, b - a};
  };
  for (Impl::Walk walk = d_->walkFrom(from); walk.block.isValid() && walk.start < end && !stopped; walk.advance()) {
    const qsizetype start = walk.start;
    for (auto it = walk.block.begin(); !it.atEnd() && !stopped; ++it) {
      const QTextFragment fragment = it.fragment();
      const qsizetype a = start + fragment.position() - walk.position;
      if (a >= end) break;
      offer(d_->textAttributes(walk.block, fragment), a, a + fragment.length());
    }
    if (!walk.atLast() && !stopped) {
      const qsizetype lineFeed = start + walk.textLength();
      offer(d_->lineAttributes(walk.block), lineFeed, lineFeed + 1);
    }
  }
  if (!stopped && hasPending) visit(pending, pendingRange);
}

void DocumentEditorText::forEachRun(EditorKey key, TextRange range, const ValueVisitor& visit) const {
  // Character keys can change within a paragraph, so they take the base class's way.
  if (!isParagraphKey(key)) {
    EditorText::forEachRun(key, range, visit);
    return;
  }
  // A paragraph key holds one value per paragraph.
  d_->ensureMap();
  const qsizetype end = std::min(range.end(), length());
  const qsizetype from = std::max<qsizetype>(range.location, 0);
  if (end <= from) return;
  // The values stay in the attribute sets held here: nothing is copied
  // until a run is told.
  static const QVariant absent;
  EditorAttributes pendingHolder;
  const QVariant* pending = &absent;
  // Length 0 means that no run has begun, so the first paragraph opens one without telling
  // anything.
  TextRange pendingRange{from, 0};
  for (Impl::Walk walk = d_->walkFrom(from); walk.block.isValid() && walk.start < end; walk.advance()) {
    const qsizetype start = walk.start;
    const qsizetype a = std::max(start, from);
    const qsizetype b = std::min(start + walk.textLength() + (walk.atLast() ? 0 : 1), end);
    if (b <= a) continue;
    EditorAttributes holder = d_->paragraphAttributes(walk.block);
    const QVariant* found = holder.find(key);
    const QVariant* value = found ? found : &absent;
    // Comparing the pointers first settles two absent values, which share one static variant,
    // without comparing contents. Validity is compared as well, so an absent value doesn't match a
    // present one.
    if (pendingRange.length > 0 &&
        (value == pending || (value->isValid() == pending->isValid() && *value == *pending))) {
      pendingRange.length += b - a;
      continue;
    }
    if (pendingRange.length > 0 && !visit(*pending, pendingRange)) return;
    // The pending value points into the held set. The old run has been told by now, so its set may
    // be replaced, and the value is looked up again in the set's new home.
    pendingHolder = std::move(holder);
    pending = found ? pendingHolder.find(key) : &absent;
    pendingRange = {a, b - a};
  }
  if (pendingRange.length > 0) visit(*pending, pendingRange);
}

// The range includes the paragraph's line feed, which the last paragraph doesn't have. In "ab",
// line feed, "cd", position 1 gives start 0 and length 3, and position 4 gives start 3 and length
// 2. Positions outside the text are clamped.
TextRange DocumentEditorText::paragraphRange(qsizetype at) const {
  d_->ensureMap();
  const Impl::Walk walk = d_->walkFrom(std::clamp<qsizetype>(at, 0, length()));
  return {walk.start, walk.textLength() + (walk.atLast() ? 0 : 1)};
}

EditorAttributes DocumentEditorText::trailingAttributes() const {
  d_->ensureMap();
  return d_->lineAttributes(d_->lastParagraph());
}

// ---- writing

void DocumentEditorText::setTrailingAttributes(const EditorAttributes& attributes) {
  d_->ensureMap();
  const QTextBlock block = d_->lastParagraph();
  const EditorAttributes paragraph = attributes.paragraphPart();
  const EditorAttributes characters = attributes.characterPart();
  // A table's layout is its cells' business; the last line only takes the
  // paragraph keys when neither it nor they are a cell.
  const bool paragraphChanges =
      !(d_->paragraphAttributes(block) == paragraph) && !cellOf(paragraph) && !Impl::inTable(block);
  const bool charactersChange = !(d_->lineCharacterAttributes(block) == characters);
  // Nothing to change: no edit at all. Even an empty edit makes the document
  // announce a change, and a view that answers its selection change by
  // setting these attributes again would never stop.
  if (!paragraphChanges && !charactersChange) return;
  QTextCursor cursor(block);
  cursor.beginEditBlock();
  // This replaces the whole block format instead of merging, so a paragraph key missing from the
  // new attributes is dropped from the line.
  if (paragraphChanges) cursor.setBlockFormat(d_->formats.blockFormat(paragraph));
  if (charactersChange) cursor.setBlockCharFormat(d_->formats.charFormat(characters));
  if (paragraphChanges) {
    Impl::fitTableAbove(block);
    Impl::fitTableBelow(block);
  }
  cursor.endEditBlock();
  d_->markChanged();
}

void DocumentEditorText::replace(TextRange range, const AttributedText& replacement) {
  replaceSettingLastLine(range, replacement, nullptr);
}

void DocumentEditorText::replaceEndingWith(TextRange range, const AttributedText& replacement,
                                           const EditorAttributes& trailing) {
  // A last line that is a cell keeps the cell's attributes from its characters.
  const bool plainLastLine = !trailing.isEmpty() && !cellOf(trailing.paragraphPart());
  replaceSettingLastLine(range, replacement, plainLastLine ? &trailing : nullptr);
  // Catches what the replacement didn't write itself: an edit within one paragraph, a range that
  // stops short of the last line, or a last line that is a cell. When the attributes already
  // match, no further edit is made.
  if (!(trailingAttributes() == trailing)) setTrailingAttributes(trailing);
}

void DocumentEditorText::replaceSettingLastLine(TextRange range, const AttributedText& replacement,
                                                const EditorAttributes* trailing) {
  const AttributedText safe = paragraphSafe(replacement);
  d_->ensureMap();
  const qsizetype size = length();
  // The end is clamped against the start, so a range outside the text shrinks to an empty one at
  // its edge and the call becomes an insertion.
  const qsizetype from = std::clamp<qsizetype>(range.location, 0, size);
  const qsizetype to = std::clamp<qsizetype>(range.end(), from, size);
  // Told before anything changes, while the old text can still be read at these positions.
  notifyReplacement({from, to - from}, safe.string());
  // In place means that no line feed is removed or added. In "ab", line feed, "cd", replacing 1 to
  // 2 qualifies, while 1 to 3 takes the line feed at 2 and needs a rewrite.
  const bool withinParagraph = to <= d_->locate(from).textEnd && !safe.string().contains(u'\n');
  if (!withinParagraph) {
    d_->rewrite({from, to - from}, [&](AttributedText& span, qsizetype offset) {
      const bool reachesLastLine = offset + span.length() == size;
      // The span may begin before the range, so positions in it are relative to its offset: a
      // range from 14 in a span from 10 starts at 4.
      span.replace({from - offset, to - from}, safe);
      // The last line's attributes are written with it: set afterwards, they
      // would lay out again a table the rewrite has just laid out.
      if (trailing && reachesLastLine) span.setTrailing(*trailing);
    });
    return;
  }
  // Within one paragraph the document edits its characters in place.
  const int start = static_cast<int>(d_->toDocument(from));
  const int end = static_cast<int>(d_->toDocument(to));
  const quint64 told = d_->changesTold;
  QTextCursor cursor(d_->doc);
  cursor.beginEditBlock();
  cursor.setPosition(start);
  if (end > start) {
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
  }
  // The runs carry character formats alone; the paragraph keeps its block format. An empty
  // replacement has nothing to insert and leaves just the removal.
  for (const AttributedText::Run& run : safe.runs())
    cursor.insertText(safe.string().mid(run.start, run.length), d_->formats.charFormat(run.attributes));
  cursor.endEditBlock();
  // Inside an edit block (a group's) the document tells of the change only
  // when the block ends: the positions follow it now.
  if (d_->changesTold == told) d_->followAhead(start, end - start, static_cast<int>(safe.length()));
  d_->markChanged();
}

void DocumentEditorText::setAttributes(TextRange range, const EditorAttributes& attributes) {
  // The key is a filler argument: applied() and applyTo() read it for a removal and nothing else.
  d_->change(range, {AttributeChange::Kind::set, attributes, EditorKey::blockID});
}

// moveWholeParts() goes first and marks the settings it has dealt with; the rest are set one at a
// time, in the order given. The settings hold pointers, so their attributes must exist until this
// returns.
void DocumentEditorText::setAttributesOfEach(const std::vector<AttributeSetting>& settings) {
  std::vector<bool> done(settings.size(), false);
  d_->moveWholeParts(settings, done);
  for (std::size_t i = 0; i < settings.size(); ++i)
    if (!done[i]) setAttributes(settings[i].range, *settings[i].attributes);
}

void DocumentEditorText::addAttributes(TextRange range, const EditorAttributes& attributes) {
  d_->change(range, {AttributeChange::Kind::add, attributes, EditorKey::blockID});
}

void DocumentEditorText::removeAttribute(TextRange range, EditorKey key) {
  d_->change(range, {AttributeChange::Kind::remove, {}, key});
}

void DocumentEditorText::setContent(const AttributedText& content) {
  const AttributedText safe = paragraphSafe(content);
  d_->ensureMap();
  notifyReplacement({0, length()}, safe.string());
  // Cleared and filled in one edit block, the document counts as new: its
  // layout then proceeds in steps instead of all at once.
  QTextCursor cursor(d_->doc);
  // Raised until the edit block has closed, so that filler searches made in between, also by a
  // listener to the document's signals, count as provisional and are repeated.
  ++d_->settingContent;
  cursor.beginEditBlock();
  // The root frame is the page (its margins are the view's): clear() makes
  // a new one with the document's defaults, so the page is carried over.
  const QTextFrameFormat page = d_->doc->rootFrame()->frameFormat();
  d_->doc->clear();
  d_->doc->rootFrame()->setFrameFormat(page);
  // The clear has dropped the formats, and new ones take over the same indexes. The caches must be
  // empty before writing starts, or a new format would be read as an old one.
  d_->clearCaches();
  d_->writeSpan(0, 0, safe);
  cursor.endEditBlock();
  --d_->settingContent;
}

void DocumentEditorText::beginEditing() {
  // Groups may nest, and the outermost one opens the edit block. Two begins and two ends take the
  // depth through 1, 2, 1, 0, with a single block around it all.
  if (d_->depth++ == 0) d_->groupCursor.beginEditBlock();
}

void DocumentEditorText::endEditing() {
  // An end without a begin is ignored, so the depth can't fall below zero and keep a later group
  // from opening its block.
  if (d_->depth == 0) return;
  if (--d_->depth == 0) {
    // The block is closed first, so the document has announced the group's changes and placed its
    // tables by the time regroupNow() runs.
    d_->groupCursor.endEditBlock();
    d_->regroupNow();
  }
}

} // namespace velmora
