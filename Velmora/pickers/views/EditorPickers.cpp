/*
 * Keeps an editor's slash picker and command palette in two owning slots and answers the editor's
 * pop-up calls from them. The constructor registers this object with the controls, and calls that
 * need the editor go through view(), which asks the controls for it each time. A controller
 * reaches back through the callbacks it is built with, to have itself dismissed or to ask whether
 * it still fills its slot.
 */
#include "Velmora/pickers/views/EditorPickers.h"

#include "Velmora/pickers/views/EditorActionView.h"
#include "Velmora/pickers/views/EditorCommandController.h"
#include "Velmora/pickers/views/SlashCommandController.h"

#include "Velmora/editor/BlockEditorCoordinator.h"
#include "Velmora/editor/BlockTextView.h"
#include "Velmora/editor/controls/EditorControls.h"

#include <QApplication>

namespace velmora {

void EditorPickers::Later::operator()(QObject* object) const {
  // Deletion waits for the event loop, so a controller whose own handler is still on the stack is
  // not destroyed under it.
  if (object) object->deleteLater();
}

namespace {

PalettePage pageOf(EditorCommandPage page) {
  switch (page) {
  case EditorCommandPage::actions: return PalettePage::actions;
  case EditorCommandPage::types: return PalettePage::types;
  case EditorCommandPage::insert: return PalettePage::insert;
  case EditorCommandPage::destinations: return PalettePage::destinations;
  case EditorCommandPage::commands: return PalettePage::commands;
  }
  // The switch has no default, so a compiler that checks enum switches can point out a page added
  // later. A value outside the enumerators falls back to actions.
  return PalettePage::actions;
}

} // namespace

EditorPickers::EditorPickers(EditorControls& controls) : controls_(controls) {
  controls_.setPopups(this);
  controls_.setEditorCommandsPresenter(
      [this](const QString& blockID, EditorCommandPage page, const std::optional<std::vector<QString>>& selection) {
        showEditorCommands(blockID, page, selection);
      });
}

EditorPickers::~EditorPickers() {
  // Both hooks lead back to this object, so they are withdrawn before the controllers close. The
  // palette is then closed directly, not through dismissEditorCommands, so editorCommandsClosed()
  // is not called from here.
  controls_.setPopups(nullptr);
  controls_.setEditorCommandsPresenter({});
  closeSlashCommands();
  std::unique_ptr<EditorCommandController, Later> closing = std::move(palette_);
  if (closing) closing->close(false);
}

BlockTextView* EditorPickers::view() const {
  return controls_.view();
}

PickerLook EditorPickers::look() const {
  return PickerLook{controls_.appearance(), controls_.increasedContrast()};
}

void EditorPickers::closeSlashCommands() {
  // With the slot already empty, a close() that calls back into this method finds nothing left to
  // close.
  std::unique_ptr<SlashCommandController, Later> closing = std::move(slash_);
  if (closing) closing->close();
}

void EditorPickers::synchronizePickers() {
  if (slash_) slash_->synchronize();
}

void EditorPickers::dismissAllCommands() {
  closeSlashCommands();
  if (palette_) dismissEditorCommands(false);
}

// Leaves the slash picker open, unlike dismissAllCommands.
void EditorPickers::dismissCommandsForRedraw() {
  if (palette_) dismissEditorCommands(false);
}

void EditorPickers::editorFocusLost() {
  closeSlashCommands();
  // The palette's own search field taking the keyboard keeps it open.
  EditorActionView* panel = palette_ ? palette_->view() : nullptr;
  QWidget* focus = QApplication::focusWidget();
  // With no focus widget at all the palette is dismissed too, without restoring the focus.
  if (panel && focus && (focus == panel || panel->isAncestorOf(focus))) return;
  if (palette_) dismissEditorCommands(false);
}

void EditorPickers::dismissEditorCommands(bool restoreFocus) {
  std::unique_ptr<EditorCommandController, Later> closing = std::move(palette_);
  // The slot is empty by now, so commandScopeIDs() already answers nullopt if the controls ask
  // during this call.
  controls_.editorCommandsClosed();
  if (closing) closing->close(restoreFocus);
}

PaletteServices EditorPickers::services() {
  PaletteServices services;
  services.dismiss = [this](bool restoreFocus) { dismissEditorCommands(restoreFocus); };
  // Compares addresses only, so a controller that has been replaced can still ask about itself.
  services.isCurrent = [this](const void* palette) { return palette_.get() == palette; };
  services.explore = [this](const ContentRef& ref) {
    // The handler is looked up when called, so one assigned after the palette opened still takes
    // effect. The same holds for the two below.
    if (explore) explore(ref);
  };
  services.openMedia = [this](const QString& blockID) {
    if (openMedia) openMedia(blockID);
  };
  services.planTask = [this](const QString& blockID, const QRectF& anchor) {
    if (planTask) planTask(blockID, anchor);
  };
  return services;
}

void EditorPickers::showEditorCommands(const QString& blockID, EditorCommandPage page,
                                       const std::optional<std::vector<QString>>& selection) {
  BlockTextView* editor = view();
  if (!editor) return;
  closeSlashCommands();
  if (palette_) dismissEditorCommands(false);
  palette_.reset(new EditorCommandController(*editor, blockID, pageOf(page), selection, true, look(), services()));
  palette_->show();
  // The slot is filled before show(), so isCurrent already holds while it runs. A dismissal from
  // inside show() may have emptied the slot, hence the second test of palette_.
  if (palette_ && !palette_->presented()) dismissEditorCommands(false);
}

std::optional<std::vector<QString>> EditorPickers::commandScopeIDs() const {
  if (!palette_) return std::nullopt;
  return palette_->scopeIDs();
}

bool EditorPickers::offersEditorCommands(const QString& blockID, EditorCommandPage page,
                                         const std::vector<QString>& selection) const {
  BlockTextView* editor = view();
  if (!editor) return false;
  return EditorCommandController::offers(*editor, blockID, pageOf(page), selection);
}

bool EditorPickers::handlePopupKey(QKeyEvent& event) {
  if (slash_ && slash_->handleKey(event)) return true;
  return false;
}

void EditorPickers::openSlashPicker(const QString& blockID) {
  BlockTextView* editor = view();
  if (!editor) return;
  closeSlashCommands();
  slash_.reset(new SlashCommandController(
      *editor, blockID, look(), [this] { closeSlashCommands(); },
      [this](const SlashCommandController* picker) { return slash_.get() == picker; }));
  slash_->show();
}

} // namespace velmora
