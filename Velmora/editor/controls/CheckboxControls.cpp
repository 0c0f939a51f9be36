/*
 * Keeps a checkbox button over each to-do block near the visible part of the writing, and toggles
 * the block when its box is clicked. An update pass drops boxes whose blocks are no longer to-dos,
 * places and refreshes those in the band, making them as needed, and hides the rest. The block
 * holds the true state: a box only mirrors it, and a click goes through KindChanges and is
 * followed by a refresh.
 */
#include "Velmora/editor/controls/CheckboxControls.h"

#include "Velmora/controls/look/EditorControlButton.h"
#include "Velmora/editor/BlockEditorCoordinator.h"
#include "Velmora/editor/BlockTextView.h"
#include "Velmora/editor/KindChanges.h"
#include "Velmora/editor/controls/EditorControls.h"
#include "Velmora/editor/controls/OverlayRefresh.h"
#include "Velmora/editor/controls/PageDrawing.h"
#include "Velmora/store/AppStore.h"

#include "core/model/ReadableText.h"

namespace velmora {

namespace CheckboxRules {

// The box is centred on the first line whatever that line's height: with no indent, a writing left
// of 40 and a line centre at 100, it spans 38 to 62 across and 88 to 112 down.
QRectF frame(const Block& block, double writingLeft, const QRectF& firstLine) {
  return {writingLeft + static_cast<double>(block.indent) * PageDrawing::kIndentStep - 2, firstLine.center().y() - 12,
          24, 24};
}

QString label(const Block& block) {
  if (block.text.isEmpty()) return QStringLiteral("To-do item");
  return plainText(block);
}

QString tooltip(bool checked, bool canEdit) {
  if (canEdit)
    return checked ? QStringLiteral("Mark incomplete · Ctrl+Return") : QStringLiteral("Mark complete · Ctrl+Return");
  return checked ? QStringLiteral("Completed task") : QStringLiteral("Incomplete task");
}

} // namespace CheckboxRules

EditorControlButton* CheckboxControls::make(const QString& id) {
  BlockTextView& view = *controls_.view();
  auto* box = new EditorControlButton(view.viewport());
  box->setObjectName(QStringLiteral("todo-checkbox"));
  box->setCheckable(true);
  box->setDrawsChecklist(true);
  // A click must not take the keyboard from the text.
  box->setFocusPolicy(Qt::NoFocus);
  box->setAppearance(controls_.appearance());
  box->setIncreasedContrast(controls_.increasedContrast());
  QPointer<EditorControlButton> weak(box);
  EditorControls* controls = &controls_;
  // The sender goes along so that toggle can tell whether this box is still the one registered for
  // the id.
  QObject::connect(box, &QAbstractButton::clicked, box, [this, id, weak] { toggle(id, weak); });
  box->pointerInteractionEnded = [controls] { controls->applyEditorFocus(); };
  box->hoverChanged = [controls, id](bool hovered) {
    if (hovered) controls->pointerEnteredControl(id);
  };
  box->contextAction = [controls, id] { controls->showEditorCommands(id, EditorCommandPage::actions, std::nullopt); };
  box->show();
  return box;
}

void CheckboxControls::update(const OverlayPass& pass) {
  if (!pass.editor || pass.editor->taskEditing) {
    boxes_.clear();
    models_.clear();
    return;
  }
  const QSet<QString>& todos = todos_.of(pass, [](const Block& block) { return block.kind == BlockKind::todo; });
  boxes_.retain([&](const QString& id) {
    if (todos.contains(id)) return true;
    models_.remove(id);
    return false;
  });
  // Boxes beyond the band keep their frame, hidden, until it reaches them;
  // a box whose block has no line now keeps its frame and state.
  QSet<QString> banded;
  const OverlayGeometry& geometry = pass.geometry;
  const auto [first, last] = geometry.bandBlocks(pass.visibleBlocks);
  for (std::size_t index = first; index < last; ++index) {
    const Block& block = pass.visibleBlocks[index];
    if (block.kind != BlockKind::todo) continue;
    // Noted before the line is looked up, so that a block without a line doesn't get its box
    // hidden at the end.
    banded.insert(block.id);
    const std::optional<QRectF> line = geometry.lineRect(block.id);
    if (!line) continue;
    EditorControlButton& box = boxes_.take(block.id, [&] { return make(block.id); });
    geometry.place(box, CheckboxRules::frame(block, geometry.writingLeft(), *line));
    // The label is built again only when the block differs from the one last shown, which spares
    // reading its text on every pass.
    const auto model = models_.constFind(block.id);
    if (model == models_.constEnd() || !(*model == block)) {
      models_.insert(block.id, block);
      box.setAccessibleName(CheckboxRules::label(block));
    }
    // A checkable button flips itself when clicked, so this also sets it back when the block
    // didn't change.
    if (box.isChecked() != block.checked) box.setChecked(block.checked);
    if (box.isEnabled() != pass.canEditBlockControls) box.setEnabled(pass.canEditBlockControls);
    const QString tip = CheckboxRules::tooltip(block.checked, pass.canEditBlockControls);
    if (box.toolTip() != tip) box.setToolTip(tip);
    if (box.isHidden()) box.show();
    box.refreshHover();
  }
  boxes_.forEach([&](const QString& id, EditorControlButton& box) {
    if (!banded.contains(id) && !box.isHidden()) box.hide();
  });
}

void CheckboxControls::toggle(const QString& id, const EditorControlButton* sender) {
  BlockTextView* view = controls_.view();
  BlockEditorCoordinator* editor = view ? view->owner() : nullptr;
  // A click from a box since dropped or replaced changes nothing; a null sender counts as
  // unregistered.
  const bool registered = sender && boxes_.find(id) == sender;
  if (registered && editor && !view->isReadOnly() && !editor->store().readOnly() && editor->hasCurrentStoredContent()) {
    // A composition ends before the block changes.
    if (view->hasMarkedText()) view->commitMarkedText();
    KindChanges::toggleCheck(*editor, id);
  }
  // The box shows the block as it is now, ticked or not.
  controls_.refresh().run();
}

} // namespace velmora
