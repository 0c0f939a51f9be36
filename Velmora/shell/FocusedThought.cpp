/*
 * Builds the page once, then keeps it current through two steps: refresh() decides from the
 * library whether the source link shows, and place() asks currentLayout() for the rectangles and
 * gives them to the link, the editor, the click layer and the outline panel. A new ref goes
 * through both, a resize or a new panel height through place() alone. The steps share the link's
 * hidden flag, so it has to be settled before place() runs. place() uses every child without a
 * null check, which is why the constructor calls refresh() last.
 */
#include "Velmora/shell/FocusedThought.h"

#include "Velmora/library/views/ThoughtOutline.h"

#include "Velmora/blocks/EmbeddedBlocks.h"
#include "Velmora/controls/ControlButton.h"
#include "Velmora/controls/ShellLook.h"
#include "Velmora/controls/look/ControlPalette.h"
#include "Velmora/controls/look/SymbolCatalog.h"
#include "Velmora/editor/BlockEditor.h"
#include "Velmora/editor/assembly/EditorAssembly.h"
#include "Velmora/pickers/views/EditorPickers.h"
#include "Velmora/store/AppStore.h"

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
    // With no background of its own the layer leaves the page visible beneath it while it takes
    // the clicks.
    setAttribute(Qt::WA_NoSystemBackground);
  }

protected:
  void mousePressEvent(QMouseEvent* event) override {
    // An accepted press is not passed on to the parent page, so the click does nothing but close
    // the outline.
    event->accept();
    if (dismiss_) dismiss_();
  }

private:
  std::function<void()> dismiss_;
};

// The alpha is out of 255: white at about 55% (140) on dark, black at about 50% (128) otherwise.
QColor sourceLinkInk(Appearance appearance) {
  return appearance == Appearance::dark ? QColor(255, 255, 255, 140) : QColor(0, 0, 0, 128);
}

} // namespace

std::optional<QString> FocusedThought::sourceLinkText(const AppStore& store, const ContentRef& ref) {
  // Only a block has a thought to lead back to; a whole thought gets no link, and neither does a
  // block whose owner is not found.
  if (!ref.isBlock()) return std::nullopt;
  const Collection& library = store.archive().collection;
  const Thought* owner = source(library, ref);
  if (!owner) return std::nullopt;
  return QStringLiteral("In “") + displayName(library, ContentRef::thought(owner->id)) + QStringLiteral("”");
}

FocusedThought::FocusedThought(AppStore& store, ContentRef ref, AppearanceSettings appearance,
                               Intelligence* intelligence, QWidget* parent)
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
  link_->setIcon(symbolIcon(QStringLiteral("arrow.up.left"), sourceLinkInk(appearance_.appearance)));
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
  // The link is not yet shown or hidden at this point, so its text is asked for instead of its
  // state. place() later makes the same choice from the hidden flag.
  options.topInset = sourceLinkText(store_, ref_) ? 12 : 36;
  assembly_ = std::make_unique<EditorAssembly>(store_, ref_, options, *this, EditorReach::writing, intelligence);

  // A toggle is enough to close: place() shows this layer only while the outline floats, and that
  // needs showEditorOutline to be on.
  dismissLayer_ = new DismissLayer([this] { store_.neighbours().browsing().toggleEditorOutline(store_); }, this);
  dismissLayer_->setObjectName(QStringLiteral("outline-dismiss-layer"));
  outlinePanel_ = new ThoughtOutline(store_, ref_, appearance_.appearance, this);
  outlinePanel_->setVisible(false);
  outlinePanel_->setIncreasedContrast(appearance_.increasedContrast);
  // place() caps the panel at its preferred height, so a change of that height needs a new
  // placement even when the page keeps its size.
  connect(outlinePanel_, &ThoughtOutline::heightChanged, this, [this] { place(); });
  refresh();
}

FocusedThought::~FocusedThought() = default;

BlockEditor* FocusedThought::editor() const {
  return &assembly_->editor();
}

LinkPopovers* FocusedThought::links() const {
  return assembly_->links();
}

EditorTaskPlanner* FocusedThought::taskPlanner() const {
  return assembly_->taskPlanner();
}

EmbeddedBlocks* FocusedThought::embeddedBlocks() const {
  return assembly_->embeddedBlocks();
}

void FocusedThought::setExplore(std::function<void(const ContentRef&)> explore) {
  assembly_->pickers()->explore = std::move(explore);
}

void FocusedThought::setCodeHighlighting(CodeSyntaxHighlighter& highlighter, DelayedCalls& delays) {
  assembly_->embeddedBlocks()->highlightCode(highlighter, delays);
}

void FocusedThought::setEquations(WritingEquationRenderer& equations) {
  assembly_->embeddedBlocks()->typesetEquations(equations);
}

void FocusedThought::setJumpToHeading(OpenPassage jump) {
  outlinePanel_->setJump(std::move(jump));
}

void FocusedThought::setRef(const ContentRef& ref) {
  if (ref == ref_) return;
  ref_ = ref;
  // The panel gets the new writing before refresh(), because place() asks for its preferred height
  // and would otherwise size it for the old one.
  outlinePanel_->setContent(ref_);
  refresh();
}

FocusedThoughtLayout FocusedThought::currentLayout() const {
  // isHidden() reports only the link's own hide() or show(). isVisible() would be false as long as
  // the page itself is not on screen, and the layout would leave out the link.
  const bool linked = !link_->isHidden();
  return focusedThoughtLayout(QSizeF(size()), store_.interface().showEditorOutline, linked, QSizeF(link_->sizeHint()));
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
  // Runs last, since both the link's hidden flag and its size hint, which follows the text, go
  // into the layout.
  place();
}

void FocusedThought::place() {
  const FocusedThoughtLayout layout = currentLayout();
  if (!link_->isHidden()) {
    link_->setGeometry(layout.link.toAlignedRect());
    // Read out only while nothing floats over the page.
    link_->setAccessibleDescription(layout.floatingOutline ? QString() : link_->text());
  }
  BlockEditor& editor = assembly_->editor();
  BlockEditorOptions options = editor.options();
  options.topInset = link_->isHidden() ? 36 : 12;
  options.obscured = layout.floatingOutline;
  editor.textView()->setGeometry(layout.editor.toAlignedRect());
  // This call also brings a ref changed by setRef() to the editor; the editor's other options are
  // passed back as they were read.
  editor.update(ref_, options);

  const bool outline = store_.interface().showEditorOutline;
  dismissLayer_->setVisible(layout.floatingOutline);
  dismissLayer_->setGeometry(rect());
  outlinePanel_->setForm(layout.floatingOutline, layout.outlineMaximumHeight);
  QRect panel = layout.outlinePanel.toAlignedRect();
  // The layout gives the most the panel may take, the headings what it needs. On a page 600 high
  // the limit is 480, so a panel that prefers 200 gets 200. While the outline is off the layout's
  // rectangle is empty and the height comes to 0 or less.
  panel.setHeight(std::min(panel.height(), outlinePanel_->preferredHeight()));
  outlinePanel_->setGeometry(panel);
  outlinePanel_->setVisible(outline);
  // The order matters: the layer has to lie over the text and the panel over the layer. The other
  // way round, a click on a heading would land on the layer and close the outline.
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
  // The owner is looked up at the click, not kept from refresh(), as the library may have changed
  // in between. A block that has lost its owner or is unavailable opens nothing.
  const Thought* owner = source(library, ref_);
  if (!owner || !isAvailable(library, ref_)) return;
  if (openPassage_) openPassage_(ref_.rawID, ContentRef::thought(owner->id));
}

} // namespace velmora
