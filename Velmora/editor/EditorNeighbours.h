#pragma once
// What the live editor asks of editor parts that other work provides: the
// pickers and palettes, links in the text, the controls laid over the text
// and the format bar. (Find, folding and the reading position are the
// editor's own: DocumentFindController, Folding, EditorReading.) Every body is the
// do-nothing default, so the editor runs before those parts exist; each part
// later overrides what it provides and hands its object to the editor.

#include "Velmora/editor/document/EditorText.h"

#include <QRectF>
#include <QString>

#include <optional>
#include <vector>

class QKeyEvent;
class QPainter;

namespace velmora {

// The pages the block command palette opens on.
enum class EditorCommandPage { actions, types, insert, destinations, commands };

class EditorNeighbours {
public:
  virtual ~EditorNeighbours() = default;

  // The slash and mention pickers follow the text; every picker, palette
  // and pop-up of the editor closes.
  virtual void synchronizePickers() {}
  virtual void dismissAllCommands() {}
  // The editor draws its text again for a change it did not type: as
  // dismissAllCommands, except that the slash picker stays and follows the
  // new text when the drawing ends (synchronizePickers), so a command
  // typed meanwhile survives a save finishing elsewhere.
  virtual void dismissCommandsForRedraw() { dismissAllCommands(); }
  // The editor lost the keyboard: its pop-ups close, except one that took
  // the keyboard itself (the command palette's search field).
  virtual void editorFocusLost() { dismissAllCommands(); }
  // The element and format pop-ups: while one shows the editor keeps the
  // keyboard where it is.
  virtual bool popoverShown() const { return false; }

  // Links in a changed paragraph: stale link attributes go and web
  // addresses become automatic links (the editor's own EditorLinks, which
  // every neighbour keeps). The link pop-up closes.
  virtual void refreshLinks(EditorText& text, TextRange paragraph);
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
  // The open date picker closes without writing (a chip is being written).
  virtual void closeDatePicker() {}
  virtual void endTaskEditing() {}

  // The clipboard's neighbours: the open "@" picker's query (none while no
  // picker is open); files given to the media insertion (at most 50 at a
  // time; a temporary folder holding them becomes the insertion's), which
  // answers whether it took them: until media blocks exist nothing is taken,
  // the folder is removed and the paste goes on with the other flavours; the
  // link pop-up over pasted addresses, listing the links it may title.
  virtual std::optional<TextRange> mentionQueryRange() const { return std::nullopt; }
  virtual bool insertWritingFiles(const std::vector<QString>& files, const std::optional<QString>& temporaryFolder);
  virtual void showPastedLinks(TextRange /*range*/, const std::vector<TextRange>& /*links*/) {}

  // The menus' neighbours: the block command palette opened on a page, and
  // whether it would offer anything there; the format bar's colour,
  // highlight and clearing commands; removing a link (showing its address
  // in its place) and showing the titles of the links in a range.
  virtual void showEditorCommandPage(const QString& /*blockID*/, EditorCommandPage /*page*/,
                                     const std::optional<std::vector<QString>>& /*selection*/) {}
  virtual bool offersEditorCommands(const QString& /*blockID*/, EditorCommandPage /*page*/,
                                    const std::vector<QString>& /*selection*/) const {
    return false;
  }
  virtual void showWritingColors() {}
  virtual void showWritingHighlights() {}
  virtual void clearWritingFormatting() {}
  virtual void removeLink(TextRange /*range*/, bool /*showURL*/) {}
  virtual void showLinkTitles(TextRange /*range*/) {}

  // The defaults.
  static EditorNeighbours& none();
};

} // namespace velmora
