#pragma once
// The editor's controls and page, as the neighbour the live editor calls
// (EditorNeighbours): the controls laid over the text (check boxes, the
// gutter's insert button and handle with block drags, task-date and plan
// buttons, and what later overlays hook into the refresh pass), hover and
// cursors, and the page drawn around the text (PagePainter). Made before
// the editor it serves and attached to the editor's text view once that
// exists; it must outlive the editor.
//
// Attaching makes the refresh pass (OverlayRefresh) and runs it whenever
// the text moves under the controls: the editor's updates (at once), and
// changes of the layout, scrolling and resizing (once per event-loop turn).
// The palette, the task planner and the height report of a task row are
// other screens' business, reached through the presenters they set. GUI
// thread only.

#include "Velmora/controls/look/ControlPalette.h"
#include "Velmora/controls/look/ViewportFilter.h"
#include "Velmora/editor/BlockTextView.h"
#include "Velmora/editor/EditorNeighbours.h"
#include "Velmora/editor/chips/EditorLinkEditing.h"
#include "Velmora/editor/controls/OverlayRefresh.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace velmora {

class CheckboxControls;
class EditorCaret;
class EditorControlButton;
class EditorHover;
class GutterControls;
class TaskControls;
class WritingFormatBar;

class EditorControls final : public QObject, public EditorNeighbours {
  Q_OBJECT
public:
  EditorControls();
  ~EditorControls() override;

  void attach(BlockTextView* view);
  BlockTextView* view() const { return view_; }

  // The refresh pass (attached controls only); overlays add their hooks.
  OverlayRefresh& refresh() { return *refresh_; }
  CheckboxControls& checkboxes() const { return *checkboxes_; }
  GutterControls& gutter() const { return *gutter_; }
  TaskControls& tasks() const { return *tasks_; }
  EditorHover& hover() const { return *hover_; }
  EditorCaret& caret() const { return *caret_; }
  WritingFormatBar& formatBar() const { return *formatBar_; }

  // The look of the controls, from the editor's appearance.
  Appearance appearance() const;
  bool increasedContrast() const;

  // ---- what the controls ask of each other ----
  // The keyboard back to the editor after a click on a control, as its
  // focus rules say.
  void applyEditorFocus();
  // The pointer reached a control of block `id`: that block is hovered.
  void pointerEnteredControl(const QString& id);
  // The block under the pointer; the gutter follows it.
  void setHoveredBlock(const std::optional<QString>& id);
  const std::optional<QString>& hoveredBlock() const { return hoveredBlock_; }
  bool pointerInsideEditor() const { return pointerInside_; }
  void setPointerInsideEditor(bool inside) { pointerInside_ = inside; }
  // Places the gutter buttons (and the task controls) again.
  void updateGutterControls();

  // Every overlay button, in the fixed order hover and cursors visit them:
  // check boxes, task-date buttons, the groups later overlays add (toggle,
  // element and outline buttons), the insert button, the handle, the plan
  // button.
  void forEachOverlayButton(const std::function<void(EditorControlButton&)>& visit) const;
  using ButtonGroup = std::function<void(const std::function<void(EditorControlButton&)>&)>;
  void addOverlayButtons(ButtonGroup group) { buttonGroups_.push_back(std::move(group)); }
  // What later overlays show assistive technology after the buttons: the
  // overlays' own elements (code headers' buttons, table controls), then the
  // date chips, then the link chips, each place's groups in the order added,
  // whatever order their owners are made in.
  using ElementGroup = std::function<void(const std::function<void(QObject&)>&)>;
  enum class ElementPlace { overlays, dateChips, linkChips };
  void addAccessibleElements(ElementGroup group, ElementPlace place = ElementPlace::overlays);
  void forEachAccessibleElement(const std::function<void(QObject&)>& visit) const {
    for (const auto& [place, group] : elementGroups_) group(visit);
  }
  // Told of every pointer position over the editor (document coordinates;
  // none when it left): the table controls and chips follow it.
  void addPointerHook(std::function<void(std::optional<QPointF>)> hook) { pointerHooks_.push_back(std::move(hook)); }
  void pointerMovedOverControls(std::optional<QPointF> point);

  // Opens the block-actions palette for a block, when block controls may
  // act and the block is shown; the palette itself is the presenter's.
  void showEditorCommands(const QString& blockID, EditorCommandPage page,
                          const std::optional<std::vector<QString>>& selection);
  using EditorCommandsPresenter = std::function<void(const QString& blockID, EditorCommandPage page,
                                                     const std::optional<std::vector<QString>>& selection)>;
  void setEditorCommandsPresenter(EditorCommandsPresenter presenter) { presentEditorCommands_ = std::move(presenter); }
  // The language picker of a code block; the picker itself is the code
  // controls'.
  void setCodeLanguagePickerPresenter(std::function<void(const QString& blockID)> presenter) {
    presentCodeLanguagePicker_ = std::move(presenter);
  }
  // The palette opened for a block closed.
  void editorCommandsClosed();
  const std::optional<QString>& menuBlockID() const { return menuBlockID_; }
  // A block drag began: the gutter leaves the palette's block.
  void clearMenuBlock() { menuBlockID_.reset(); }

  // The pickers and palettes opened over the text answer the editor's
  // pop-up calls once given (none takes them back); until then the
  // defaults hold.
  void setPopups(EditorNeighbours* popups) { popups_ = popups; }
  // The link pop-up (paste, hover and edit forms) answers the link calls
  // and sees every key first; until given, links are edited without it.
  void setLinkPopups(EditorNeighbours* links) { links_ = links; }
  EditorNeighbours* linkPopups() const { return links_; }
  // The titles a removed chip's text may take: a linked thought's, a
  // fetched page's.
  EditorLinkEditing::TitleLookup localLinkTitle() const;
  EditorLinkEditing::TitleLookup fetchedLinkTitle() const;
  // The date picker of a chip or of "@…" text, and its closing (`dismissing`:
  // the editor's pop-ups are dismissed, which a picker holding the keyboard
  // outlives); the picker itself is the presenter's.
  using DatePickerPresenter = std::function<void(TextRange range)>;
  void setDatePickerPresenter(DatePickerPresenter present, std::function<void(bool dismissing)> close) {
    presentDatePicker_ = std::move(present);
    closeDatePicker_ = std::move(close);
  }

  // Files pasted or dropped into the editor; the media blocks' insertion
  // once given (until then the editor's default refuses them).
  using FileInsertion =
      std::function<bool(const std::vector<QString>& files, const std::optional<QString>& temporaryFolder)>;
  void setFileInsertion(FileInsertion insertion) { insertFiles_ = std::move(insertion); }
  // The editor of an embedded block (its address, caption, file or LaTeX);
  // the editor itself is the embedded blocks'.
  void setElementPresenter(std::function<void(const QString& blockID)> presenter) {
    presentElement_ = std::move(presenter);
  }

  // A task row's editor reports its height here (24 to 180 points).
  std::function<void(double)> taskHeightChanged;
  // Return or Escape ended a task row's editing (when given).
  std::function<void()> taskEditingEnded;

  // ---- EditorNeighbours ----
  void synchronizePickers() override;
  void dismissAllCommands() override;
  void dismissCommandsForRedraw() override;
  void editorFocusLost() override;
  bool handlePopupKey(QKeyEvent& event) override;
  void openSlashPicker(const QString& blockID) override;
  std::optional<std::vector<QString>> commandScopeIDs() const override;
  bool offersEditorCommands(const QString& blockID, EditorCommandPage page,
                            const std::vector<QString>& selection) const override;
  void updateControls() override;
  void refreshFormatBar() override;
  void showFormatBar() override;
  void endTaskEditing() override {
    if (taskEditingEnded) taskEditingEnded();
  }
  void closeFormatPopover() override;
  bool formatPopoverShown() const override;
  bool popoverShown() const override {
    return formatPopoverShown() || (popups_ && popups_->popoverShown()) || (links_ && links_->popoverShown());
  }
  void dismissLinkPopover() override;
  void beginMentions(qsizetype location, const QString& blockID) override;
  std::optional<TextRange> mentionQueryRange() const override;
  void showLinkEditor(TextRange range) override;
  void showPastedLinks(TextRange range, const std::vector<TextRange>& links) override;
  void removeLink(TextRange range, bool showURL) override;
  void showLinkTitles(TextRange range) override;
  void showWritingColors() override;
  void showWritingHighlights() override;
  void clearWritingFormatting() override;
  void paintBehindText(QPainter& painter, const QRectF& dirty) override;
  void showEditorCommands(const QString& blockID, const std::vector<QString>& selection) override;
  void showCodeLanguagePicker(const QString& blockID) override {
    if (presentCodeLanguagePicker_) presentCodeLanguagePicker_(blockID);
  }
  void showDatePicker(TextRange range) override {
    if (presentDatePicker_) presentDatePicker_(range);
  }
  void closeDatePicker() override {
    if (closeDatePicker_) closeDatePicker_(false);
  }
  void showEditorCommandPage(const QString& blockID, EditorCommandPage page,
                             const std::optional<std::vector<QString>>& selection) override {
    showEditorCommands(blockID, page, selection);
  }
  void presentWritingElement(const QString& blockID) override {
    if (presentElement_) presentElement_(blockID);
  }
  bool insertWritingFiles(const std::vector<QString>& files, const std::optional<QString>& temporaryFolder) override {
    return insertFiles_ ? insertFiles_(files, temporaryFolder)
                        : EditorNeighbours::insertWritingFiles(files, temporaryFolder);
  }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  QPointer<BlockTextView> view_;
  QPointer<OverlayRefresh> refresh_;
  std::unique_ptr<CheckboxControls> checkboxes_;
  std::unique_ptr<GutterControls> gutter_;
  std::unique_ptr<TaskControls> tasks_;
  std::unique_ptr<EditorHover> hover_;
  std::unique_ptr<EditorCaret> caret_;
  std::unique_ptr<WritingFormatBar> formatBar_;
  std::vector<ButtonGroup> buttonGroups_;
  // Ordered by place.
  std::vector<std::pair<ElementPlace, ElementGroup>> elementGroups_;
  std::vector<std::function<void(std::optional<QPointF>)>> pointerHooks_;
  std::optional<QString> hoveredBlock_;
  bool pointerInside_ = false;
  std::optional<QString> menuBlockID_;
  EditorCommandsPresenter presentEditorCommands_;
  EditorNeighbours* popups_ = nullptr;
  EditorNeighbours* links_ = nullptr;
  std::function<void(const QString&)> presentCodeLanguagePicker_;
  DatePickerPresenter presentDatePicker_;
  std::function<void(bool)> closeDatePicker_;
  FileInsertion insertFiles_;
  std::function<void(const QString&)> presentElement_;
  // Last, so they go first.
  ViewportFilter viewportFilter_;
  ViewportFilter viewFilter_;

  // The format bar closes with the other pop-ups, unless a menu of its own
  // took the keyboard for a moment (the bar stays for that menu's choice).
  void closeFormatBarForOthers();
  // Every pop-up closes; the pickers' neighbour closes its own as told.
  void closePopups(void (EditorNeighbours::*closePickers)());
};

} // namespace velmora
