#pragma once
// One open editor of a piece of writing (a thought, or one block shown on its
// own), hosted by a page: creating it builds the text view and renders the
// writing; update() brings it in step with the store whenever the page hears
// of a change (a coarse store signal); destroying it takes it down without
// persisting anything.
//
// Typing persists through the coordinator as it happens, so an update caused
// by the editor's own edit has nothing to compare: it checks the store's
// revisions first and only then compares the library's blocks with its own.
// Store requests to focus and reveal are carried out once each, one event
// later, and only while still current.
//
// While it exists the editor is one of the store's open editors (ending
// input-method compositions, noting reading positions). GUI thread only.

#include "Velmora/editor/BlockEditorCoordinator.h"
#include "Velmora/editor/BlockTextView.h"
#include "Velmora/editor/EditorNeighbours.h"
#include "Velmora/editor/document/EditorAppearance.h"
#include "Velmora/store/EditorFocus.h"
#include "Velmora/store/StoreSeams.h"

#include "core/model/Collection.h"
#include "core/model/ContentRef.h"
#include "core/model/ContentSize.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

class QWidget;

namespace velmora {

class AppStore;

struct BlockEditorOptions {
  // A small embedded editor instead of a full page.
  bool compact = false;
  // The text's distance from the top; 16 compact, 36 otherwise when absent.
  std::optional<double> topInset;
  // The editor edits the wording of a task row.
  bool taskEditing = false;
  // Something covers the editor: it keeps out of accessibility and focus.
  bool obscured = false;
  EditorAppearance appearance;

  friend bool operator==(const BlockEditorOptions&, const BlockEditorOptions&) = default;
};

class BlockEditor final : public QObject, public OpenEditorSeam {
  Q_OBJECT
public:
  using Coordinator = BlockEditorCoordinator;

  // The text view is made a child of `parent`; the page places it.
  BlockEditor(AppStore& store, ContentRef ref, BlockEditorOptions options, QWidget* parent,
              EditorNeighbours& neighbours = EditorNeighbours::none());
  ~BlockEditor() override;

  BlockTextView* textView() const { return textView_; }
  Coordinator& coordinator() { return *coordinator_; }
  const ContentRef& ref() const { return coordinator_->ref(); }
  const BlockEditorOptions& options() const { return options_; }
  // What the notice says when a thought shows only in part.
  static QString partlyShownNotice(const contentSize::ShownPart& part);

  // In step with the store (and the page's wishes).
  void update(const ContentRef& ref, const BlockEditorOptions& options);
  void update() { update(ref(), options_); }

  // Takes the editor out of service at once (its writing went away): from
  // now on nothing it shows reaches the store. The destructor does the same.
  void detach();
  bool detached() const { return detached_; }

  // Takes the keyboard when nothing covers the editor and the store's focus
  // intent says so (see the rules in BlockEditor.cpp).
  void applyEditorFocus();

  // Where the editor's block actions ask before they act; it must outlive
  // the editor (or be replaced first).
  void setConfirmations(RemovalAlertPresenter* presenter) { coordinator_->setConfirmations(presenter); }

  // OpenEditorSeam
  void captureReadingPosition(bool schedule) override;
  void restorePositionFromPresentation() override;
  void closeFindBar(bool restoring, bool focus) override;
  void keepPlaceAcrossRelayout() override;
  void commitMarkedText() override;
  // The text view, unless it edits a task (the menu's writing editor is
  // never one).
  EditorCommandTarget* commandTarget() override;
  void holdShowing(bool held) override;
  bool composing() const override;
  std::optional<ContentRef> editedContent() const override;

private:
  class FocusHandle;
  // The blocks to show for the current reference.
  std::vector<Block> storedBlocks(bool referenceChanged) const;
  // Those of them the editor lays out: a thought too long to show whole shows
  // its first part, read-only (ContentSize.h), and says so once.
  std::vector<Block> blocksToShow(bool referenceChanged);
  void applyReadOnly();
  bool coveredByPages() const;
  void scheduleFocus(const QString& token);
  // The focus step for a request, when it is still current.
  void carryOutFocus(const QString& token, const ContentRef& shown);
  void takeEditingFocus();

  AppStore& store_;
  EditorNeighbours& neighbours_;
  BlockEditorOptions options_;
  std::unique_ptr<Coordinator> coordinator_;
  QPointer<BlockTextView> textView_;
  std::shared_ptr<FocusHandle> focusHandle_;
  std::optional<QString> focusToken_;
  // A request that came before the page showed the editor waits for it.
  std::optional<QString> focusWhenShown_;
  std::optional<QString> revealToken_;
  bool detached_ = false;
  // How many blocks the shown thought holds while only part of it shows.
  std::optional<std::size_t> partOf_;
  // The library the link chips' titles were last known to hold for.
  std::optional<Collection> chipTitlesLibrary_;
};

} // namespace velmora
