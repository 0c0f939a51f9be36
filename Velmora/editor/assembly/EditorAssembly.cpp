/*
 * Builds the objects around one block editor and connects them to its text view. The base
 * constructor makes the controls and, for writing, the parts that use them; the assembly then
 * makes the editor from those controls and attaches them to its text. A task's text stops there,
 * while writing goes on to connect date chips, planner, palette, embedded blocks and
 * confirmations. The connections need the attached controls, so attach() comes first.
 */
#include "Velmora/editor/assembly/EditorAssembly.h"

#include "Velmora/blocks/EmbeddedBlocks.h"
#include "Velmora/controls/look/EditorControlButton.h"
#include "Velmora/dates/DateChipAccessibility.h"
#include "Velmora/dates/DatePickerSlot.h"
#include "Velmora/editor/assembly/ModelSearches.h"
#include "Velmora/editor/chips/EditorDates.h"
#include "Velmora/editor/controls/EditorControls.h"
#include "Velmora/editor/controls/TaskControls.h"
#include "Velmora/editor/document/EditorObjectPainter.h"
#include "Velmora/links/views/LinkPopovers.h"
#include "Velmora/pickers/views/EditorPickers.h"
#include "Velmora/store/AppStore.h"
#include "Velmora/store/views/StoreDialogs.h"
#include "Velmora/tasks/planner/EditorTaskPlanner.h"

namespace velmora {

namespace {

// Gives null for any other reach, so the accessors of these parts can return null. The arguments
// are evaluated either way; only the construction is skipped.
template <typename Part, typename... Arguments>
std::unique_ptr<Part> forWriting(EditorReach reach, Arguments&&... arguments) {
  if (reach != EditorReach::writing) return nullptr;
  return std::make_unique<Part>(std::forward<Arguments>(arguments)...);
}

// Lets the meaning be set inside the initialiser list, passing a null `links` through. The pointer
// is borrowed, so `meaning` has to outlive the pop-ups.
std::unique_ptr<LinkPopovers> withMeaning(std::unique_ptr<LinkPopovers> links, ModelMentionMeaning* meaning) {
  if (links) links->setMentionMeaning(meaning);
  return links;
}

// The chip under the pointer shows it; a click on a date chip opens its
// picker; assistive technology reads the chips.
void showDateChips(EditorControls& controls, BlockTextView& textView) {
  // The controls outlive the editor, so the callbacks stored in them hold the text view through a
  // QPointer and do nothing once it is gone.
  controls.addPointerHook([view = QPointer<BlockTextView>(&textView)](std::optional<QPointF> point) {
    if (!view) return;
    EditorObjectPainter* painter = EditorObjectPainter::of(view->document());
    if (!painter) return;
    std::optional<int> hovered;
    if (point)
      if (const std::optional<qsizetype> at = EditorDates::chipAt(*view, *point))
        hovered = view->editorText().documentPosition(*at);
    // Pointer moves within one chip, or outside all chips, stop here; only a change of the hovered
    // position repaints the viewport.
    if (hovered == painter->hoveredPosition()) return;
    painter->setHoveredPosition(hovered);
    view->viewport()->update();
  });
  DateChipAccessibility::of(textView);
  controls.addAccessibleElements(
      [view = QPointer<BlockTextView>(&textView)](const std::function<void(QObject&)>& visit) {
        if (!view) return;
        for (const QPointer<DateChipElement>& element : DateChipAccessibility::of(*view).elements())
          if (element) visit(*element);
      },
      EditorControls::ElementPlace::dateChips);
  controls.setDatePickerPresenter(
      [view = QPointer<BlockTextView>(&textView)](TextRange range) {
        if (view) DatePickerSlot::of(*view).open(range);
      },
      [view = QPointer<BlockTextView>(&textView)](bool dismissing) {
        if (!view) return;
        if (dismissing)
          DatePickerSlot::of(*view).dismiss();
        else
          DatePickerSlot::of(*view).close();
      });
}

} // namespace

// Members are initialised in declaration order, which is why mentionMeaning_ can already be handed
// to links_. blocks_ stays null here because it needs the editor.
EditorSurroundings::EditorSurroundings(AppStore& store, EditorReach reach, Appearance appearance,
                                       Intelligence* intelligence)
    : controls_(std::make_unique<EditorControls>()),
      pickers_(forWriting<EditorPickers>(reach, *controls_)),
      mentionMeaning_(forWriting<ModelMentionMeaning>(reach, intelligence)),
      links_(withMeaning(forWriting<LinkPopovers>(reach, *controls_, store), mentionMeaning_.get())),
      planner_(forWriting<EditorTaskPlanner>(reach, store, *controls_, appearance)),
      confirmations_(forWriting<DialogRemovalAlertPresenter>(reach)) {}

// Defined here, where the part types are complete; the header only declares them, and unique_ptr
// needs the full type to delete.
EditorSurroundings::~EditorSurroundings() = default;

// The base reads `options.appearance` before `options` is moved into the editor. This holds
// because a base is always initialised before the members.
EditorAssembly::EditorAssembly(AppStore& store, ContentRef ref, BlockEditorOptions options, QWidget& page,
                               EditorReach reach, Intelligence* intelligence)
    : EditorSurroundings(store, reach, options.appearance.dark ? Appearance::dark : Appearance::light, intelligence),
      editor_(std::make_unique<BlockEditor>(store, std::move(ref), std::move(options), &page, *controls_)) {
  controls_->attach(editor_->textView());
  if (reach != EditorReach::writing) return;
  showDateChips(*controls_, *editor_->textView());
  // The task controls are made as the controls attach to the text.
  controls_->tasks().setPlannerPresenter(planner_.get());
  // The palette's "Plan task…" opens the task planner, by the to-do's plan
  // button when it shows, else by the text.
  pickers_->planTask = [controls = controls_.get(),
                        view = QPointer<BlockTextView>(editor_->textView())](const QString& blockID, const QRectF&) {
    // The button may be absent or hidden, so the viewport is the fallback anchor; with neither,
    // the request is dropped. The raw controls pointer stays valid because the pickers holding
    // this callback are destroyed before the controls.
    EditorControlButton* button = controls->tasks().planButton();
    QWidget* anchor = button && button->isVisible() ? static_cast<QWidget*>(button) : nullptr;
    if (!anchor && view) anchor = view->viewport();
    if (anchor) controls->tasks().planTask(blockID, anchor);
  };
  blocks_ = std::make_unique<EmbeddedBlocks>(*editor_);
  blocks_->attachControls(*controls_, store.delays());
  // The editor gets a plain pointer; the presenter belongs to the base and so outlives it.
  editor_->setConfirmations(confirmations_.get());
}

EditorAssembly::~EditorAssembly() = default;

} // namespace velmora
