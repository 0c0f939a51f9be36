// The paste command: which kind of paste the offered data and the caret make,
// in a fixed order of precedence, each one undo step; the plain-text paste,
// the paste into an open "@" query, and literal clipboard text.
#include "Velmora/editor/EditorClipboard.h"

#include "Velmora/editor/BlockEditorCoordinator.h"
#include "Velmora/editor/BlockReplacement.h"
#include "Velmora/editor/EditorInput.h"
#include "Velmora/store/AppStore.h"

#include "core/dates/DateIdentities.h"
#include "core/foundation/Identifiers.h"
#include "core/interchange/ClipboardBlocks.h"
#include "core/interchange/HtmlReader.h"
#include "core/interchange/MarkdownReader.h"
#include "core/interchange/RtfReader.h"
#include "core/model/SimpleTables.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <algorithm>

namespace velmora {

namespace {

// Stands in when the clipboard offers no data object, so clipboardData can return a reference that
// outlives the call.
const QMimeData emptyPasteData;

const QMimeData& clipboardData() {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
  return data ? *data : emptyPasteData;
}

// The offered string of a type, or none.
std::optional<QString> offeredString(const QMimeData& source, const QString& type) {
  // An absent type gives nullopt, while a type that is present but empty gives an empty string.
  // Callers depend on the difference: empty plain text over a code block still ends the paste
  // there.
  if (!source.hasFormat(type)) return std::nullopt;
  if (type == ClipboardTypes::kPlain) return source.text();
  if (type == ClipboardTypes::kHTML) return source.html();
  return QString::fromUtf8(source.data(type));
}

} // namespace

QString normalizedLineEnds(QString text) {
  // The pair goes first. "a\r\nb" becomes "a\nb"; with single returns replaced first it would
  // become "a\n\nb", an extra empty line.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(u'\r', u'\n');
  return text;
}

// Counts the bytes without building the encoded copy, so a huge paste can be measured cheaply. "é"
// counts 2, "€" 3 and an emoji stored as a surrogate pair 4. A lone surrogate counts 3, the same
// as the replacement character.
qsizetype utf8Length(QStringView text) {
  qsizetype bytes = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t u = text[i].unicode();
    if (u < 0x80) {
      bytes += 1;
    } else if (u < 0x800) {
      bytes += 2;
    } else if (QChar::isHighSurrogate(u) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode())) {
      bytes += 4;
      ++i;
    } else {
      bytes += 3;
    }
  }
  return bytes;
}

// Passing nullopt clears the notice; without an owning editor the call does nothing.
void EditorClipboard::setNotice(const std::optional<QString>& notice) {
  BlockEditorCoordinator* editor = owner();
  if (!editor) return;
  editor->store().updateInterface([&](InterfaceState& ui) { ui.notice = notice; });
}

void EditorClipboard::collapseCrossCellSelection() {
  // Clearing the selected cells leaves the caret where the selection began.
  if (input().hasCrossCellSelection()) input().clearTableSelection();
}

void EditorClipboard::paste() { paste(clipboardData()); }

// The order of the tests is the precedence. Input-method text is committed before any selection is
// read, and with whole blocks selected the callback runs this same paste again, so every later
// test sees the state at that moment.
void EditorClipboard::paste(const QMimeData& source) {
  if (!editable()) return;
  view_.commitMarkedText();
  BlockEditorCoordinator* editor = owner();
  if (editor && view_.structuralSelectionIDs() &&
      replacingWritingBlocks(*editor, ClipboardLabels::kPaste, true, false, [&] { paste(source); }))
    return;
  const std::optional<QString> string = offeredString(source, ClipboardTypes::kPlain);
  if (string && pasteMentionQuery(*string)) return;
  // A code block takes the plain text alone and never looks at richer formats. Data without plain
  // text goes on to the cases below.
  if (const Block* current = input().currentBlock(); string && current && current->kind == BlockKind::code) {
    const QString text = normalizedLineEnds(*string);
    input().labelledBatch(ClipboardLabels::kPasteCode, [&] { insertClipboardLiteral(text); });
    return;
  }
  if (pasteWritingFiles(source) || pasteLink(source)) return;
  // The paste into an open query has returned by now, so it leaves the commands open.
  view_.dismissAllCommands();
  input().labelledBatch(ClipboardLabels::kPaste, [&] { pasteContent(source); });
  if (editor) {
    DocumentEditorText& text = view_.editorText();
    editor->neighbours().refreshLinks(text, {0, text.length()});
  }
}

// Tries the formats from the richest down: own blocks, HTML, RTF, then Markdown or plain text. One
// that can't be read falls through to the next; one that was read answers true even if its
// insertion was refused, so the same data is never tried twice.
bool EditorClipboard::pasteContent(const QMimeData& source) {
  // The editor's own blocks, never trusted: sanitized, with new identities.
  if (std::optional<std::vector<Block>> blocks = ClipboardBlocks::decode(source.data(ClipboardBlocks::kMimeType))) {
    for (Block& block : *blocks) {
      // Without new ids, pasting the same data twice would put two blocks with one id into the
      // writing.
      block.id = newIdentifier();
      renewDateIdentities(block);
      if (block.task) block.task->created.reset();
    }
    pasteBlocks(std::move(*blocks), true, true);
    return true;
  }
  // The size is tested before the parse; HTML past the limit is passed over in favour of the
  // formats below.
  if (const std::optional<QString> html = offeredString(source, ClipboardTypes::kHTML);
      html && utf8Length(*html) <= ClipboardTypes::kParseLimit) {
    if (std::optional<ClipboardDocument> document = readHTML(*html); document && !document->blocks.empty()) {
      // Taken before the move on the next line empties the document's blocks.
      const std::optional<QString> notice = document->notice();
      if (pasteBlocks(std::move(document->blocks), false, true) && !lastPasteSplit()) setNotice(notice);
      return true;
    }
  }
  // Our own blocks or rich text that didn't read are told when nothing else
  // is offered, rather than a paste that silently does nothing.
  bool unreadable = source.hasFormat(ClipboardBlocks::kMimeType);
  if (source.hasFormat(ClipboardTypes::kRichText)) {
    const std::optional<RichTextDocument> document = readRTF(source.data(ClipboardTypes::kRichText));
    // RTF that parses but has no runs in any paragraph counts as unreadable, so plain text offered
    // beside it still gets its turn.
    if (document && std::ranges::any_of(document->paragraphs, [](const auto& p) { return !p.runs.empty(); })) {
      pasteRichText(*document);
      return true;
    }
    unreadable = true;
  }
  std::optional<QString> offered = offeredString(source, ClipboardTypes::kMarkdown);
  // Plain text is asked for only when Markdown is absent; an empty Markdown string still wins.
  if (!offered) offered = offeredString(source, ClipboardTypes::kPlain);
  if (offered) {
    const QString text = normalizedLineEnds(*offered);
    // Tab-separated text first, whatever its size: it is a table (which may
    // be too large to paste, and is then refused with a notice).
    if (isTabSeparated(text) && pasteTabularText(text)) return true;
    // A huge text is never parsed.
    if (utf8Length(text) > ClipboardTypes::kParseLimit) {
      // Set after the insertion, so it replaces the notice about split paragraphs that the
      // insertion may have set. A refused insertion gets no large-paste notice.
      if (insertClipboardLiteral(text)) setNotice(ClipboardNotices::kLargePaste);
      return true;
    }
    ClipboardDocument document = readMarkdown(text);
    // Plain text becomes blocks only when the reader found structure in it; text offered as
    // Markdown does so even without.
    if ((document.isStructured || source.hasFormat(ClipboardTypes::kMarkdown)) && !document.blocks.empty()) {
      const std::optional<QString> notice = document.notice();
      if (pasteBlocks(std::move(document.blocks), false, true) && !lastPasteSplit()) setNotice(notice);
      return true;
    }
    insertClipboardLiteral(text);
    return true;
  }
  if (source.hasFormat(ClipboardTypes::kPNG) || source.hasFormat(ClipboardTypes::kTIFF) ||
      source.hasFormat(ClipboardTypes::kFiles))
    setNotice(ClipboardNotices::kFileNotPasted);
  else if (unreadable)
    setNotice(ClipboardNotices::kUnreadable);
  return false;
}

bool EditorClipboard::isTabSeparated(const QString& text) const {
  if (!text.contains(u'\t')) return false;
  const TableRows rows = SimpleTableText::read(text);
  if (rows.empty()) return false;
  // The first row sets the width, and every row must match it with at least two cells: two rows of
  // two cells pass, a row of two followed by a row of three does not.
  const std::size_t columns = rows.front().size();
  const bool inCell = input().tableCell().has_value();
  for (const std::vector<QString>& row : rows) {
    if (row.size() < 2 || row.size() != columns) return false;
    // Outside a table an empty first cell rules the text out, so tab-indented lines stay text.
    // Inside a cell, blank leading cells are accepted.
    if (!inCell && row.front().isEmpty()) return false;
  }
  return true;
}

void EditorClipboard::pasteAsPlainText() { pasteAsPlainText(clipboardData()); }

void EditorClipboard::pasteAsPlainText(const QMimeData& source) {
  if (!editable() || !source.hasFormat(ClipboardTypes::kPlain)) return;
  view_.commitMarkedText();
  BlockEditorCoordinator* editor = owner();
  if (editor && view_.structuralSelectionIDs() &&
      replacingWritingBlocks(*editor, ClipboardLabels::kPastePlainText, true, false,
                             [&] { pasteAsPlainText(source); }))
    return;
  const QString string = source.text();
  // The raw string will do here, since any line break in it makes the query paste decline.
  if (pasteMentionQuery(string)) return;
  view_.dismissAllCommands();
  const QString text = normalizedLineEnds(string);
  input().labelledBatch(ClipboardLabels::kPastePlainText, [&] { insertClipboardLiteral(text); });
}

bool EditorClipboard::pasteMentionQuery(const QString& text) {
  BlockEditorCoordinator* editor = owner();
  if (text.isEmpty() || !editor) return false;
  for (const QChar c : text)
    if (c == u'\n' || c == u'\r' || c == QChar(0x2028) || c == QChar(0x2029) || c == u'\t' || c == u'@' ||
        c == QChar(0xFFFC) || c == QChar(0x0B) || c == QChar(0x0C) || c == QChar(0x85))
      return false;
  EditorNeighbours& neighbours = editor->neighbours();
  if (!neighbours.mentionQueryRange() || !view_.selectedTextRange().isEmpty()) return false;
  neighbours.synchronizePickers();
  // Read again because synchronizing the pickers may have changed or ended the query found above.
  const std::optional<TextRange> query = neighbours.mentionQueryRange();
  // The limit applies to the query as it would stand after the paste; a longer one is left to the
  // ordinary paste.
  if (!query || query->length + text.size() > ClipboardTypes::kMentionQueryLimit) return false;
  input().labelledBatch(ClipboardLabels::kPasteSearchWords, [&] { insertClipboardLiteral(text); });
  neighbours.synchronizePickers();
  return true;
}

bool EditorClipboard::insertClipboardLiteral(const QString& text) {
  if (text.isEmpty()) return true;
  BlockEditorCoordinator* editor = owner();
  if (editor && view_.structuralSelectionIDs() &&
      replacingWritingBlocks(*editor, ClipboardLabels::kPaste, false, false, [&] { insertClipboardLiteral(text); }))
    return true;
  collapseCrossCellSelection();
  const TextRange selected = view_.selectedTextRange();
  const Block* current = input().currentBlock();
  const std::optional<TextRange> cell = input().cellContentRange(selected.location);
  // These places hold one paragraph: a task being edited, a code block, or a selection that ends
  // within the cell it starts in.
  const bool oneLine = (editor && editor->taskEditing) || (current && current->kind == BlockKind::code) ||
                       (cell && cell->end() >= selected.end());
  // Lines too long to lay out become several, before any of it is shown;
  // a text too large for the thought is refused.
  QString inserted = oneLine ? text : contentSize::breakingLongLines(text);
  const std::int64_t breaks = inserted.count(u'\n');
  // Breaks are not counted as characters. "a\nb\nc" asks for 3 characters and 2 breaks, or 3 and 0
  // where the text stays in one paragraph.
  if (!admits({inserted.size() - breaks, oneLine ? 0 : breaks, 0})) return false;
  if (inserted.size() != text.size()) setNotice(ClipboardNotices::kLongParagraphsSplit);
  // A line separator breaks the line without starting a new paragraph, as a newline would.
  if (oneLine) inserted.replace(u'\n', QChar(0x2028));
  EditorInput& typing = input();
  // The earlier value is put back rather than false, so an insertion nested in another leaves the
  // outer one's flag set.
  const bool before = std::exchange(typing.insertingClipboardContent, true);
  typing.insertText(inserted);
  typing.insertingClipboardContent = before;
  return true;
}

} // namespace velmora
