#pragma once
// Copy, cut and paste of one editor's text view: what goes onto the
// clipboard and what comes in from it, whatever offered it (the clipboard,
// the X primary selection on a middle click, a drop of text or files).
//
// A copy is one QMimeData with, in this order, plain text, RTF, HTML and the
// editor's own blocks ("com.orvane.blocks"); "Copy as Markdown" writes plain
// text and text/markdown only. A paste takes, in order of precedence: the
// clipboard text into code (as code), files and images, web addresses, then
// the content: own blocks, HTML, RTF, then text (tab-separated text as a
// table, Markdown as blocks, anything else literally). Text, HTML and
// Markdown longer than 2,000,000 UTF-8 bytes are never parsed: such text is
// inserted literally with the notice "Large paste kept as plain text.",
// before the tab-separated check, so a huge table cannot freeze the window.
// Every paste is one undo step; pasted blocks always get fresh ids.
//
// QTextEdit's own copy and paste never run: the view hands its commands,
// the primary selection and drops to this class. A read-only view copies
// and ignores everything else. The implementation is split by topic:
// Copying.cpp (selected content, external text, copy, cut, Copy as
// Markdown), PasteDispatch.cpp (the paste command and its precedence, plain
// text, the mention query, literal text), BlockPasting.cpp (blocks into the
// text) and FilesLinksAndTables.cpp (files and images, web addresses,
// tab-separated text), RichTextPasting.cpp (RTF in and out).
//
// GUI thread only. Without a coordinator, pastes insert text that nothing
// persists.

#include "Velmora/editor/clipboard/InputBehindPaste.h"
#include "Velmora/editor/clipboard/OtherProgramsClipboard.h"
#include "Velmora/editor/clipboard/PasteReading.h"
#include "Velmora/editor/document/AttributedText.h"
#include "Velmora/editor/document/BlockTypography.h"
#include "Velmora/store/WritingReplacement.h"

#include "core/history/WritingSelection.h"
#include "core/interchange/RichTextDocument.h"
#include "core/model/Block.h"
#include "core/model/ContentRef.h"
#include "core/model/ContentSize.h"

#include <QClipboard>
#include <QKeyEvent>
#include <QSet>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QMimeData;

namespace velmora {

class BlockTextView;
class BlockEditorCoordinator;
class EditorInput;
class TaskQueue;

namespace ClipboardLabels {
inline const QString kPaste = QStringLiteral("Paste");
inline const QString kPasteCode = QStringLiteral("Paste code");
inline const QString kPastePlainText = QStringLiteral("Paste plain text");
inline const QString kPasteSearchWords = QStringLiteral("Paste search words");
inline const QString kPasteLinks = QStringLiteral("Paste links");
inline const QString kCut = QStringLiteral("Cut");
inline const QString kAddLink = QStringLiteral("Add link");
} // namespace ClipboardLabels

namespace ClipboardNotices {
inline const QString kLargePaste = QStringLiteral("Large paste kept as plain text.");
inline const QString kFileNotPasted =
    QStringLiteral("This file couldn\u2019t be pasted. Try choosing it from the file picker.");
inline const QString kAttachmentsAsLabels =
    QStringLiteral("Attachments were pasted as labels. Files and images aren\u2019t supported yet.");
// A paste still being read when its writing closed, which didn't come back
// in time to land (a reading is waited for, never given up lightly).
// Another program holds the clipboard and didn't answer when asked for it
// (OtherProgramsClipboard.h), or its answer couldn't be read.
inline const QString kClipboardNoAnswer =
    QStringLiteral("Nothing was pasted: the program holding the clipboard didn\u2019t answer.");
inline const QString kClipboardUnreadable = QStringLiteral("Nothing was pasted: the clipboard couldn\u2019t be read.");
inline const QString kPasteLeftOut = QStringLiteral(
    "What you pasted last was still being read when its thought closed, and was left out. Paste it again there.");
// Pastes that would take the thought past what shows at once (ContentSize.h).
inline const QString kTooLarge = QStringLiteral(
    "This paste is too large: a thought shows at most 2,000,000 characters, 10,000 blocks and 5,000 table cells "
    "at once. Paste a smaller part, or into another thought.");
// Our own blocks or rich text that couldn't be read: the platform's sentence
// for data in the wrong format (the library's for a corrupt file too).
inline const QString kUnreadable =
    QStringLiteral("The data couldn\u2019t be read because it isn\u2019t in the correct format.");
inline const QString kLongParagraphsSplit =
    QStringLiteral("Paragraphs longer than 10,000 characters were split into shorter ones so they can be shown.");
// A table cell and a task's wording never split: a paste keeps what fits.
inline const QString kCellOrTaskFull =
    QStringLiteral("A table cell or a task holds at most 10,000 characters: the rest of what was pasted was left out.");
} // namespace ClipboardNotices

namespace ClipboardTypes {
inline const QString kPlain = QStringLiteral("text/plain");
inline const QString kRichText = QStringLiteral("text/rtf");
inline const QString kHTML = QStringLiteral("text/html");
inline const QString kMarkdown = QStringLiteral("text/markdown");
inline const QString kFiles = QStringLiteral("text/uri-list");
inline const QString kPNG = QStringLiteral("image/png");
inline const QString kTIFF = QStringLiteral("image/tiff");
// Text, HTML and Markdown above this many UTF-8 bytes are never parsed.
inline constexpr qsizetype kParseLimit = 2'000'000;
// The "@" query and pasted words together, in UTF-16 units.
inline constexpr qsizetype kMentionQueryLimit = 350;
} // namespace ClipboardTypes

class EditorClipboard {
public:
  explicit EditorClipboard(BlockTextView& view);
  // Waits for a reading in progress: it touches nothing of the editor.
  ~EditorClipboard();

  // ---- copy and cut (Copying.cpp) ----
  // The selection as the editor renders it and as blocks.
  struct SelectedContent {
    AttributedText fragment;
    std::vector<Block> blocks;
  };
  std::optional<SelectedContent> selectedContent() const;
  // Chips as words: the plain text (a link chip's address, a date chip's
  // label) and the rich text (a link chip's title linked to its address).
  struct ExternalText {
    QString plain;
    AttributedText rich;
  };
  // The words a link chip becomes outside the editor. Without one: its own
  // title, else its fallback title.
  using ChipTitle = std::function<QString(const LinkMention&)>;
  static ExternalText externalCopy(const AttributedText& fragment, const ChipTitle& chipTitle = {});
  // `blocks` with each link chip that has no title of its own titled as
  // `chipTitle` says: what HTML and Markdown show of the chips.
  static std::vector<Block> withChipTitles(std::vector<Block> blocks, const ChipTitle& chipTitle);
  // A chip's own title, else the title of the thought it links to (without
  // the Trash mark; an unavailable thought gives the fallback title), else
  // the fetched page title, else the fallback title: never what the chip
  // only shows in the editor.
  ChipTitle chipTitles() const;
  // Every flavour of a copy of the selection; null when nothing is selected.
  std::unique_ptr<QMimeData> copiedData() const;
  // The copy of the selection for the primary selection and text drags,
  // made only once something reads it, and only while the text and the
  // selection are still what they were.
  static QMimeData* deferredCopy(const BlockTextView& view);
  // Whether the data holds something a paste reads.
  static bool offersPaste(const QMimeData& source);
  void copy();
  void cut();
  void copyAsMarkdown();

  // ---- paste (PasteDispatch.cpp) ----
  // The paste command with the clipboard's content, or with other data (the
  // primary selection, a drop). An offer larger than kReadOnWorkerAbove is
  // read on a worker (PasteReading.h), unless the paste is part of another
  // edit: the command returns at once and the window goes on, the view
  // read-only meanwhile, and the paste lands, as one undo step, where the
  // selection stood when it was made (where the selection stands, if the
  // writing changed meanwhile). The keys and commands that come meanwhile
  // wait for it (holdKey(), holdCommand()). It is dropped when the editor
  // may no longer change the same writing; the editor going to other
  // writing, or closing, first lands it (finishLanding()).
  // Another program's clipboard is always read on the worker, through a
  // process of our own (OtherProgramsClipboard.h), the paste under way
  // meanwhile; a holder that doesn't answer ends the paste with a notice.
  static constexpr qsizetype kReadOnWorkerAbove = 100'000;
  void paste();
  void paste(const QMimeData& source);
  // The primary selection at `position` of the text (a middle click).
  void pastePrimarySelection(qsizetype position);
  // Whether a paste is being read.
  bool readingPaste() const { return reading_.has_value(); }
  // A paste is being read or lands, or what came after one still waits.
  bool pasteUnderWay() const { return reading_ || landing_ || !waiting_.empty(); }
  // Runs on the worker before each reading: a test holds readings there.
  void holdReadingsWith(std::function<void()> gate) { readingGate_ = std::move(gate); }
  // How long leaving waits for a reading before it leaves the paste out.
  void setLongestWaitForReading(std::chrono::milliseconds wait) { readingWait_ = wait; }
  static constexpr std::chrono::milliseconds kLongestWaitForReading{20'000};
  void pasteAsPlainText();
  void pasteAsPlainText(const QMimeData& source);
  // The content kinds, in their order; false when nothing was offered.
  bool pasteContent(PasteReading read);
  // Text typed in as it is (line breaks as lines inside code, a table cell
  // or a task's wording, else as new blocks); no typing rule fires.
  // False when it was refused for its size (the notice says so).
  bool insertClipboardLiteral(const QString& text);

  // ---- pastes too large to lay out at once (PasteLanding.cpp) ----
  // A paste that adds more text than this to the writing (or, of blocks,
  // more than kBlocksLaidOutInOneStep) shows in steps, one per turn of the
  // event loop, so the window goes on repainting: the view is read-only
  // meanwhile, the keys and commands that come wait and act, in order, once
  // the paste has landed, and the paste persists once, as one undo step,
  // when its last step shows. Not when the paste is part of another edit (a
  // text drag), which persists with that edit.
  static constexpr qsizetype kLaidOutInOneStep = 100'000;
  // Of a paste of blocks: characters, blocks and table cells.
  static constexpr contentSize::Weight kBlocksLaidOutInOneStep{kLaidOutInOneStep, 200, 400};
  bool landingPaste() const { return landing_.has_value(); }
  // Its last step has shown and the library's step for it is being made.
  bool storingPaste() const { return landing_ && landing_->storing; }
  // The paste is stored whole now: the editor is about to show other
  // writing or to close, or the program to end, and the paste must not go
  // with it. A paste still being read is waited for (at most the longest
  // wait, after which it is left out with kPasteLeftOut) and lands. A paste
  // of blocks is stored without laying out what is left of it, which goes
  // on showing in steps; other pastes, and any paste while keys or commands
  // wait, show what is left at once. Then the keys are typed, in order, up
  // to the first command: it would act on what is being left, and is
  // dropped with what came after it.
  void finishLanding();
  // The steps left of a paste stored whole wait while held (the program is
  // about to end), and go on once no longer.
  void holdShowing(bool held);
  // Keeps a key typed into the view, or a window command chosen, while a
  // paste is under way (pasteUnderWay()): true when it was kept, to act in
  // its turn.
  bool holdKey(const QKeyEvent& key);
  bool holdCommand(WaitingCommand command);

  // ---- blocks (BlockPasting.cpp) ----
  // False when the paste was refused for its size (the notice says so).
  // Paragraphs too long to lay out are split first (lastPasteSplit()).
  bool pasteBlocks(std::vector<Block> blocks, bool preferInline, bool reuseFirstID);
  bool lastPasteSplit() const { return lastPasteSplit_; }
  // Blocks as text where blocks cannot go (a table cell, a task's wording).
  void insertClipboardText(AttributedText text);

  // ---- files, links and tables (FilesLinksAndTables.cpp) ----
  // Files and images (written to a "velmora-pasted-<UUID>" folder in the
  // temporary folder) go to the media insertion. True when it pasted or
  // reported a failure. The drop code calls it for dropped files.
  bool pasteWritingFiles(const QMimeData& source);
  bool pasteLink(const QMimeData& source);
  // True when it pasted, or refused the table for its size.
  bool pasteTabularText(const TableRows& rows);

  // ---- rich text (RichTextPasting.cpp) ----
  void pasteRichText(const RichTextDocument& document);
  // The rich text of a copy as the RTF writer takes it.
  static RichTextDocument richTextOf(const AttributedText& rich);

private:
  BlockEditorCoordinator* owner() const;
  EditorInput& input() const;
  bool editable() const;
  bool pasteMentionQuery(const QString& text);
  // Whether writing of this weight may join the shown thought; when it may
  // not, the notice says why.
  bool admits(const contentSize::Weight& adding);
  // The characters of the selection's paragraphs before and after it, which
  // pasted text joins.
  contentSize::Surroundings paragraphAround(TextRange selected) const;
  // The characters a paste may add to the table cell or the task's wording
  // the selection lies in, which never split: the paragraph limit less what
  // of them stays.
  qsizetype roomInCellOrTask(TextRange selected) const;
  // Cuts the cells of pasted tables to the paragraph limit, saying so.
  void cutLongCells(std::vector<Block>& blocks);
  // A selection across cells of one table becomes a caret at its start.
  void collapseCrossCellSelection();
  void setNotice(const std::optional<QString>& notice);
  void writeData(std::unique_ptr<QMimeData> data) const;
  void insertAttributed(const AttributedText& text);
  // Literal clipboard text through the typing path, over `replacing` (the
  // selection when none).
  void typeClipboardText(const QString& text, std::optional<TextRange> replacing);
  void pasteBlocksInGeneral(std::vector<Block> blocks, bool preferInline, bool reuseFirstID);

  // One step of a paste that lands in steps: true while more remain.
  using LandingStep = std::function<bool()>;
  // The blocks a paste of blocks shows once landed, made without laying
  // anything out.
  using LandingTarget = std::function<std::vector<Block>()>;
  struct Landing {
    quint64 id = 0;
    QString label;
    ContentRef ref;
    // What the editor showed, and the library held, when it began.
    std::vector<Block> previous;
    std::vector<Block> stored;
    std::optional<WritingSelection> before;
    LandingStep step;
    // Where the caret goes once the last step shows.
    std::function<void()> done;
    LandingTarget target;
    // The last step has shown and the library's step is being made on the
    // worker, filed with these selections.
    std::optional<WritingEditSelections> storing;
    // Stored whole before its last step showed (`stored` is then what the
    // library holds with it): the steps left only show it.
    bool storedWhole = false;
  };
  void landInSteps(LandingStep step, std::function<void()> done, LandingTarget target = {});
  // Stores the whole paste of blocks under way now; false when it can't
  // (no target, its step being made, the library's writing changed).
  bool storeWholeNow(BlockEditorCoordinator& editor);
  // The last step of a paste stored whole has shown.
  void endStoredLanding(BlockEditorCoordinator& editor);
  void landNextStep(quint64 landing);
  // The library's step for what a landed paste shows, made on the worker
  // (a step of thousands of blocks takes longer than a turn), and committed
  // once back.
  void storeOnWorker(BlockEditorCoordinator& editor);
  void storeLanded(quint64 landing, std::optional<PreparedWriting> prepared);
  // The view editable again, as the editor allows; the keys kept meanwhile
  // are typed on the next turn, after the paste is stored.
  void endLanding(BlockEditorCoordinator& editor);
  void editableAgain(const BlockEditorCoordinator& editor);
  // The kept keys typed and commands run in order, until none is left or
  // another paste is under way; `leaving`: as finishLanding() says.
  void typeHeldKeys(bool leaving = false);
  // The pasted blocks between a large paste's first and last ones, which
  // meet no text around the selection: rendered and read back a part per
  // step before the paste shows (what reading the whole pasted text back
  // gives them, as each block reads back on its own).
  struct PastedMiddle {
    // Every pasted block, rendered in its place among the others.
    std::vector<Block> pasted;
    TypographyContext context;
    std::size_t next = 1;
    std::vector<Block> decoded;
    // The characters rendered so far, which the caret goes past.
    qsizetype length = 0;
    // Ids of the shown blocks the paste keeps, which no pasted block takes.
    QSet<QString> outside;
  };
  // Renders and reads back the next part of the middle; false once none is left.
  static bool decodeMiddleStep(PastedMiddle& middle);
  // The list of a paste of blocks: shown at once, or in steps; a middle
  // still to read goes in at `middleAt`.
  void commitPasted(std::vector<Block> list, qsizetype caret, std::shared_ptr<PastedMiddle> middle = {},
                    std::size_t middleAt = 0);

  void readOnWorker(std::unique_ptr<QMimeData> source, PasteOffer offer);
  // Another program's clipboard (or primary selection) read and, unless
  // the paste is of plain text, its content too.
  void fetchOnWorker(QClipboard::Mode mode, bool plainText);
  // The reading state for the paste about to be read.
  quint64 beginReading();
  // What the worker made of a paste: its reading, what another program's
  // clipboard gave (or why it gave nothing).
  struct ReadingResult {
    std::optional<PasteReading> read;
    std::optional<ClipboardContents> fetched;
    std::optional<OtherProgramsClipboard::Failure> failure;
  };
  // The result handed from the worker, which leaving may wait for.
  struct ReadingHandoff;
  void postReading(quint64 reading, std::function<ReadingResult()> make);
  void land(quint64 reading);
  // Waits for the reading under way and lands it, or leaves it out.
  void landReadingNow();
  // The paste command from its content step on, with the reading (made
  // when first asked for).
  void pasteReading(const QMimeData& source, const std::function<PasteReading()>& read);

  BlockTextView& view_;
  bool lastPasteSplit_ = false;
  // Pastes read on the worker, counted; the one being read, what else it
  // offered and where it goes.
  quint64 pastes_ = 0;
  std::optional<quint64> reading_;
  std::unique_ptr<QMimeData> readingSource_;
  bool readingPlainText_ = false;
  ContentRef readingRef_;
  std::shared_ptr<ReadingHandoff> handoff_;
  // Where the paste being read goes, and what the editor showed then.
  TextRange readingSelection_;
  std::vector<Block> readingShown_;
  std::function<void()> readingGate_;
  std::chrono::milliseconds readingWait_ = kLongestWaitForReading;
  std::unique_ptr<TaskQueue> reader_;
  // The undo label of the paste under way when it may land in steps; none
  // when it is part of another edit.
  std::optional<QString> steppedLabel_;
  // The paste under way put cells into the table at the caret.
  bool pastedTableCells_ = false;
  quint64 landings_ = 0;
  std::optional<Landing> landing_;
  // The paste under way lands whole now, its library step included.
  bool finishing_ = false;
  // Keys typed and commands chosen while a paste was under way, in order,
  // and whether they are being typed now. Once a command among them has
  // run, the keys after it go where the keyboard is.
  InputBehindPaste waiting_;
  bool typingHeldKeys_ = false;
  bool keysFollowKeyboard_ = false;
  // The steps of a paste stored whole wait (holdShowing()); one was put off.
  bool showingHeld_ = false;
  bool showingPutOff_ = false;
};

// Line ends as "\n": CR LF and lone CR.
QString normalizedLineEnds(QString text);
// The text's length in UTF-8 bytes, counted without converting it.
qsizetype utf8Length(QStringView text);

} // namespace velmora
