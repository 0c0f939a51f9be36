// The paste command: which kind of paste the offered data and the caret make,
// in a fixed order of precedence, each one undo step; the plain-text paste,
// the paste into an open "@" query, and literal clipboard text.
#include "Velmora/editor/clipboard/EditorClipboard.h"

#include "Velmora/editor/BlockEditorCoordinator.h"
#include "Velmora/editor/BlockReplacement.h"
#include "Velmora/editor/TableCommands.h"
#include "Velmora/editor/clipboard/OtherProgramsClipboard.h"
#include "Velmora/editor/input/EditorInput.h"
#include "Velmora/store/AppStore.h"

#include "core/foundation/NextTurn.h"
#include "core/interchange/ClipboardBlocks.h"
#include "core/storage/TaskQueue.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QMimeData>
#include <QPointer>

#include <condition_variable>
#include <mutex>

namespace velmora {

namespace {

Q_LOGGING_CATEGORY(pasteDispatchLog, "velmora.editor", QtWarningMsg)

const QMimeData emptyPasteData;

const QMimeData& clipboardData() {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
  return data ? *data : emptyPasteData;
}

// What a paste that goes on later reads of `source`: the offer's flavours
// as they were read (another program's clipboard is asked only once for
// each), its plain text, files and images.
std::unique_ptr<QMimeData> keptCopy(const QMimeData& source, const PasteOffer& offer) {
  auto copy = std::make_unique<QMimeData>();
  if (source.hasFormat(ClipboardTypes::kPlain))
    copy->setText(offer.markdownOffered || !offer.text ? source.text() : *offer.text);
  if (offer.markdownOffered && offer.text) copy->setData(ClipboardTypes::kMarkdown, offer.text->toUtf8());
  if (offer.html) copy->setHtml(*offer.html);
  if (offer.richText) copy->setData(ClipboardTypes::kRichText, *offer.richText);
  if (source.hasFormat(ClipboardBlocks::kMimeType)) copy->setData(ClipboardBlocks::kMimeType, offer.ownBlocks);
  if (source.hasUrls()) copy->setUrls(source.urls());
  for (const QString& image : {ClipboardTypes::kPNG, ClipboardTypes::kTIFF})
    if (source.hasFormat(image)) copy->setData(image, source.data(image));
  return copy;
}

} // namespace

QString normalizedLineEnds(QString text) {
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(u'\r', u'\n');
  return text;
}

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

void EditorClipboard::setNotice(const std::optional<QString>& notice) {
  BlockEditorCoordinator* editor = owner();
  if (!editor) return;
  editor->store().updateInterface([&](InterfaceState& ui) { ui.notice = notice; });
}

void EditorClipboard::collapseCrossCellSelection() {
  // Clearing the selected cells leaves the caret where the selection began.
  if (input().tablesAndCode().hasCrossCellSelection()) input().tablesAndCode().clearTableSelection();
}

EditorClipboard::~EditorClipboard() {
  // What came after a command that took the writing away still acts, where
  // the keyboard is.
  if (keysFollowKeyboard_ && !waiting_.empty()) {
    auto after = std::make_shared<std::deque<WaitingInput>>(waiting_.takeAll());
    onNextTurn(QCoreApplication::instance(), [after] { deliverWhereTheKeyboardIs(std::move(*after)); });
  }
}

void EditorClipboard::paste() {
  // Never waiting on another program: it is asked from the worker.
  const BlockEditorCoordinator* editor = owner();
  if (editable() && editor && !editor->batching && OtherProgramsClipboard::asksAnotherProgram(QClipboard::Clipboard))
    return fetchOnWorker(QClipboard::Clipboard, false);
  paste(clipboardData());
}

void EditorClipboard::pastePrimarySelection(qsizetype position) {
  if (!editable() || !owner()) return;
  owner()->setSelectedRange({std::clamp<qsizetype>(position, 0, view_.editorText().length()), 0});
  if (OtherProgramsClipboard::asksAnotherProgram(QClipboard::Selection))
    return fetchOnWorker(QClipboard::Selection, false);
  if (const QMimeData* data = QGuiApplication::clipboard()->mimeData(QClipboard::Selection)) paste(*data);
}

void EditorClipboard::paste(const QMimeData& source) {
  if (!editable()) return;
  PasteOffer offer = PasteOffer::of(source);
  // Reading a large offer would keep the window from repainting: it is read
  // on a worker and the paste goes on when the reading comes back. A paste
  // inside another edit (a text drag) is part of that edit and goes on now.
  const BlockEditorCoordinator* editor = owner();
  if (offer.size() > kReadOnWorkerAbove && editor && !editor->batching) {
    readOnWorker(keptCopy(source, offer), std::move(offer));
    return;
  }
  const bool ownEdit = editor && !editor->batching;
  const std::optional<QString> before =
      std::exchange(steppedLabel_, ownEdit ? std::optional(ClipboardLabels::kPaste) : std::nullopt);
  pasteReading(source, [&] { return readPaste(offer); });
  steppedLabel_ = before;
}

struct EditorClipboard::ReadingHandoff {
  std::mutex mutex;
  std::condition_variable ready;
  bool done = false;
  ReadingResult result;
};

quint64 EditorClipboard::beginReading() {
  BlockEditorCoordinator& editor = *owner();
  reading_ = ++pastes_;
  readingRef_ = editor.ref();
  readingSelection_ = editor.selectedRange();
  readingShown_ = editor.lastBlocks();
  handoff_ = std::make_shared<ReadingHandoff>();
  // Nothing changes the writing until the paste is in it: what is typed or
  // chosen meanwhile waits for it.
  view_.setReadOnly(true);
  if (!reader_) reader_ = std::make_unique<TaskQueue>(1);
  return *reading_;
}

void EditorClipboard::postReading(quint64 reading, std::function<ReadingResult()> make) {
  // Only values cross: the result goes to leaving, which may wait for it,
  // and back to the GUI thread, to this editor if it is still there.
  QPointer<BlockTextView> view(&view_);
  reader_->post([view, reading, make = std::move(make), handoff = handoff_, gate = readingGate_] {
    if (gate) gate();
    ReadingResult result = make();
    {
      const std::lock_guard lock(handoff->mutex);
      handoff->result = std::move(result);
      handoff->done = true;
    }
    handoff->ready.notify_all();
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [view, reading] {
          if (view) view->clipboard().land(reading);
        },
        Qt::QueuedConnection);
  });
}

void EditorClipboard::readOnWorker(std::unique_ptr<QMimeData> source, PasteOffer offer) {
  const quint64 reading = beginReading();
  readingSource_ = std::move(source);
  readingPlainText_ = false;
  qCInfo(pasteDispatchLog, "a paste is read on a worker");
  postReading(reading, [offer = std::move(offer)] {
    return ReadingResult{readPaste(offer), std::nullopt, std::nullopt};
  });
}

void EditorClipboard::fetchOnWorker(QClipboard::Mode mode, bool plainText) {
  const quint64 reading = beginReading();
  readingSource_.reset();
  readingPlainText_ = plainText;
  qCInfo(pasteDispatchLog, "another program's clipboard is read on a worker");
  postReading(reading, [mode, plainText] {
    std::expected<ClipboardContents, OtherProgramsClipboard::Failure> fetched = OtherProgramsClipboard::read(mode);
    if (!fetched) return ReadingResult{std::nullopt, std::nullopt, fetched.error()};
    std::optional<PasteReading> read;
    if (!plainText) read = readPaste(PasteOffer::of(*OtherProgramsClipboard::mimeDataOf(*fetched)));
    return ReadingResult{std::move(read), std::move(*fetched), std::nullopt};
  });
}

void EditorClipboard::land(quint64 reading) {
  if (reading != reading_) return;
  ReadingResult result;
  {
    const std::lock_guard lock(handoff_->mutex);
    result = std::move(handoff_->result);
  }
  std::optional<PasteReading>& read = result.read;
  const std::optional<ClipboardContents>& fetched = result.fetched;
  const std::optional<OtherProgramsClipboard::Failure>& failure = result.failure;
  reading_.reset();
  handoff_.reset();
  std::unique_ptr<QMimeData> source =
      fetched ? OtherProgramsClipboard::mimeDataOf(*fetched) : std::move(readingSource_);
  const std::vector<Block> shown = std::exchange(readingShown_, {});
  BlockEditorCoordinator* editor = owner();
  if (editor) editableAgain(*editor);
  const auto typeWhatWaits = [this] {
    if (!finishing_ && !landing_ && !reading_ && !waiting_.empty()) onNextTurn(&view_, [this] { typeHeldKeys(); });
  };
  if (failure) {
    qCWarning(pasteDispatchLog, "another program's clipboard didn't answer");
    setNotice(*failure == OtherProgramsClipboard::Failure::noAnswer ? ClipboardNotices::kClipboardNoAnswer
                                                                    : ClipboardNotices::kClipboardUnreadable);
    return typeWhatWaits();
  }
  // Another writing shown (the keys typed went with the one they were typed
  // into), or an editor that may no longer change it: the paste is dropped.
  if (!editor || editor->ref() != readingRef_ || !editable() || !source || (!read && !readingPlainText_)) {
    if (!editor || editor->ref() != readingRef_) waiting_.dropKeys();
    return typeWhatWaits();
  }
  // Where the selection stood when the paste was made, unless the writing
  // changed meanwhile (another device): then where it stands now.
  if (editor->lastBlocks() == shown) editor->setSelectedRange(readingSelection_);
  if (readingPlainText_) {
    pasteAsPlainText(*source);
  } else {
    const std::optional<QString> before = std::exchange(steppedLabel_, ClipboardLabels::kPaste);
    pasteReading(*source, [&] { return std::move(*read); });
    steppedLabel_ = before;
  }
  typeWhatWaits();
}

void EditorClipboard::landReadingNow() {
  const quint64 reading = *reading_;
  const std::shared_ptr<ReadingHandoff> handoff = handoff_;
  bool ready = false;
  {
    std::unique_lock lock(handoff->mutex);
    ready = handoff->ready.wait_for(lock, readingWait_, [&] { return handoff->done; });
  }
  if (ready) {
    const bool finishing = std::exchange(finishing_, true);
    land(reading);
    finishing_ = finishing;
    return;
  }
  qCWarning(pasteDispatchLog, "a paste still being read when its writing closed was left out");
  reading_.reset();
  handoff_.reset();
  readingSource_.reset();
  readingShown_.clear();
  if (BlockEditorCoordinator* editor = owner()) editableAgain(*editor);
  setNotice(ClipboardNotices::kPasteLeftOut);
}

void EditorClipboard::pasteReading(const QMimeData& source, const std::function<PasteReading()>& read) {
  view_.commitMarkedText();
  BlockEditorCoordinator* editor = owner();
  if (editor && view_.structuralSelectionIDs() &&
      replacingWritingBlocks(*editor, ClipboardLabels::kPaste, true, false, [&] { pasteReading(source, read); }))
    return;
  const std::optional<QString> string = offeredString(source, ClipboardTypes::kPlain);
  if (string && pasteMentionQuery(*string)) return;
  if (const Block* current = input().currentBlock(); string && current && current->kind == BlockKind::code) {
    const QString text = normalizedLineEnds(*string);
    const std::optional<QString> before =
        std::exchange(steppedLabel_, steppedLabel_ ? std::optional(ClipboardLabels::kPasteCode) : std::nullopt);
    input().labelledBatch(ClipboardLabels::kPasteCode, [&] { insertClipboardLiteral(text); });
    steppedLabel_ = before;
    return;
  }
  if (pasteWritingFiles(source) || pasteLink(source)) return;
  view_.dismissAllCommands();
  // Cells pasted into a table are the step "Paste table cells".
  QString label = ClipboardLabels::kPaste;
  input().labelledBatch(label, [&] {
    pastedTableCells_ = false;
    pasteContent(read());
    if (pastedTableCells_) label = TableCommands::kPasteCellsLabel;
  });
  if (editor) {
    DocumentEditorText& text = view_.editorText();
    editor->neighbours().refreshLinks(text, {0, text.length()});
  }
}

bool EditorClipboard::pasteContent(PasteReading read) {
  const auto pasted = [&](PasteReading::Blocks& blocks) {
    if (pasteBlocks(std::move(blocks.blocks), blocks.preferInline, true) && blocks.notice && !lastPasteSplit())
      setNotice(*blocks.notice);
  };
  if (auto* blocks = std::get_if<PasteReading::Blocks>(&read.content)) {
    pasted(*blocks);
    return true;
  }
  if (const auto* rich = std::get_if<PasteReading::RichText>(&read.content)) {
    pasteRichText(rich->document);
    return true;
  }
  if (auto* text = std::get_if<PasteReading::Text>(&read.content)) {
    // Tab-separated text first, whatever its size: it is a table (which may
    // be too large to paste, and is then refused with a notice).
    if (text->rows && (text->firstCellsFilled || input().tablesAndCode().tableCell()) && pasteTabularText(*text->rows))
      return true;
    if (text->tooLargeToParse) {
      if (insertClipboardLiteral(text->text)) setNotice(ClipboardNotices::kLargePaste);
    } else if (text->markdown) {
      pasted(*text->markdown);
    } else {
      insertClipboardLiteral(text->text);
    }
    return true;
  }
  if (std::holds_alternative<PasteReading::FilesOnly>(read.content)) setNotice(ClipboardNotices::kFileNotPasted);
  // Our own blocks or rich text that didn't read are told rather than a
  // paste that silently does nothing.
  if (std::holds_alternative<PasteReading::Unreadable>(read.content)) setNotice(ClipboardNotices::kUnreadable);
  if (std::holds_alternative<PasteReading::TooLarge>(read.content)) setNotice(ClipboardNotices::kTooLarge);
  return false;
}

void EditorClipboard::pasteAsPlainText() {
  const BlockEditorCoordinator* editor = owner();
  if (editable() && editor && !editor->batching && OtherProgramsClipboard::asksAnotherProgram(QClipboard::Clipboard))
    return fetchOnWorker(QClipboard::Clipboard, true);
  pasteAsPlainText(clipboardData());
}

void EditorClipboard::pasteAsPlainText(const QMimeData& source) {
  if (!editable() || !source.hasFormat(ClipboardTypes::kPlain)) return;
  view_.commitMarkedText();
  BlockEditorCoordinator* editor = owner();
  if (editor && view_.structuralSelectionIDs() &&
      replacingWritingBlocks(*editor, ClipboardLabels::kPastePlainText, true, false, [&] { pasteAsPlainText(source); }))
    return;
  const QString string = source.text();
  if (pasteMentionQuery(string)) return;
  view_.dismissAllCommands();
  const QString text = normalizedLineEnds(string);
  const std::optional<QString> before = std::exchange(
      steppedLabel_, editor && !editor->batching ? std::optional(ClipboardLabels::kPastePlainText) : std::nullopt);
  input().labelledBatch(ClipboardLabels::kPastePlainText, [&] { insertClipboardLiteral(text); });
  steppedLabel_ = before;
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
  const std::optional<TextRange> query = neighbours.mentionQueryRange();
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
  const std::optional<TextRange> cell = input().tablesAndCode().cellContentRange(selected.location);
  const bool oneBlock = (editor && editor->taskEditing) || (cell && cell->end() >= selected.end());
  const bool code = current && current->kind == BlockKind::code;
  // Lines too long to lay out become several, before any of it is shown,
  // and so does the paragraph the text lands in (a code block's lines stay
  // its lines until it is that long); a text too large for the thought is
  // refused.
  QString inserted = text;
  if (code || oneBlock) inserted.replace(u'\n', QChar(0x2028));
  if (!oneBlock) inserted = contentSize::breakingLongLines(inserted, paragraphAround(selected));
  // A cell or a task's wording never splits: what doesn't fit is left out.
  const bool cut = oneBlock && contentSize::cutToRoom(inserted, roomInCellOrTask(selected));
  if (cut && inserted.isEmpty()) {
    setNotice(ClipboardNotices::kCellOrTaskFull);
    return false;
  }
  const std::int64_t breaks = inserted.count(u'\n');
  if (!admits({inserted.size() - breaks, breaks, 0})) return false;
  if (cut)
    setNotice(ClipboardNotices::kCellOrTaskFull);
  else if (inserted.size() != text.size())
    setNotice(ClipboardNotices::kLongParagraphsSplit);
  if (editor && steppedLabel_ && !oneBlock && inserted.size() > kLaidOutInOneStep) {
    // Typed in a part at a time, each part ending a line, each where the
    // one before ended.
    landInSteps(
        [this, inserted, at = selected.location, replacing = selected.length]() mutable {
          qsizetype end = std::min(inserted.size(), kLaidOutInOneStep);
          if (end < inserted.size()) end = std::max<qsizetype>(inserted.lastIndexOf(u'\n', end - 1) + 1, 1);
          typeClipboardText(inserted.first(end), TextRange{at, std::exchange(replacing, 0)});
          at += end;
          inserted.remove(0, end);
          return !inserted.isEmpty();
        },
        {});
    return true;
  }
  typeClipboardText(inserted, std::nullopt);
  return true;
}

void EditorClipboard::typeClipboardText(const QString& text, std::optional<TextRange> replacing) {
  TypedTextInput& typing = input().typing();
  const bool before = std::exchange(typing.insertingClipboardContent, true);
  typing.insertText(text, replacing);
  typing.insertingClipboardContent = before;
}

} // namespace velmora
