// Copy, cut and Copy as Markdown: the selection as blocks and as rich text,
// written in every flavour at once.
#include "Velmora/editor/clipboard/EditorClipboard.h"

#include "Velmora/editor/BlockActions.h"
#include "Velmora/editor/BlockEditorCoordinator.h"
#include "Velmora/editor/chips/EditorLinkEditing.h"
#include "Velmora/editor/document/EditorCharacters.h"
#include "Velmora/editor/document/EditorValueReading.h"
#include "Velmora/editor/document/MemoryEditorText.h"
#include "Velmora/editor/input/EditorInput.h"
#include "Velmora/links/LinkMetadataStore.h"
#include "Velmora/links/LinkPreviews.h"
#include "Velmora/store/AppStore.h"
#include "Velmora/store/LinkTargets.h"

#include "core/foundation/Identifiers.h"
#include "core/interchange/ClipboardBlocks.h"
#include "core/interchange/HtmlWriter.h"
#include "core/interchange/LinkAddress.h"
#include "core/interchange/MarkdownWriter.h"
#include "core/interchange/RtfWriter.h"
#include "core/model/ReadableText.h"
#include "core/model/SimpleTables.h"
#include "core/model/WritingStructure.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHash>
#include <QLocale>
#include <QMimeData>
#include <QPointer>

#include <algorithm>
#include <utility>

namespace velmora {

namespace read = EditorValueReading;

namespace {

// Cells of a table selected from its middle start at row and column 0.
void rebaseCopiedCells(AttributedText& fragment) {
  // The smallest row and column seen for one table. Both start at the largest value, so the first
  // cell found always replaces them.
  struct Corner {
    std::int64_t row = std::numeric_limits<std::int64_t>::max();
    std::int64_t column = std::numeric_limits<std::int64_t>::max();
  };
  QHash<QString, Corner> corners;
  for (const AttributedText::Run& run : fragment.runs()) {
    const auto id = read::string(run.attributes, EditorKey::blockID);
    const auto row = read::integer(run.attributes, EditorKey::tableRow);
    const auto column = read::integer(run.attributes, EditorKey::tableColumn);
    if (!id || !row || !column) continue;
    Corner& corner = corners[*id];
    corner.row = std::min(corner.row, *row);
    corner.column = std::min(corner.column, *column);
  }
  if (corners.isEmpty()) return;
  // A copy of the runs, because the loop sets attributes on the fragment they come from.
  const std::vector<AttributedText::Run> runs = fragment.runs();
  for (const AttributedText::Run& run : runs) {
    const auto id = read::string(run.attributes, EditorKey::blockID);
    const auto row = read::integer(run.attributes, EditorKey::tableRow);
    const auto column = read::integer(run.attributes, EditorKey::tableColumn);
    if (!id || !row || !column) continue;
    const Corner corner = corners.value(*id);
    if (corner.row == 0 && corner.column == 0) continue;
    // Both offsets are taken per table: cells copied from rows 2 to 3 and columns 1 to 2 become
    // rows 0 to 1 and columns 0 to 1.
    fragment.addAttribute(run.range(), EditorKey::tableRow, static_cast<qint64>(*row - corner.row));
    fragment.addAttribute(run.range(), EditorKey::tableColumn, static_cast<qint64>(*column - corner.column));
  }
}

// What createMimeDataFromSelection hands Qt: the flavours are named at once,
// their contents made on the first read (Qt asks on every selection change
// that could become the X primary selection).
class DeferredCopyData final : public QMimeData {
public:
  // Revision and selection are noted here so that retrieveData can tell whether the view still
  // shows what was selected when this object was made.
  explicit DeferredCopyData(const BlockTextView& view)
      : view_(&view), revision_(view.document()->revision()), selection_(view.selectedTextRange()) {}

  // Names all four flavours without making any. One that turns out not to exist, such as blocks
  // that could not be encoded, reads as an invalid value.
  QStringList formats() const override {
    return {ClipboardTypes::kPlain, ClipboardTypes::kRichText, ClipboardTypes::kHTML, ClipboardBlocks::kMimeType};
  }
  bool hasFormat(const QString& format) const override { return formats().contains(format); }

protected:
  QVariant retrieveData(const QString& format, QMetaType) const override {
    // Made at most once, and marked before the attempt. If the view is gone, the document has
    // changed or the selection has moved by the first read, nothing is made and every format stays
    // empty from then on. Once made, the copy is served as it is, whatever happens to the document
    // later.
    if (!made_) {
      made_ = true;
      if (view_ && view_->document()->revision() == revision_ && view_->selectedTextRange() == selection_)
        copy_ = const_cast<BlockTextView*>(view_.data())->clipboard().copiedData();
    }
    if (!copy_ || !copy_->hasFormat(format)) return {};
    return copy_->data(format);
  }

private:
  // Becomes null when the view is destroyed, since the clipboard data can outlive it.
  QPointer<const BlockTextView> view_;
  int revision_ = 0;
  TextRange selection_;
  // Mutable, as retrieveData is const but fills these in on the first read.
  mutable bool made_ = false;
  mutable std::unique_ptr<QMimeData> copy_;
};

// The chip characters of a chip's run, one range each; the whole run when it
// holds none (a run of stray chip attributes still goes as one).
std::vector<TextRange> chipCharacters(const AttributedText& fragment, TextRange run) {
  std::vector<TextRange> chips;
  const QString& characters = fragment.string();
  // A run at 4 of length 3 holding three chips gives {4, 1}, {5, 1} and {6, 1}.
  for (qsizetype at = run.location; at < run.end(); ++at)
    if (characters.at(at) == LinkMention::character().front()) chips.push_back({at, 1});
  if (chips.empty()) chips.push_back(run);
  return chips;
}

// The line separator U+2028 becomes an ordinary newline, and zero-width spaces are dropped, so
// other programs get neither.
QString plainCopyText(QString text) {
  text.replace(QChar(0x2028), u'\n');
  text.remove(kZeroWidthSpace);
  return text;
}

} // namespace

EditorClipboard::EditorClipboard(BlockTextView& view) : view_(view) {}

BlockEditorCoordinator* EditorClipboard::owner() const {
  return view_.owner();
}
EditorInput& EditorClipboard::input() const {
  return view_.input();
}
bool EditorClipboard::editable() const {
  return !view_.isReadOnly();
}

void EditorClipboard::writeData(std::unique_ptr<QMimeData> data) const {
  // The system clipboard takes ownership of the data, hence the release.
  QGuiApplication::clipboard()->setMimeData(data.release(), QClipboard::Clipboard);
}

// Tries three cases in order: whole blocks selected as a structure, a selection inside one table
// cell, and any other stretch of text. There is no content when the text selection is empty or
// reaches past the end of the text.
std::optional<EditorClipboard::SelectedContent> EditorClipboard::selectedContent() const {
  BlockEditorCoordinator* editor = owner();
  if (editor && view_.structuralSelectionIDs()) {
    const std::vector<QString>& ids = *view_.structuralSelectionIDs();
    const QSet<QString> chosen(ids.begin(), ids.end());
    SelectedContent content;
    // Walks the document's blocks rather than the ids, so the copy is in document order, and an id
    // without a block is skipped.
    for (const Block& block : editor->lastBlocks())
      if (chosen.contains(block.id)) content.blocks.push_back(block);
    // A structural selection need not match a text range, so the rich text is rendered from the
    // blocks instead of cut from the document.
    content.fragment = BlockTypography::render(content.blocks, editor->typographyContext());
    return content;
  }
  const TextRange selected = view_.selectedTextRange();
  const DocumentEditorText& text = view_.editorText();
  if (selected.isEmpty() || selected.end() > text.length()) return std::nullopt;
  SelectedContent content;
  content.fragment = text.attributedText(selected);

  // Inside one table cell: one paragraph of the cell's text and marks.
  if (const std::optional<TextRange> cell = input().tablesAndCode().cellContentRange(selected.location);
      cell && cell->end() >= selected.end()) {
    MemoryEditorText scratch(content.fragment);
    Block block = Block::make(newIdentifier(), BlockKind::paragraph, content.fragment.string());
    // Decoded as a paragraph over the whole scratch text, so mark positions count from the start
    // of the copied piece, not of the cell.
    block.marks = BlockTypography::marks(scratch, {0, scratch.length()}, BlockKind::paragraph);
    content.blocks.push_back(std::move(block));
    return content;
  }

  // Rows and columns are rebased on a copy used only for decoding; content.fragment keeps the
  // attributes it had in the document.
  AttributedText cells = content.fragment;
  rebaseCopiedCells(cells);
  MemoryEditorText scratch(cells);
  std::vector<Block> blocks = BlockTypography::decode(scratch, text.typingAttributes(view_.currentCharFormat()));
  // The empty remainder after a final paragraph break is no block.
  if (content.fragment.string().endsWith(u'\n') && !blocks.empty() && blocks.back().kind != BlockKind::table &&
      blocks.back().text.isEmpty())
    blocks.pop_back();
  if (editor) {
    // A block only partly selected is plain text.
    for (Block& block : blocks) {
      if (block.kind == BlockKind::table) continue;
      const std::optional<TextRange> found = editor->range(block.id);
      if (!found) continue;
      // The closing paragraph break is left out of the measure, so selecting all the words is
      // enough to keep the block's kind. A paragraph at 10 with length 6, its break at 15, counts
      // as length 5: a selection from 10 to 15 covers it whole, one from 12 to 15 covers 3 and
      // makes it plain.
      TextRange paragraph = *found;
      if (paragraph.length > 0 && paragraph.end() <= text.length() && text.text({paragraph.end() - 1, 1}) == u"\n")
        --paragraph.length;
      // Clamped at 0 for ranges that don't meet. An empty paragraph has length 0 and so keeps its
      // kind.
      const qsizetype overlap = std::max<qsizetype>(0, std::min(paragraph.end(), selected.end()) -
                                                           std::max(paragraph.location, selected.location));
      if (overlap < paragraph.length) {
        block.kind = BlockKind::paragraph;
        block.indent = 0;
        block.checked = false;
        block.task.reset();
      }
    }
    // A folded block selected whole, its paragraph break included, brings
    // what it hides.
    QSet<QString> whole;
    // Stricter than the test above: here the break must be selected too, so the paragraph from 10
    // to 16 needs a selection reaching 16. A folded block without a closing break never counts as
    // whole.
    for (const QString& id : editor->collapsedBlocks()) {
      const std::optional<TextRange> found = editor->range(id);
      if (found && found->length > 0 && found->location >= selected.location && found->end() <= selected.end() &&
          text.text({found->end() - 1, 1}) == u"\n")
        whole.insert(id);
    }
    if (!whole.isEmpty())
      blocks = WritingStructure::retainingFoldedContent(std::move(blocks), editor->lastBlocks(), whole);
  }
  content.blocks = std::move(blocks);
  return content;
}

// Gives a function that finds the words for a link chip, offering removedChipText a title from the
// local collection and one from fetched link metadata. Without an editor the function is empty,
// and callers must test it before calling. It holds a plain pointer to the store, so it must not
// be kept longer than the store lives.
EditorClipboard::ChipTitle EditorClipboard::chipTitles() const {
  BlockEditorCoordinator* editor = owner();
  if (!editor) return {};
  const AppStore* store = &editor->store();
  const EditorLinkEditing::TitleLookup local = [store](const QString& url) {
    return LinkTargets::localWritingLinkTitle(store->archive().collection, url);
  };
  const EditorLinkEditing::TitleLookup fetched = [store](const QString& url) -> std::optional<QString> {
    // Missing previews, a missing entry and an entry without a title all come out as no title.
    const LinkPreviews* previews = LinkPreviews::find(*store);
    const LinkMetadataEntry* entry = previews ? previews->metadata().entry(url) : nullptr;
    return entry ? entry->title : std::nullopt;
  };
  return [local, fetched](const LinkMention& mention) {
    return EditorLinkEditing::removedChipText(mention, local, fetched);
  };
}

// Fills in titles only where a chip has none or an empty one. The blocks are taken by value, so
// the caller's own keep their untitled chips.
std::vector<Block> EditorClipboard::withChipTitles(std::vector<Block> blocks, const ChipTitle& chipTitle) {
  if (!chipTitle) return blocks;
  const auto title = [&](TextMark& mark) {
    if (mark.linkMention && (!mark.linkMention->title || mark.linkMention->title->isEmpty()))
      mark.linkMention->title = chipTitle(*mark.linkMention);
  };
  for (Block& block : blocks) {
    if (std::ranges::any_of(block.marks, [](const TextMark& mark) { return mark.linkMention.has_value(); }))
      for (TextMark& mark : block.marks) title(mark);
    if (!block.cellMarks) continue;
    // The cells are first looked through as const, and only a table that holds a chip is walked
    // again for writing.
    bool chips = false;
    for (const auto& row : *std::as_const(block).cellMarks)
      for (const auto& cell : row)
        chips = chips || std::ranges::any_of(cell, [](const TextMark& mark) { return mark.linkMention.has_value(); });
    if (!chips) continue;
    for (auto& row : *block.cellMarks)
      for (auto& cell : row)
        for (TextMark& mark : cell) title(mark);
  }
  return blocks;
}

// Turns chips into words for other programs, in two versions: a link chip becomes its address in
// the plain text and its label, linked where possible, in the rich text. A date chip becomes the
// same label in both. Replacements are gathered first and applied afterwards, as their ranges
// refer to the untouched fragment.
EditorClipboard::ExternalText EditorClipboard::externalCopy(const AttributedText& fragment,
                                                            const ChipTitle& chipTitle) {
  struct Replacement {
    TextRange range;
    QString plain;
    QString rich;
    std::optional<QString> link;
    EditorAttributes attributes;
  };
  std::vector<Replacement> replacements;
  const QLocale locale;
  for (const AttributedText::Run& run : fragment.runs()) {
    if (const auto mention = read::decoded<LinkMention>(run.attributes.find(EditorKey::linkMention))) {
      const QString label = chipTitle ? chipTitle(*mention) : EditorLinkEditing::removedChipText(*mention, {}, {});
      std::optional<QString> link;
      // An address that can't be read as a URL leaves the label without a link.
      if (const auto url = LinkAddress::url(mention->url)) link = url->absoluteString();
      // Equal chips side by side share one run: each is its own words.
      for (const TextRange chip : chipCharacters(fragment, run.range()))
        replacements.push_back({chip, mention->url, label, link, run.attributes});
    } else if (const auto date = read::decoded<DateMention>(run.attributes.find(EditorKey::dateMention))) {
      const QString label = date->label(locale);
      for (const TextRange chip : chipCharacters(fragment, run.range()))
        replacements.push_back({chip, label, label, std::nullopt, run.attributes});
    }
  }
  ExternalText external{fragment.string(), fragment};
  // From the last to the first, so that the ranges still to come stay right. With chips at 2 and
  // 5, putting a four-letter label at 2 first would move the second chip to 8. This also lets the
  // plain and rich texts grow by different amounts.
  for (auto it = replacements.rbegin(); it != replacements.rend(); ++it) {
    external.plain.replace(it->range.location, it->range.length, it->plain);
    // The words keep the chip's other attributes, but the keys that made it a chip must go, or the
    // label would still carry the mention it replaces.
    EditorAttributes attributes = it->attributes;
    for (const EditorKey key :
         {EditorKey::attachment, EditorKey::dateMention, EditorKey::linkMention, EditorKey::toolTip, EditorKey::link})
      attributes.remove(key);
    if (it->link) attributes.set(EditorKey::link, *it->link);
    external.rich.replace(it->range, AttributedText(it->rich, attributes));
  }
  return external;
}

// Builds every flavour from one reading of the selection, so they all describe the same content.
// Null when nothing is selected.
std::unique_ptr<QMimeData> EditorClipboard::copiedData() const {
  const std::optional<SelectedContent> content = selectedContent();
  if (!content) return nullptr;
  const ChipTitle chipTitle = chipTitles();
  const ExternalText external = externalCopy(content->fragment, chipTitle);
  auto data = std::make_unique<QMimeData>();
  // Our own blocks keep chips as they are (an untitled chip stays untitled,
  // to follow its page); other programs get the words the chips stand for.
  const std::vector<Block>& blocks = content->blocks;
  const std::vector<Block> titled = withChipTitles(blocks, chipTitle);
  // A single toggle or embedded block turns the whole plain text into Markdown. Otherwise it is
  // the fragment's own text, with link chips as addresses.
  const bool markdown = std::ranges::any_of(
      blocks, [](const Block& block) { return block.kind == BlockKind::toggle || isEmbedded(block.kind); });
  data->setText(plainCopyText(markdown ? writeMarkdown(titled) : external.plain));
  data->setData(ClipboardTypes::kRichText, writeRTF(richTextOf(external.rich)));
  data->setHtml(writeHTML(titled));
  if (blocks.size() == 1 && blocks.front().kind == BlockKind::table) {
    // One table: its cells as tab-separated text, link chips as addresses.
    Block table = blocks.front();
    // This works on a copy of the table, so the titles dropped here are still in the blocks
    // encoded below.
    if (table.cellMarks)
      for (auto& row : *table.cellMarks)
        for (auto& cell : row)
          for (TextMark& mark : cell)
            if (mark.linkMention) mark.linkMention->title.reset();
    // Replaces the plain text set above; the rich text and HTML stay as they are.
    data->setText(SimpleTableText::write(readableCells(table)));
  }
  // Encodes the blocks without the filled-in titles. If encoding fails, only this flavour is left
  // out.
  if (const std::optional<QByteArray> own = ClipboardBlocks::encode(blocks))
    data->setData(ClipboardBlocks::kMimeType, *own);
  return data;
}

QMimeData* EditorClipboard::deferredCopy(const BlockTextView& view) {
  // The caller takes ownership of the returned object.
  return new DeferredCopyData(view);
}

// Goes by the names alone and reads no contents, so a type that is offered may still turn out
// empty when pasted.
bool EditorClipboard::offersPaste(const QMimeData& source) {
  // The formats asked for once: another program's clipboard answers each
  // question with a round trip to the display server, and the menus ask on
  // every chorded key.
  const QStringList offered = source.formats();
  for (const QString& type :
       {ClipboardTypes::kPlain, ClipboardTypes::kHTML, ClipboardTypes::kRichText, ClipboardTypes::kMarkdown,
        ClipboardBlocks::kMimeType, ClipboardTypes::kFiles, ClipboardTypes::kPNG, ClipboardTypes::kTIFF})
    if (offered.contains(type)) return true;
  return false;
}

void EditorClipboard::copy() {
  // With nothing selected the clipboard keeps what it had.
  if (std::unique_ptr<QMimeData> data = copiedData()) writeData(std::move(data));
}

void EditorClipboard::cut() {
  BlockEditorCoordinator* editor = owner();
  if (editor && view_.structuralSelectionIDs() && editable()) {
    // The ids are copied out, because trashing the blocks can change the view's selection they
    // come from.
    const std::vector<QString> ids = *view_.structuralSelectionIDs();
    copy();
    BlockActions::trashBlocks(*editor, ids, false);
    return;
  }
  // A read-only view ends here for structural selections as well, with nothing copied or removed.
  if (!editable() || view_.selectedTextRange().isEmpty()) return;
  // The copy has to come before the deletion, which takes away the selection it reads.
  copy();
  input().labelledBatch(ClipboardLabels::kCut, [this] { input().deletion().deleteBackward(); });
}

// Offers only Markdown, once as plain text and once under its own type as UTF-8. Chips without a
// title get their words first, as in copiedData, but the whole selection is written as Markdown
// whatever its blocks are.
void EditorClipboard::copyAsMarkdown() {
  const std::optional<SelectedContent> content = selectedContent();
  if (!content) return;
  const QString markdown = writeMarkdown(withChipTitles(content->blocks, chipTitles()));
  auto data = std::make_unique<QMimeData>();
  data->setText(markdown);
  data->setData(ClipboardTypes::kMarkdown, markdown.toUtf8());
  writeData(std::move(data));
}

} // namespace velmora
