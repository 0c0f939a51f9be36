#pragma once
// What the live editor asks of editor parts that other work provides: the
// pickers and palettes, links in the text, the controls laid over the text
// and the format bar. (Find, folding and the reading position are the
// editor's own: DocumentFindController, Folding, EditorReading.) Every body is the
// do-nothing default, so the editor runs before those parts exist; each part
// later overrides what it provides and hands its object to the editor.

#include "Velmora/editor/EditorText.h"

#include <QRectF>
#include <QString>

#include <optional>
#include <vector>

class QKeyEvent;
class QPainter;

namespace velmora {

class EditorNeighbours {
public:
  virtual ~EditorNeighbours() = default;

  // The slash and mention pickers follow the text; every picker, palette
  // and pop-up of the editor closes.
  virtual void synchronizePickers() {}
  virtual void dismissAllCommands() {}
  // The element and format pop-ups: while one shows the editor keeps the
  // keyboard where it is.
  virtual bool popoverShown() const { return false; }

  // Links in a changed paragraph: stale link attributes go and web
  // addresses become automatic links. The link pop-up closes.
  virtual void refreshLinks(EditorText& /*text*/, TextRange /*paragraph*/) {}
  virtual void dismissLinkPopover() {}

  // Check boxes, code headers and gutter handles over the text; the format
  // bar's toggles; the format bar's pop-up closing.
  virtual void updateControls() {}
  virtual void refreshFormatBar() {}
  virtual void closeFormatPopover() {}

  // The blocks an open command palette acts on (highlighted faintly while
  // no blocks are selected); none while no palette is open.
  virtual std::optional<std::vector<QString>> commandScopeIDs() const { return std::nullopt; }
  // Paints behind the text, after the selection and the block highlight
  // and before the find highlights; the painter is in document coordinates.
  virtual void paintBehindText(QPainter& /*painter*/, const QRectF& /*dirty*/) {}

  // An embedded block's own editor, and the code language picker of a code
  // block.
  virtual void presentWritingElement(const QString& /*blockID*/) {}
  virtual void showCodeLanguagePicker(const QString& /*blockID*/) {}

  // The keyboard and the pointer: the open pop-ups (link pop-up, slash and
  // mention pickers, in that order) are offered each key first and answer
  // whether they took it; "/" in an empty block opens the slash picker, "@"
  // the mention picker at its position; the block-actions palette; the link
  // editor for a range; the format bar over a selection made by the
  // pointer; the date picker of a date chip; the end of a task row's
  // editing (Escape or Return there).
  virtual bool handlePopupKey(QKeyEvent& /*event*/) { return false; }
  virtual bool formatPopoverShown() const { return false; }
  virtual void openSlashPicker(const QString& /*blockID*/) {}
  virtual void beginMentions(qsizetype /*location*/, const QString& /*blockID*/) {}
  virtual void showEditorCommands(const QString& /*blockID*/, const std::vector<QString>& /*selection*/) {}
  virtual void showLinkEditor(TextRange /*range*/) {}
  virtual void showFormatBar() {}
  virtual void showDatePicker(TextRange /*range*/) {}
  virtual void endTaskEditing() {}

  // The defaults.
  static EditorNeighbours& none();
};

} // namespace velmora
