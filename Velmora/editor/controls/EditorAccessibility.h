#pragma once
// What assistive technology sees of an editor: its text (the document as
// plain text, the caret and the selection) and, as its children, the
// controls laid over the text, which the platform would otherwise find only
// under the bare viewport: the check boxes top to bottom (hidden ones too),
// then the other overlay buttons that show (task dates, the groups later
// overlays add, the insert button, the handle, the plan button), each once,
// then what other overlays list (code headers, table controls), then one
// element per date chip and per link chip. While the editor is covered it
// is hidden, no element and has no children.
//
// installEditorAccessibility() registers the interface for every
// BlockTextView (registering again does nothing). GUI thread only.

#include <QAccessibleWidget>

#include <functional>
#include <vector>

class QObject;

namespace velmora {

class BlockTextView;
class EditorControls;

void installEditorAccessibility();

// The accessible children of an editor, in order, before the platform's
// own (the scroll bars) are set in front of them.
std::vector<QObject*> editorAccessibleControls(const EditorControls& controls);

class EditorAccessible final : public QAccessibleWidget, public QAccessibleTextInterface {
public:
  explicit EditorAccessible(BlockTextView* view);

  void* interface_cast(QAccessible::InterfaceType type) override;
  QAccessible::State state() const override;
  QString text(QAccessible::Text type) const override;
  int childCount() const override;
  QAccessibleInterface* child(int index) const override;
  int indexOfChild(const QAccessibleInterface* child) const override;

  // ---- QAccessibleTextInterface, in the document's positions ----
  void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
  int selectionCount() const override;
  void addSelection(int startOffset, int endOffset) override;
  void removeSelection(int selectionIndex) override;
  void setSelection(int selectionIndex, int startOffset, int endOffset) override;
  int cursorPosition() const override;
  void setCursorPosition(int position) override;
  QString text(int startOffset, int endOffset) const override;
  int characterCount() const override;
  QRect characterRect(int offset) const override;
  int offsetAtPoint(const QPoint& point) const override;
  void scrollToSubstring(int startIndex, int endIndex) override;
  QString attributes(int offset, int* startOffset, int* endOffset) const override;

private:
  BlockTextView* view() const;
  std::vector<QAccessibleInterface*> children() const;
};

} // namespace velmora
