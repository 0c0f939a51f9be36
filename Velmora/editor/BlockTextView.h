#pragma once
// The editor's writing surface, which is also its page: a QTextEdit whose
// document holds one paragraph per block (DocumentEditorText) and whose
// geometry follows the page rules (PageGeometry): the side inset and the
// gutter are the root frame's margins, so the writing column is the width
// lines wrap at, centred on a wide page.
//
// The document's own undo is off and Ctrl+Z / Ctrl+Shift+Z never reach it:
// the library keeps the history. Input-method text stays out of the document
// (Qt keeps it in the layout); while some is marked the editor neither
// decodes nor renders.
//
// The view paints what lies behind the text itself, before Qt draws the
// text over it: code blocks' rounded backgrounds, the selection only behind
// selected characters and as whole
// table cells (Qt's own selection fill is made transparent, except while
// input-method text is marked), the highlight of whole selected blocks,
// what the editor's neighbours paint there (the page's drawing), the find
// bar's highlights and the passage cue. Block geometry
// (BlockGeometry.cpp) is in document coordinates: the layout's, which
// scrolling moves under the viewport.
//
// It answers the menu's editing commands (EditorCommandTarget) as the
// editor's menus validate them (EditorMenus.h).

#include "Velmora/editor/EditRecorder.h"
#include "Velmora/editor/document/DocumentEditorText.h"
#include "Velmora/editor/document/EditorAppearance.h"
#include "Velmora/editor/document/PageGeometry.h"
#include "Velmora/editor/input/KeyBacklog.h"
#include "Velmora/store/EditorCommandTarget.h"
#include "Velmora/store/EditorFocus.h"

#include <QColor>
#include <QHash>
#include <QPointer>
#include <QRectF>
#include <QTextEdit>

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace velmora {

class BlockDrops;
class BlockEditorCoordinator;
class DocumentFindController;
class EditorClipboard;
class EditorInput;
class EditorMenus;
class PassageCue;
class SpellUnderlines;

class BlockTextView final : public QTextEdit, public EditorCommandTarget {
  Q_OBJECT
public:
  explicit BlockTextView(const EditorAppearance& appearance, QWidget* parent = nullptr);
  ~BlockTextView() override;

  DocumentEditorText& editorText() { return *text_; }
  const DocumentEditorText& editorText() const { return *text_; }
  EditRecorder& recorder() { return *recorder_; }
  // What keys, typed text, compositions and the pointer do (EditorInput.h).
  EditorInput& input() { return *input_; }
  // Copy, cut and paste (EditorClipboard.h); the menus and their validation
  // (EditorMenus.h).
  EditorClipboard& clipboard() { return *clipboard_; }
  EditorMenus& menus() { return *menus_; }
  // A key kept while a paste landed, typed now as it was then.
  void typeHeldKey(QKeyEvent& key) { handleKey(&key); }
  // The selection in editor text positions. Qt's cursor turns a selection
  // that crosses table cells into whole cells (its anchor and position move
  // to cell edges), so a range set across cells is kept beside the cursor
  // and answered while the cursor stays where it was put.
  TextRange selectedTextRange() const;
  void keepSelectedTextRange(TextRange range);

  // The misspelt words' underlines (SpellUnderlines.h).
  SpellUnderlines& spelling() { return *spelling_; }
  // Blocks dragged from the gutter and dropped files (BlockDrops.h).
  BlockDrops& drops() { return *drops_; }
  const BlockDrops& drops() const { return *drops_; }

  // The coordinator of the editor this view belongs to.
  BlockEditorCoordinator* owner() const { return owner_; }
  void setOwner(BlockEditorCoordinator* owner) { owner_ = owner; }
  // The editor as focus handling sees it.
  std::weak_ptr<FocusableEditor> focusHandle() const { return focusHandle_; }
  void setFocusHandle(std::weak_ptr<FocusableEditor> handle) { focusHandle_ = std::move(handle); }

  const EditorAppearance& appearance() const { return appearance_; }
  void setAppearance(const EditorAppearance& appearance) {
    appearance_ = appearance;
    text_->setAppearance(appearance);
  }

  // ---- page geometry ----
  // Before an edit that adds `paragraphs` lines: a document growing past
  // the viewport shows the vertical scroll bar, which narrows the viewport,
  // and Qt lays the document out again at the new width (a text table
  // whole, three more times). The bar takes its room first, while the
  // document is still short, and is left to come and go again a turn later.
  void makeRoomForScrollBar(qsizetype paragraphs);
  // Written, and the page laid out again, only when they differ.
  void setPageOptions(const PageOptions& options);
  const PageOptions& pageOptions() const { return options_; }
  const PageGeometry& pageGeometry() const { return geometry_; }

  // ---- block selection ----
  // Whole blocks selected as blocks (in document order, folded descendants
  // included), or none while the selection is ordinary text. While there is
  // one the caret and the text selection are not shown: the blocks'
  // highlight is.
  const std::optional<std::vector<QString>>& structuralSelectionIDs() const { return structuralSelection_; }
  void setStructuralSelectionIDs(std::optional<std::vector<QString>> ids);

  // ---- block geometry (document coordinates) ----
  // The block's first line: its text's height, without the spacing between
  // lines; for an empty last paragraph the line it would type on.
  std::optional<QRectF> lineRect(const QString& blockID) const;
  // The line the caret stands on when it is inside the block, else the
  // block's first line: in a table or a paragraph taller than the window
  // the first line may be far out of view.
  std::optional<QRectF> caretLineRect(const QString& blockID) const;
  // The full-width band of the block's lines, at least 22 points high.
  // Cached until the text, a render or the geometry changes.
  std::optional<QRectF> blockFrame(const QString& blockID) const;
  // A code block's rounded background: its text with the header strip
  // above and the padding below, across the writing column.
  std::optional<QRectF> codeBlockRect(const QString& blockID) const;
  // The highlight of a selected block: the writing column grown by 8 points
  // each side, a callout's 8 above and below, a code block's body, every
  // cell of a table.
  std::optional<QRectF> blockSelectionRect(const QString& blockID) const;
  // The shown block whose frame holds the point's height.
  std::optional<QString> blockAt(QPointF point) const;
  // The indices [first, last) of the blocks of `shown` (in document order)
  // whose frames reach into the heights from `top` to `bottom` (document
  // coordinates), found by binary search over the cached frames.
  std::pair<std::size_t, std::size_t> blocksAcross(std::span<const Block> shown, double top, double bottom) const;
  // Drops the cached frames (the coordinator does on every change).
  void clearBlockFrames() const;
  // The writing column's left edge and width.
  double writingLeft() const;
  double writingWidth() const;
  // The editor's document as the layout places it: the viewport's origin.
  QPointF scrollOffset() const;

  // ---- tables wider than the writing ----
  // The tables' layout pass: each table's column widths at the writing
  // width (as the coordinator's typography neighbours answer them for the
  // blocks the editor shows) go into the document where they differ. Answers
  // what the widest table needs, its column sum plus 12, or the writing
  // width. The page runs it with every layout and after every change of the
  // text; wider tables then overflow the writing column (paragraphs keep
  // wrapping at it) and the page scrolls sideways.
  double updateTableLayout(double writingWidth);

  // Shows the range: a table keeps its sideways scroll, anything else is
  // brought back to the left edge first.
  void scrollRangeToVisible(TextRange range);
  // A page pushed sideways to read a wide table comes back to its left
  // edge once no table shows in the viewport (the vertical wheel asks).
  void restoreReadingEdgeOutsideTables();
  // Every picker, palette and pop-up of the editor closes.
  void dismissAllCommands();
  // Date chips are read again now (the clock, zone or locale changed, or
  // the machine woke).
  void refreshDates();
  // The selection (not the caret) touches a code block: inline styles,
  // colours and links refuse it.
  bool selectionContainsCode() const;

  // ---- text another part draws ----
  // Paragraphs whose characters another part draws itself (code in its
  // colours): the layout draws them without ink, then `paint` draws them
  // over the layout's drawing (document coordinates, clipped to the dirty
  // rectangle). `paragraphs` names them at every paint, as the position and
  // length of their document blocks, in document order.
  struct TextInk {
    std::function<std::vector<std::pair<int, int>>()> paragraphs;
    std::function<void(QPainter& painter, const QRectF& dirty)> paint;
  };
  void setTextInk(TextInk ink);

  // ---- input methods ----
  // Ends the composition, keeping the marked text as ordinary text.
  void commitMarkedText();
  // The platform's own handling of an input-method event: the marked text
  // in the layout (and, for a commit, in the document).
  void platformInputMethodEvent(QInputMethodEvent& event);

  // ---- accessibility ----
  bool accessibilityObscured() const { return obscured_; }
  void setAccessibilityObscured(bool obscured);

  // The colour selected text is shown on, and the one whole selected
  // blocks are highlighted with (before their alpha), as painted now.
  QColor selectionColor() const;
  QColor blockHighlightColor() const;

  // ---- the menu's commands ----
  bool canPerform(EditorCommand command) const override;
  void perform(EditorCommand command) override;
  bool waitBehindPaste(std::function<void()> command) override;
  std::optional<ContentRef> commandContent() const override;
  bool shownInMainWindow() const override { return isVisible(); }
  bool editable() const override { return !isReadOnly(); }
  // The cursor's selection, or one kept beside it (across a long table's
  // parts, TableSpanSelection.h).
  bool hasTextSelection() const override { return textCursor().hasSelection() || !selectedTextRange().isEmpty(); }
  bool hasMarkedText() const override { return !preedit_.isEmpty(); }
  void commitComposition() override { commitMarkedText(); }

  // ---- find and the passage cue (DocumentFindController.h, PassageCue.h) ----
  // The find controller, made on the first find and kept (with its query)
  // until the view shows other writing (dropDocumentFind()).
  DocumentFindController* documentFind() const { return documentFind_.get(); }
  bool findBarOpen() const;
  void closeDocumentFind(bool restoring, bool focus);
  void dropDocumentFind();
  void showDocumentFind() override;
  bool hasDocumentFind() const override { return documentFind_ != nullptr; }
  int documentFindMatches() const override;
  void moveDocumentFind(int by) override;
  // A bar shown above the viewport, the width of the view; none hides it.
  void setTopBar(QWidget* bar);
  PassageCue* passageCue() const { return passageCue_.get(); }
  void showPassageCue(const QString& blockID, bool reduceMotion);
  void clearPassageCue();

Q_SIGNALS:
  // The view became visible (a page shows it after it was made).
  void shown();
  // The view is being destroyed and is still whole: whoever watches its
  // events stops now, since the base classes' destructors still send some
  // (focus, hiding) to a view that is no longer one.
  void tearingDown();
  // The table layout pass changed a table's column widths.
  void tableLayoutChanged();
  // Assistive technology was told to read the editor's children again
  // (after it was covered or uncovered).
  void accessibilityLayoutChanged();

protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  // A caret that a key left on the joint between two parts of a long table
  // goes on into the part it was heading for.
  void stepOverTableJoint(const QTextCursor& before, bool vertical);
  void inputMethodEvent(QInputMethodEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  // A double click selects a word; its release ends a pointer selection too.
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  // The context menu is the editor's own; the primary selection, text drags
  // and drops go through the clipboard's paths.
  void contextMenuEvent(QContextMenuEvent* event) override;
  bool canInsertFromMimeData(const QMimeData* source) const override;
  QMimeData* createMimeDataFromSelection() const override;
  void insertFromMimeData(const QMimeData* source) override;
  bool viewportEvent(QEvent* event) override;
  // Tab belongs to the writing (indenting, table cells), not to focus
  // movement, except in a task row's editor.
  bool focusNextPrevChild(bool next) override;

private:
  // At the viewport's width, or at the width it is about to have.
  void applyGeometry(std::optional<double> viewportWidth = std::nullopt);
  // The caret drawn where it stands now, its blinking started again.
  void showCaretNow();
  // The page's layout again after this event-loop turn (once however often
  // asked).
  void scheduleLayout();
  // Whether a change of `added` characters at `from` may change a table's
  // widths or the frame: anything but an edit inside one paragraph outside
  // tables, the paragraphs as many as before, the frame as laid out (with
  // the room a code block opening the writing needs).
  bool mayReachTables(int from, int added);
  void paintBehindText(QPainter& painter, const QRectF& dirty);
  // The layout leaves the ink's paragraphs blank (an extra selection of
  // transparent ink each, kept before the other extra selections).
  void blankInkedText();
  void paintInk(const QRectF& dirty);
  void drawCodeFrames(QPainter& painter, const QRectF& dirty) const;
  void drawBlockActionSelection(QPainter& painter, const QRectF& dirty);
  // Qt's own selection fill is shown only while input-method text is marked.
  void showPlatformSelection(bool shown);
  void refitMediaObjects();
  // A key past the backlog (KeyBacklog): the paste's hold, then the editor's keys.
  void handleKey(QKeyEvent* event);

  struct FrameCache {
    double width = 0;
    QHash<QString, QRectF> frames;
    QHash<QString, QRectF> highlights;
  };

  std::unique_ptr<DocumentEditorText> text_;
  std::unique_ptr<EditRecorder> recorder_;
  std::unique_ptr<EditorInput> input_;
  std::unique_ptr<BlockDrops> drops_;
  std::unique_ptr<EditorClipboard> clipboard_;
  std::unique_ptr<KeyBacklog> backlog_;
  std::unique_ptr<EditorMenus> menus_;
  BlockEditorCoordinator* owner_ = nullptr;
  std::weak_ptr<FocusableEditor> focusHandle_;
  PageOptions options_;
  PageGeometry geometry_;
  QString preedit_;
  bool obscured_ = false;
  TextInk textInk_;
  EditorAppearance appearance_;
  std::optional<std::vector<QString>> structuralSelection_;
  mutable FrameCache frames_;
  QColor activeSelection_;
  QColor inactiveSelection_;
  bool platformSelection_ = true;
  bool layoutScheduled_ = false;
  int paragraphsAtLastChange_ = -1;
  int caretWidth_ = 1;
  struct KeptSelection {
    TextRange range;
    int anchor = 0;
    int position = 0;
  };
  std::optional<KeptSelection> keptSelection_;
  // A drop is being delivered (its text arrives inside the platform's edit).
  bool dropping_ = false;
  std::unique_ptr<DocumentFindController> documentFind_;
  std::unique_ptr<PassageCue> passageCue_;
  QPointer<QWidget> topBar_;
  // Last, so it goes first: it draws over this view.
  std::unique_ptr<SpellUnderlines> spelling_;
};

// Whether a key press asks for undo or redo.
bool isHistoryKey(const QKeyEvent& event);

} // namespace velmora
