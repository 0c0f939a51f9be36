#pragma once
// The pickers and palettes of one editor, as the neighbour the editor calls
// for its pop-ups: one slot per kind (the slash picker, the command
// palette), each holding at most one open controller. Closing always
// empties the slot first and then closes the controller, which is deleted
// later (a controller may close itself from inside its own handlers).
// Opening the palette closes every other pop-up; opening the slash picker
// closes the palette and an earlier slash picker.
//
// Made by the editor's page after its controls, which hand it the editor's
// pop-up calls; it must outlive the editor. GUI thread only.

#include "Velmora/editor/EditorNeighbours.h"
#include "Velmora/pickers/views/PickerLook.h"

#include "core/model/ContentRef.h"

#include <QObject>
#include <QPointer>

#include <QRectF>

#include <functional>
#include <memory>

namespace velmora {

class BlockTextView;
class EditorCommandController;
class EditorControls;
class SlashCommandController;
struct PaletteServices;

class EditorPickers final : public QObject, public EditorNeighbours {
  Q_OBJECT
public:
  explicit EditorPickers(EditorControls& controls);
  ~EditorPickers() override;

  SlashCommandController* slashCommands() const { return slash_.get(); }
  void closeSlashCommands();
  EditorCommandController* editorCommands() const { return palette_.get(); }
  // Takes the palette out of its slot, then closes it.
  void dismissEditorCommands(bool restoreFocus);
  // Opens the palette on a block: refused unless the editor may edit block
  // controls and shows the block; every other pop-up closes first.
  void showEditorCommands(const QString& blockID, EditorCommandPage page,
                          const std::optional<std::vector<QString>>& selection);

  // What the palette reaches outside the editor: an exploring workspace
  // around a block, a media block's file, the task planner (nothing until
  // each is given).
  std::function<void(const ContentRef&)> explore;
  std::function<void(const QString& blockID)> openMedia;
  std::function<void(const QString& blockID, const QRectF& anchor)> planTask;

  // ---- the editor's pop-up calls ----
  void synchronizePickers() override;
  void dismissAllCommands() override;
  void dismissCommandsForRedraw() override;
  bool handlePopupKey(QKeyEvent& event) override;
  void openSlashPicker(const QString& blockID) override;
  void editorFocusLost() override;
  std::optional<std::vector<QString>> commandScopeIDs() const override;
  bool offersEditorCommands(const QString& blockID, EditorCommandPage page,
                            const std::vector<QString>& selection) const override;

private:
  struct Later {
    void operator()(QObject* object) const;
  };

  PickerLook look() const;
  BlockTextView* view() const;

  EditorControls& controls_;
  PaletteServices services();

  std::unique_ptr<SlashCommandController, Later> slash_;
  std::unique_ptr<EditorCommandController, Later> palette_;
};

} // namespace velmora
