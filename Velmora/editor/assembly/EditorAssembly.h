#pragma once
// One block editor on a page with everything it works with, made and
// destroyed in one fixed order for every page that shows an editor.
//
// Two layers: the editor's surroundings (its controls and page drawing,
// then, for writing, the pickers and palettes, the link pop-ups with the
// mention meaning they use, the task planner, the editor's questions and
// the code, tables and media it embeds), and the editor itself. The
// surroundings are a base of the assembly, so the editor is always made
// after them and destroyed before them, while the page it sits on still
// exists. Inside the surroundings each part is made after what it refers
// to and goes before it; the embedded blocks, made from the editor, are
// the last of them, so they go after the editor (its layout reads their
// table widths) and before the controls they draw into. GUI thread only.

#include "Velmora/controls/look/ControlPalette.h"
#include "Velmora/editor/BlockEditor.h"

#include "core/model/ContentRef.h"

#include <memory>

class QWidget;

namespace velmora {

class AppStore;
class EditorControls;
class EditorPickers;
class EditorTaskPlanner;
class EmbeddedBlocks;
class Intelligence;
class LinkPopovers;
class ModelMentionMeaning;
class RemovalAlertPresenter;

// What an editor is given beside its controls.
enum class EditorReach {
  // One task's text: the controls only.
  taskText,
  // Writing: pickers, links, the task planner, date chips, questions and
  // embedded blocks.
  writing,
};

class EditorSurroundings {
public:
  EditorControls& controls() const { return *controls_; }
  EditorPickers* pickers() const { return pickers_.get(); }
  LinkPopovers* links() const { return links_.get(); }
  EditorTaskPlanner* taskPlanner() const { return planner_.get(); }
  EmbeddedBlocks* embeddedBlocks() const { return blocks_.get(); }

protected:
  EditorSurroundings(AppStore& store, EditorReach reach, Appearance appearance, Intelligence* intelligence);
  ~EditorSurroundings();
  EditorSurroundings(const EditorSurroundings&) = delete;
  EditorSurroundings& operator=(const EditorSurroundings&) = delete;

  // In the order they are made; each refers only to those above it.
  const std::unique_ptr<EditorControls> controls_;
  const std::unique_ptr<EditorPickers> pickers_;
  const std::unique_ptr<ModelMentionMeaning> mentionMeaning_;
  const std::unique_ptr<LinkPopovers> links_;
  const std::unique_ptr<EditorTaskPlanner> planner_;
  const std::unique_ptr<RemovalAlertPresenter> confirmations_;
  // Filled by the assembly once its editor exists.
  std::unique_ptr<EmbeddedBlocks> blocks_;
};

class EditorAssembly final : public EditorSurroundings {
public:
  // The editor of `ref` on `page`, its text view a child of `page`; the
  // assembly must go before `page` does. `intelligence`: the store's model
  // service, which the mention picker of writing searches by meaning (null:
  // by text only).
  EditorAssembly(AppStore& store, ContentRef ref, BlockEditorOptions options, QWidget& page, EditorReach reach,
                 Intelligence* intelligence);
  ~EditorAssembly();

  BlockEditor& editor() const { return *editor_; }

private:
  const std::unique_ptr<BlockEditor> editor_;
};

} // namespace velmora
