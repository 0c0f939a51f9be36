#include "Velmora/shell/FocusedThought.h"

#include "Velmora/library/views/ThoughtOutline.h"

#include "Velmora/blocks/EmbeddedBlocks.h"
#include "Velmora/dates/DateChipAccessibility.h"
#include "Velmora/dates/DatePickerSlot.h"
#include "Velmora/editor/EditorDates.h"
#include "Velmora/editor/EditorObjectPainter.h"
#include "Velmora/control-look/EditorControlButton.h"
#include "Velmora/editor-controls/EditorControls.h"
#include "Velmora/editor-controls/TaskControls.h"
#include "Velmora/editor/BlockEditor.h"
#include "Velmora/links/LinkPopovers.h"
#include "Velmora/pickers/EditorPickers.h"
#include "Velmora/shell/controls/ControlButton.h"
#include "Velmora/shell/ModelSearches.h"
#include "Velmora/control-look/ControlPalette.h"
#include "Velmora/shell/controls/ShellLook.h"
#include "Velmora/shell/controls/ShellSymbols.h"
#include "Velmora/shell/StoreDialogs.h"
#include "Velmora/store/AppStore.h"
#include "Velmora/task-planner/EditorTaskPlanner.h"

#include "core/model/Availability.h"
#include "core/model/ReadableText.h"

#include <QMouseEvent>

namespace velmora {

namespace {

// Over the whole page while the outline floats: a click beside the panel
// closes it.
class DismissLayer final : public QWidget {
public:
  DismissLayer(std::function<void()> dismiss, QWidget* parent) : QWidget(parent), dismiss_(std::move(dismiss)) {
    setAttribute(Qt::WA_NoSystemBackground);
  }

protected:
  void mousePressEvent(QMouseEvent* event) override {
    event->accept();
    if (dismiss_) dismiss_();
  }

private:
  std::function<void()> dismiss_;
};

QColor sourceLinkInk(Appearance appearance) {
  return appearance == Appearance::dark ? QColor(255, 255, 255, 140) : QColor(0, 0, 0, 128);
}

} // namespace

std::optional<QString> FocusedThought::sourceLinkText(const AppStore& store, const ContentRef& ref) {
  if (!ref.isBlock()) return std::nullopt;
  const Collection& library = store.archive().collection;
  const Thought* owner = source(library, ref);
  if (!owner) return std::nullopt;
  return QStringLiteral("In “") + displayName(library, ContentRef::thought(owner->id)) + QStringLiteral("”");
}

FocusedThought::FocusedThought(AppStore& store, ContentRef ref, AppearanceSettings appearance, QWidget* parent)
    : QWidget(parent), store_(store), ref_(std::move(ref)), appearance_(appearance) {
  setObjectName(QStringLiteral("focused-thought"));

  ControlButton::Style style;
  style.emphasis = ControlEmphasis::quiet;
  style.secondaryLabel = true;
  style.cornerRadius = 10;
  style.iconSize = 14;
  style.textPadding = 7;
  link_ = new ControlButton(style, this);
  link_->setObjectName(QStringLiteral("source-link"));
  link_->setAppearance(appearance_.appearance);
  link_->setIncreasedContrast(appearance_.increasedContrast);
  link_->setIcon(shellSymbol(ShellSymbol::upLeft, sourceLinkInk(appearance_.appearance)));
  QFont font = link_->font();
  font.setPixelSize(13);
  font.setWeight(QFont::Normal);
  link_->setFont(font);
  link_->setMinimumHeight(30);
  QPalette palette = link_->palette();
  palette.setColor(QPalette::ButtonText, sourceLinkInk(appearance_.appearance));
  palette.setColor(QPalette::WindowText, sourceLinkInk(appearance_.appearance));
  link_->setPalette(palette);
  connect(link_, &ControlButton::clicked, this, &FocusedThought::followLink);

  BlockEditorOptions options;
  options.appearance = {appearance_.appearance == Appearance::dark, appearance_.increasedContrast,
                        appearance_.reduceMotion};
  options.topInset = sourceLinkText(store_, ref_) ? 12 : 36;
  controls_ = std::make_unique<EditorControls>();
  pickers_ = std::make_unique<EditorPickers>(*controls_);
  links_ = std::make_unique<LinkPopovers>(*controls_, store_);
  mentionMeaning_ = std::make_unique<ModelMentionMeaning>(store_);
  links_->setMentionMeaning(mentionMeaning_.get());
  editor_ = new BlockEditor(store_, ref_, options, this, *controls_);
  controls_->attach(editor_->textView());
  // The chip under the pointer shows it.
  controls_->addPointerHook([view = QPointer<BlockTextView>(editor_->textView())](std::optional<QPointF> point) {
    if (!view) return;
    EditorObjectPainter* painter = EditorObjectPainter::of(view->document());
    if (!painter) return;
    std::optional<int> hovered;
    if (point)
      if (const std::optional<qsizetype> at = EditorDates::chipAt(*view, *point))
        hovered = view->editorText().documentPosition(*at);
    if (hovered == painter->hoveredPosition()) return;
    painter->setHoveredPosition(hovered);
    view->viewport()->update();
  });
  // Chips for assistive technology.
  DateChipAccessibility::of(*editor_->textView());
  // A click on a date chip opens its picker.
  controls_->setDatePickerPresenter(
      [view = QPointer<BlockTextView>(editor_->textView())](TextRange range) {
        if (view) DatePickerSlot::of(*view).open(range);
      },
      [view = QPointer<BlockTextView>(editor_->textView())](bool dismissing) {
        if (!view) return;
        if (dismissing)
          DatePickerSlot::of(*view).dismiss();
        else
          DatePickerSlot::of(*view).close();
      });
  planner_ = std::make_unique<EditorTaskPlanner>(store_, *controls_, appearance_.appearance);
  controls_->tasks().setPlannerPresenter(planner_.get());
  // The palette's "Plan task…" opens the same planner, by the to-do's plan
  // button when it shows, else by the text.
  pickers_->planTask = [this](const QString& blockID, const QRectF&) {
    EditorControlButton* button = controls_->tasks().planButton();
    QWidget* anchor = button && button->isVisible() ? static_cast<QWidget*>(button) : editor_->textView()->viewport();
    controls_->tasks().planTask(blockID, anchor);
  };
  blocks_ = std::make_unique<EmbeddedBlocks>(*editor_);
  blocks_->attachControls(*controls_, store_.delays());
  confirmations_ = std::make_unique<DialogRemovalAlertPresenter>();
  editor_->setConfirmations(confirmations_.get());

  dismissLayer_ = new DismissLayer(
      [this] { store_.neighbours().browsing().toggleEditorOutline(store_); },
      this);
  dismissLayer_->setObjectName(QStringLiteral("outline-dismiss-layer"));
  outlinePanel_ = new ThoughtOutline(store_, ref_, appearance_.appearance, this);
  outlinePanel_->setVisible(false);
  outlinePanel_->setIncreasedContrast(appearance_.increasedContrast);
  connect(outlinePanel_, &ThoughtOutline::heightChanged, this, [this] { place(); });
  refresh();
}

FocusedThought::~FocusedThought() {
  // The editor goes first, while the page it sits on still exists.
  delete editor_;
  editor_ = nullptr;
}

void FocusedThought::setExplore(std::function<void(const ContentRef&)> explore) {
  pickers_->explore = std::move(explore);
}

void FocusedThought::setCodeHighlighting(CodeSyntaxHighlighter& highlighter, DelayedCalls& delays) {
  blocks_->highlightCode(highlighter, delays);
}

void FocusedThought::setEquations(WritingEquationRenderer& equations) {
  blocks_->typesetEquations(equations);
}

void FocusedThought::setJumpToHeading(OpenPassage jump) { outlinePanel_->setJump(std::move(jump)); }

void FocusedThought::setRef(const ContentRef& ref) {
  if (ref == ref_) return;
  ref_ = ref;
  outlinePanel_->setContent(ref_);
  refresh();
}

FocusedThoughtLayout FocusedThought::currentLayout() const {
  const bool linked = !link_->isHidden();
  return focusedThoughtLayout(QSizeF(size()), store_.interface().showEditorOutline, linked,
                              QSizeF(link_->sizeHint()));
}

void FocusedThought::refresh() {
  const std::optional<QString> text = sourceLinkText(store_, ref_);
  if (text) {
    if (link_->text() != *text) {
      link_->setText(*text);
      link_->setAccessibleName(*text);
    }
    link_->show();
  } else {
    link_->hide();
  }
  place();
}

void FocusedThought::place() {
  const FocusedThoughtLayout layout = currentLayout();
  if (!link_->isHidden()) {
    link_->setGeometry(layout.link.toAlignedRect());
    // Read out only while nothing floats over the page.
    link_->setAccessibleDescription(layout.floatingOutline ? QString() : link_->text());
  }
  BlockEditorOptions options = editor_->options();
  options.topInset = link_->isHidden() ? 36 : 12;
  options.obscured = layout.floatingOutline;
  editor_->textView()->setGeometry(layout.editor.toAlignedRect());
  editor_->update(ref_, options);

  const bool outline = store_.interface().showEditorOutline;
  dismissLayer_->setVisible(layout.floatingOutline);
  dismissLayer_->setGeometry(rect());
  outlinePanel_->setForm(layout.floatingOutline, layout.outlineMaximumHeight);
  QRect panel = layout.outlinePanel.toAlignedRect();
  panel.setHeight(std::min(panel.height(), outlinePanel_->preferredHeight()));
  outlinePanel_->setGeometry(panel);
  outlinePanel_->setVisible(outline);
  dismissLayer_->raise();
  outlinePanel_->raise();
}

void FocusedThought::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  place();
}

void FocusedThought::followLink() {
  if (!ref_.isBlock()) return;
  const Collection& library = store_.archive().collection;
  const Thought* owner = source(library, ref_);
  if (!owner || !isAvailable(library, ref_)) return;
  if (openPassage_) openPassage_(ref_.rawID, ContentRef::thought(owner->id));
}

} // namespace velmora
