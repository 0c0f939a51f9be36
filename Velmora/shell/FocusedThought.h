#pragma once
// The page that shows the session's focused writing on its own: the block
// editor centred on the writing surface, room beside it for the outline
// panel when the page is wide enough (the panel floats over the text when it
// is not), and, when a single block is shown, a link above the editor back
// to the thought that holds it ("In “<title>”").
//
// It keeps no state of its own beyond its editor: its layout follows its
// size and the store's `showEditorOutline`, and every store signal brings
// the editor up to date. The outline panel is as tall as its headings
// within the page's height. GUI thread only.

#include "Velmora/library/views/ThoughtOutline.h"
#include "Velmora/shell/Appearance.h"
#include "Velmora/shell/FocusedThoughtLayout.h"

#include "core/model/ContentRef.h"

#include <QWidget>

#include <functional>
#include <memory>

namespace velmora {

class AppStore;
class BlockEditor;
class CodeSyntaxHighlighter;
class ControlButton;
class DelayedCalls;
class EditorAssembly;
class EditorTaskPlanner;
class EmbeddedBlocks;
class Intelligence;
class LinkPopovers;
class WritingEquationRenderer;

class FocusedThought final : public QWidget {
  Q_OBJECT
public:
  // Opens a block inside the thought that holds it.
  using OpenPassage = std::function<void(const QString& blockID, const ContentRef& writing)>;

  // `intelligence`: the store's model service, for mentions found by meaning
  // (null: by text only).
  FocusedThought(AppStore& store, ContentRef ref, AppearanceSettings appearance, Intelligence* intelligence,
                 QWidget* parent = nullptr);
  ~FocusedThought() override;

  void setOpenPassage(OpenPassage open) { openPassage_ = std::move(open); }
  // Opens a heading of the outline at the top of the editor.
  void setJumpToHeading(OpenPassage jump);
  // An exploring workspace around writing, for the editor's palette.
  void setExplore(std::function<void(const ContentRef&)> explore);
  // Colours the editor's code blocks; both must outlive the page.
  void setCodeHighlighting(CodeSyntaxHighlighter& highlighter, DelayedCalls& delays);
  // Typesets the editor's equations; must outlive the page.
  void setEquations(WritingEquationRenderer& equations);
  EmbeddedBlocks* embeddedBlocks() const;

  const ContentRef& ref() const { return ref_; }
  // Shows other writing, in the same editor.
  void setRef(const ContentRef& ref);
  // Re-derives the link, the layout and the editor from the store.
  void refresh();

  BlockEditor* editor() const;
  LinkPopovers* links() const;
  EditorTaskPlanner* taskPlanner() const;
  ControlButton* sourceLink() const { return link_; }
  ThoughtOutline* outlinePanel() const { return outlinePanel_; }
  QWidget* outlineDismissLayer() const { return dismissLayer_; }
  FocusedThoughtLayout currentLayout() const;

  // The link's text for a block reference: "In “" and the owning thought's
  // name "”"; none when no thought owns the block.
  static std::optional<QString> sourceLinkText(const AppStore& store, const ContentRef& ref);

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  void place();
  void followLink();

  AppStore& store_;
  ContentRef ref_;
  AppearanceSettings appearance_;
  OpenPassage openPassage_;
  std::unique_ptr<EditorAssembly> assembly_;
  ControlButton* link_ = nullptr;
  QWidget* dismissLayer_ = nullptr;
  ThoughtOutline* outlinePanel_ = nullptr;
};

} // namespace velmora
