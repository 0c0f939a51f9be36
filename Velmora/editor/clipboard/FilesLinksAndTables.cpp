// The pastes tried before the content: files and images (handed to the media
// insertion), web addresses (a link over the selection, or lines of links),
// and tab-separated text as table cells or a new table.
#include "Velmora/editor/clipboard/EditorClipboard.h"

#include "Velmora/editor/BlockEditorCoordinator.h"
#include "Velmora/editor/TableCommands.h"
#include "Velmora/editor/document/EditorValueReading.h"
#include "Velmora/editor/input/EditorInput.h"
#include "Velmora/store/AppStore.h"

#include "core/foundation/Identifiers.h"
#include "core/foundation/PrivateFiles.h"
#include "core/interchange/ClipboardBlocks.h"
#include "core/interchange/LinkAddress.h"
#include "core/model/SimpleTables.h"

#include <QDir>
#include <QMimeData>
#include <QUrl>
#include <expected>

#include <cstring>

namespace velmora {

namespace read = EditorValueReading;

namespace {

// Strips only these two characters, so a no-break space or a line end stays. For "\t a b " start
// stops at 2 and end at 5, giving "a b"; a line of blanks gives an empty string, since start meets
// end.
QString trimmedOfSpacesAndTabs(QString line) {
  qsizetype start = 0;
  qsizetype end = line.size();
  while (start < end && (line[start] == u' ' || line[start] == u'\t')) ++start;
  while (end > start && (line[end - 1] == u' ' || line[end - 1] == u'\t')) --end;
  return line.mid(start, end - start);
}

// Writes a pasted image into a folder of its own in the temporary folder;
// the file's path, or the failure's own words.
std::expected<QString, QString> writePastedImage(const QByteArray& data, const QString& extension, QString& folder) {
  // Set before anything can fail, so the caller gets the name either way. The fresh identifier
  // gives each image its own folder, which is why the file name can be the same for every paste.
  folder = QDir(QDir::tempPath()).filePath(QStringLiteral("velmora-pasted-") + newIdentifier());
  if (!PrivateFiles::makeFolders(folder))
    return std::unexpected(QStringLiteral("The folder %1 couldn’t be created.").arg(folder));
  const QString path = QDir(folder).filePath(QStringLiteral("Image.") + extension);
  if (auto written = PrivateFiles::writeWhole(path, data); !written) {
    // Leaves no partly written image behind. The message below comes from the code kept in the
    // error, not from errno, which this removal may change.
    QDir(folder).removeRecursively();
    return std::unexpected(QString::fromLocal8Bit(std::strerror(written.error().code)));
  }
  return path;
}

} // namespace

// False lets the paste go on to the next kind. Local files win over image data when both are
// offered; addresses that aren't local files are passed over here.
bool EditorClipboard::pasteWritingFiles(const QMimeData& source) {
  BlockEditorCoordinator* editor = owner();
  if (!editor || editor->taskEditing) return false;
  std::vector<QString> files;
  for (const QUrl& url : source.urls())
    if (url.isLocalFile()) files.push_back(url.toLocalFile());
  if (!files.empty()) return editor->neighbours().insertWritingFiles(files, std::nullopt);
  // With both formats on offer the PNG is read.
  const bool png = source.hasFormat(ClipboardTypes::kPNG);
  if (!png && !source.hasFormat(ClipboardTypes::kTIFF)) return false;
  QString folder;
  const std::expected<QString, QString> written =
      writePastedImage(source.data(png ? ClipboardTypes::kPNG : ClipboardTypes::kTIFF),
                       png ? QStringLiteral("png") : QStringLiteral("tiff"), folder);
  if (!written) {
    setNotice(written.error());
    // True although nothing went in: the notice has told the user, and the paste mustn't go on to
    // another kind.
    return true;
  }
  return editor->neighbours().insertWritingFiles({*written}, folder);
}

// Tries three outcomes in turn: one address laid over selected words, several addresses down a
// table column, or the addresses typed in as lines. The last two need every line to be an address;
// a single ordinary line makes it return false with the text untouched.
bool EditorClipboard::pasteLink(const QMimeData& source) {
  BlockEditorCoordinator* editor = owner();
  if (!editable() || view_.hasMarkedText() || !editor || editor->store().readOnly() ||
      !editor->hasCurrentStoredContent())
    return false;
  QString text;
  if (source.hasFormat(ClipboardTypes::kPlain))
    text = source.text();
  else if (const QList<QUrl> urls = source.urls(); !urls.isEmpty())
    text = urls.front().toString();
  else
    return false;
  // The split below looks for "\n" alone, so CR LF would otherwise leave a CR on each address.
  text = normalizedLineEnds(text);

  DocumentEditorText& shown = view_.editorText();
  const TextRange selected = view_.selectedTextRange();
  if (const std::optional<LinkURL> url = LinkAddress::url(text);
      url && !selected.isEmpty() && selected.end() <= shown.length()) {
    // One chip anywhere in the selection rules out linking over it, and the walk stops there. The
    // address then goes on to the cases below, which replace the selection.
    bool chip = false;
    shown.forEachRun(selected, [&](const EditorAttributes& attributes, TextRange) {
      chip = attributes.contains(EditorKey::dateMention) || attributes.contains(EditorKey::linkMention);
      return !chip;
    });
    if (!chip) {
      // The selected words become the link; the text stays.
      std::vector<std::pair<TextRange, EditorAttributes>> runs;
      // The runs are gathered first and changed afterwards, so the walk never meets attributes it
      // has just set. Each run starts from a copy of its own attributes, which keeps its other
      // formatting.
      shown.forEachRun(selected, [&](const EditorAttributes& attributes, TextRange run) {
        EditorAttributes linked = attributes;
        linked.remove(EditorKey::automaticLink);
        linked.set(EditorKey::link, url->absoluteString());
        linked.set(EditorKey::underlineStyle, 1);
        linked.set(EditorKey::underlineColor, QVariant::fromValue(EditorInk::of(EditorInk::Role::secondaryLabel)));
        runs.emplace_back(run, linked);
        return true;
      });
      {
        // The inner braces end the group before textDidChange() is called.
        EditingGroup group(shown);
        for (const auto& [run, attributes] : runs) shown.setAttributes(run, attributes);
      }
      editor->nextEditLabel = ClipboardLabels::kAddLink;
      editor->textDidChange();
      // Only attributes changed, so the old range still covers the same words.
      editor->setSelectedRange(selected);
      return true;
    }
  }
  // Asked only after the selection case, so an address over selected words becomes a link even
  // when our own blocks come with it. Otherwise the blocks, or the HTML of several lines, are left
  // to the content step.
  if (source.hasFormat(ClipboardBlocks::kMimeType)) return false;
  const QStringList lines = text.trimmed().split(u'\n');
  if (lines.size() >= 2 && source.hasHtml()) return false;
  for (const QString& line : lines)
    if (!LinkAddress::url(line)) return false;

  const Block* current = input().currentBlock();
  if (lines.size() >= 2 && current && current->kind == BlockKind::table && selected.location < shown.length()) {
    // One address per row, down the caret's column.
    const EditorAttributes at = shown.attributes(selected.location);
    const std::optional<std::int64_t> row = read::integer(at, EditorKey::tableRow);
    const std::optional<std::int64_t> column = read::integer(at, EditorKey::tableColumn);
    if (!row || !column) return false;
    TableRows grid;
    for (const QString& line : lines) grid.push_back({trimmedOfSpacesAndTabs(line)});
    // Copied because the cell paste may change or replace the block that `current` points to.
    const QString tableID = current->id;
    if (!TableCommands::pasteCells(*editor, grid)) return false;
    std::vector<TextRange> links;
    const DocumentEditorText& filled = view_.editorText();
    if (const std::optional<TextRange> table = editor->range(tableID)) {
      filled.forEachRun(*table, [&](const EditorAttributes& attributes, TextRange run) {
        const auto runRow = read::integer(attributes, EditorKey::tableRow);
        const auto runColumn = read::integer(attributes, EditorKey::tableColumn);
        // Keeps to the cells just filled: three addresses from row 2 cover rows 2 to 4 (2 + 3 - 1)
        // of the caret's column.
        if (read::string(attributes, EditorKey::blockID) != tableID || runColumn != column || !runRow ||
            *runRow < *row || *runRow > *row + lines.size() - 1)
          return true;
        // A link may span several runs, each of which gives the same range, so it is kept once.
        if (const std::optional<TextRange> link = input().pointer().linkRange(run.location);
            link && std::ranges::find(links, *link) == links.end())
          links.push_back(*link);
        return true;
      });
    }
    // Links at 10–18 and 30–42 give a span at 10 of length 32. The span also takes in cells of
    // other columns lying between them, so the links themselves are passed too.
    if (!links.empty())
      editor->neighbours().showPastedLinks({links.front().location, links.back().end() - links.front().location},
                                           links);
    return true;
  }
  QStringList trimmed;
  for (const QString& line : lines) trimmed.push_back(trimmedOfSpacesAndTabs(line));
  const QString joined = trimmed.join(u'\n');
  input().labelledBatch(ClipboardLabels::kPasteLinks, [&] { input().insertText(joined); });
  // Addresses of 20 and 25 characters pasted at 100 cover 100 to 146, the line break included. The
  // check below keeps the links from being refreshed past the end of the text.
  const TextRange inserted{selected.location, joined.size()};
  DocumentEditorText& after = view_.editorText();
  if (inserted.end() <= after.length()) editor->neighbours().refreshLinks(after, inserted);
  editor->neighbours().showPastedLinks(inserted, {});
  return true;
}

// The rows become a table block first, so they can be weighed and cut before the editor is
// touched. They then go into the table at the caret, or become a new table in an empty block; with
// neither, false leaves them to be pasted as text.
bool EditorClipboard::pasteTabularText(const TableRows& rows) {
  BlockEditorCoordinator* editor = owner();
  // Refused whole when too large: nothing of it reaches the layout.
  Block table = Block::make(newIdentifier(), BlockKind::table, QString(), {}, false, 0, rows);
  contentSize::Weight weight = contentSize::weigh(table);
  // The cells join an existing table or the table takes an empty block's place, so only characters
  // and cells count as added.
  weight.blocks = 0;
  if (!admits(weight)) return true;
  if (contentSize::cuttingLongCells(table)) setNotice(ClipboardNotices::kCellOrTaskFull);
  // Takes the cells from the block, not from `rows`, which still hold the uncut text.
  if (editor && TableCommands::pasteCells(*editor, TableRows(table.cells.begin(), table.cells.end()))) return true;
  const Block* current = input().currentBlock();
  if (!current || !current->text.isEmpty() || current->kind == BlockKind::table) return false;
  // The result is not needed: a refusal for size has already given its notice, and the paste is
  // over either way.
  pasteBlocks({std::move(table)}, false, true);
  return true;
}

} // namespace velmora
