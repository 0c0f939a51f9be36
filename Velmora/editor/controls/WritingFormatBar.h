#pragma once
// The format bar over a selection the pointer made, and the style and
// colour commands it shares with the keys and the menus: bold, italic,
// underline and strikethrough showing on, off or mixed, the code formatting
// menu, the link editor, and the highlight and text colour menus; clearing
// every inline style.
//
// The bar is a panel inside the editor's window, in front of the page; its
// buttons never take the keyboard, so the editor keeps it while the bar
// shows. It closes at a press anywhere outside it (a menu it opened
// excepted), when the selection moves, on Escape and typing (the editor's
// keys ask), when blocks are selected, and when it may no longer show
// (formatBarRefusal). Every command changes the text's attributes through
// the editor's text-change path as one labelled undo step, or only the
// typing attributes when nothing is selected. GUI thread only.

#include "Velmora/editor/controls/WritingFormatRules.h"
#include "Velmora/editor/document/EditorText.h"

#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>

class QMenu;
class QWidget;

namespace velmora {

class BlockTextView;
class EditorControlButton;
class EditorControls;

// On, off or mixed over the selection (as InlineFormatting::State).
enum class StyleState { off, on, mixed };

class WritingFormatBar final : public QObject {
  Q_OBJECT
public:
  explicit WritingFormatBar(EditorControls& controls);
  ~WritingFormatBar() override;

  // Shows the bar over the selection's first line, moves it there when it
  // shows already, or closes it when it may not show.
  void show();
  void close();
  bool isShown() const;
  // A menu of the bar (code formatting, a colour menu) is open.
  bool menuOpen() const;
  // The four style buttons follow the selection.
  void refreshSelection();
  // Why the bar may not show now, or none.
  std::optional<FormatBarRefusal> refusal() const;

  // The panel and its buttons in tag order (null before the first show).
  QWidget* panel() const;
  EditorControlButton* button(FormatBarAction action) const;

  // ---- commands ----
  StyleState writingStyleState(WritingStyle style) const;
  void choose(FormatBarAction action);
  void toggleUnderline();
  void toggleStrikethrough();
  // None is Default or No highlight.
  void setWritingColor(std::optional<WritingColor> color, bool highlight);
  void clearWritingFormatting();

  // The menus, built for the selection as it is now; an item's data is its
  // tag, its "state" property "off", "on" or "mixed".
  std::unique_ptr<QMenu> colorMenu(bool highlight);
  std::unique_ptr<QMenu> codeFormattingMenu();
  // Pops the colour menu up under the selection's first line.
  void showColorMenu(bool highlight);
  void chooseColor(int tag, bool highlight);
  // Tag 0: inline code; 1: code blocks.
  void chooseCodeFormat(int tag);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  BlockTextView* view() const;
  // The selection's first line in the view's viewport, clipped to it.
  std::optional<QRectF> firstLineInViewport() const;
  void build();
  void popUp(std::unique_ptr<QMenu> menu, QPoint global);
  void returnFocus();
  void selectionMoved();

  EditorControls& controls_;
  QPointer<QWidget> panel_;
  std::vector<QPointer<EditorControlButton>> buttons_;
  QPointer<QMenu> openMenu_;
  // The selection the bar was shown for: another one closes it.
  std::optional<TextRange> shownRange_;
  bool watchingApplication_ = false;
};

} // namespace velmora
