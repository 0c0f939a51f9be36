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
// It answers the menu's editing commands (EditorCommandTarget): cut, copy,
// paste and select all as a text view does; the others come with the parts
// of the editor that provide them and are refused until then.

#include "Velmora/editor/DocumentEditorText.h"
#include "Velmora/editor/EditRecorder.h"
#include "Velmora/editor/EditorAppearance.h"
#include "Velmora/editor/PageGeometry.h"
#include "Velmora/store/EditorCommandTarget.h"
#include "Velmora/store/EditorFocus.h"

#include <QPointer>
#include <QTextEdit>

#include <memory>
#include <optional>
#include <vector>

namespace velmora {

class BlockEditorCoordinator;

class BlockTextView final : public QTextEdit, public EditorCommandTarget {
  Q_OBJECT
public:
  explicit BlockTextView(const EditorAppearance& appearance, QWidget* parent = nullptr);
  ~BlockTextView() override;

  DocumentEditorText& editorText() { return *text_; }
  const DocumentEditorText& editorText() const { return *text_; }
  EditRecorder& recorder() { return *recorder_; }

  // The coordinator of the editor this view belongs to.
  BlockEditorCoordinator* owner() const { return owner_; }
  void setOwner(BlockEditorCoordinator* owner) { owner_ = owner; }
  // The editor as focus handling sees it.
  std::weak_ptr<FocusableEditor> focusHandle() const { return focusHandle_; }
  void setFocusHandle(std::weak_ptr<FocusableEditor> handle) { focusHandle_ = std::move(handle); }

  void setAppearance(const EditorAppearance& appearance) { text_->setAppearance(appearance); }

  // ---- page geometry ----
  // Written, and the page laid out again, only when they differ.
  void setPageOptions(const PageOptions& options);
  const PageOptions& pageOptions() const { return options_; }
  const PageGeometry& pageGeometry() const { return geometry_; }

  // ---- block selection ----
  // Whole blocks selected as blocks (in document order, folded descendants
  // included), or none while the selection is ordinary text.
  const std::optional<std::vector<QString>>& structuralSelectionIDs() const { return structuralSelection_; }
  void setStructuralSelectionIDs(std::optional<std::vector<QString>> ids);

  // ---- input methods ----
  bool hasMarkedText() const { return !preedit_.isEmpty(); }
  // Ends the composition, keeping the marked text as ordinary text.
  void commitMarkedText();

  // ---- accessibility ----
  bool accessibilityObscured() const { return obscured_; }
  void setAccessibilityObscured(bool obscured);

  // ---- the menu's commands ----
  bool canPerform(EditorCommand command) const override;
  void perform(EditorCommand command) override;
  std::optional<ContentRef> commandContent() const override;
  bool shownInMainWindow() const override { return isVisible(); }
  bool editable() const override { return !isReadOnly(); }
  bool hasTextSelection() const override { return textCursor().hasSelection(); }
  void commitComposition() override { commitMarkedText(); }

Q_SIGNALS:
  // The view became visible (a page shows it after it was made).
  void shown();

protected:
  bool event(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

private:
  void applyGeometry();

  std::unique_ptr<DocumentEditorText> text_;
  std::unique_ptr<EditRecorder> recorder_;
  BlockEditorCoordinator* owner_ = nullptr;
  std::weak_ptr<FocusableEditor> focusHandle_;
  PageOptions options_;
  PageGeometry geometry_;
  QString preedit_;
  bool obscured_ = false;
  std::optional<std::vector<QString>> structuralSelection_;
};

// Whether a key press asks for undo or redo.
bool isHistoryKey(const QKeyEvent& event);

} // namespace velmora
