#pragma once
// The block command palette: a panel beside the block it was opened on that
// lists the block actions, kind changes, insertions, moves to another
// thought and every editor command, filtered by its search field and
// driven by the keyboard or the pointer.
//
// It captures the editor at opening (the blocks, the selection, the shown
// content and its block order) and may act only while all of that holds
// (canAct): any edit of the shown thought, another thought shown, a
// read-only store or input-method text makes every page empty and every
// choice close the palette without acting. Its search field takes the
// keyboard; Escape or the back button returns from a sub-page to the
// opening page with an empty field and closes the palette there, giving
// the keyboard back to the editor. Choosing closes the panel before the
// command runs. Names are folded once per page per opening, so a keystroke
// only scores. GUI thread only.

#include "Velmora/pickers/EditorCommandCatalog.h"
#include "Velmora/pickers/PaletteRanking.h"
#include "Velmora/pickers/views/PickerLook.h"

#include "core/history/WritingSelection.h"
#include "core/model/ContentRef.h"

#include <QObject>
#include <QPointer>
#include <QRectF>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace velmora {

class AppStore;
class BlockTextView;
class EditorActionView;
class PopupHost;

// What the palette's commands reach outside the editor.
struct PaletteServices {
  // Closes the palette through the editor: empties its slot, then close().
  std::function<void(bool restoreFocus)> dismiss;
  // Whether the editor's palette slot holds this palette.
  std::function<bool(const void* palette)> isCurrent;
  // The task planner for a to-do, anchored at its line; does nothing until
  // the planner exists.
  std::function<void(const QString& blockID, const QRectF& anchor)> planTask;
  // An exploring workspace around a block.
  std::function<void(const ContentRef& ref)> explore;
  // Opens a media block's file.
  std::function<void(const QString& blockID)> openMedia;
};

class EditorCommandController final : public QObject {
  Q_OBJECT
public:
  EditorCommandController(BlockTextView& editor, QString blockID, PalettePage page,
                          std::optional<std::vector<QString>> selectionIDs, bool preferTypesForEmpty, PickerLook look,
                          PaletteServices services);
  ~EditorCommandController() override;

  // Whether a palette opened now for the block would list anything on
  // `page`: what its first listing answers, without the copy of the
  // editor's blocks and list a palette keeps to tell later that the editor
  // moved on (the menus ask on every change).
  static bool offers(BlockTextView& editor, const QString& blockID, PalettePage page,
                     const std::vector<QString>& selectionIDs);

  bool canAct() const;
  std::vector<PaletteItem> items(PalettePage page) const;
  std::vector<PaletteItem> catalogItems() const { return items(PalettePage::commands); }

  void show();
  void close(bool restoreFocus);
  void refresh(const QString& query);
  void goBack();
  void moveSelection(int delta);
  void choose(const PaletteCommand& command);
  void position();
  void updateView();

  const QString& blockID() const { return blockID_; }
  const std::vector<QString>& selectionIDs() const { return selectionIDs_; }
  const std::vector<QString>& scopeIDs() const { return scopeIDs_; }
  PalettePage root() const { return root_; }
  PalettePage page() const { return page_; }
  const QString& query() const { return query_; }
  const std::vector<PaletteItem>& results() const { return results_; }
  int selectedIndex() const { return selectedIndex_; }
  bool presented() const { return presented_; }
  bool closed() const { return closed_; }
  std::optional<bool> above() const { return above_; }
  EditorActionView* view() const;
  const QString& lastAnnouncement() const { return lastAnnouncement_; }

  // The scope line's text ("2 blocks incl. nested · Whole block").
  QString scopeText() const;
  static QString pageTitle(PalettePage page);

private:
  // `probe`: only asked once, at once, by offers().
  EditorCommandController(BlockTextView& editor, QString blockID, PalettePage page,
                          std::optional<std::vector<QString>> selectionIDs, bool preferTypesForEmpty, PickerLook look,
                          PaletteServices services, bool probe);
  // The editor's blocks the palette lists for: as it opened, or the
  // editor's own for a probe.
  const std::vector<Block>& listedBlocks() const;

  struct PageCache {
    std::vector<PaletteItem> items;
    PaletteRanking ranking;
  };

  PaletteContext context() const;
  const PageCache& cached(PalettePage page) const;
  void navigate(PalettePage page);
  void run(const PaletteCommand& command);
  void selectTargetUnlessSelected();
  void unavailable();
  bool current() const { return services_.isCurrent && services_.isCurrent(this); }

  QPointer<BlockTextView> editor_;
  QString blockID_;
  std::vector<QString> selectionIDs_;
  std::vector<QString> scopeIDs_;
  QPointer<AppStore> store_;
  std::optional<ContentRef> source_;
  std::optional<std::vector<QString>> sourceOrder_;
  std::vector<Block> blocks_;
  bool probe_ = false;
  std::optional<WritingSelection> writingSelection_;
  bool targetWasSelected_ = false;
  bool hasLinkTarget_ = false;
  bool presented_ = false;
  bool closed_ = false;
  qsizetype tableRow_ = 0;
  qsizetype tableColumn_ = 0;
  PalettePage root_ = PalettePage::actions;
  PalettePage page_ = PalettePage::actions;
  QString query_;
  std::vector<PaletteItem> results_;
  int selectedIndex_ = 0;
  PickerLook look_;
  PaletteServices services_;
  std::unique_ptr<PopupHost> host_;
  QPointer<EditorActionView> view_;
  std::optional<bool> above_;
  QString lastAnnouncement_;
  mutable std::map<PalettePage, PageCache> cache_;
};

} // namespace velmora
