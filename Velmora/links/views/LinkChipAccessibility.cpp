/*
 * Lays invisible buttons over the link chips of an editor and presents them to assistive
 * technology as links. The elements are a cache: an edit, a scroll or a resize runs drop(), which
 * marks the cache stale, and elements() scans the text again, either when called directly or from
 * a rebuild queued for the next turn. An element remembers the address and content it was built
 * for, and current() compares both with what the editor shows now. The reported state, the action
 * names and press() all rest on that comparison, so an element still held after drop() goes inert
 * once its chip has changed.
 */
#include "Velmora/links/views/LinkChipAccessibility.h"

#include "Velmora/editor/BlockEditorCoordinator.h"
#include "Velmora/editor/BlockTextView.h"
#include "Velmora/editor/chips/EditorLinks.h"
#include "Velmora/editor/document/EditorObjectPainter.h"
#include "Velmora/editor/input/EditorInput.h"
#include "Velmora/store/AppStore.h"
#include "Velmora/store/LinkTargets.h"

#include "core/foundation/NextTurn.h"
#include "core/interchange/LinkAddress.h"

#include <QAccessibleWidget>
#include <QScrollBar>
#include <QTextBlock>

namespace velmora {

namespace link_chip_accessibility {

// What assistive technology sees of one element: a link that reads the
// chip's label, tells its address or the thought it opens, and is pressed.
class LinkChipAccessible final : public QAccessibleWidget {
public:
  explicit LinkChipAccessible(LinkChipElement* element) : QAccessibleWidget(element, QAccessible::Link) {}

  LinkChipElement* element() const { return static_cast<LinkChipElement*>(widget()); }

  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    state.focusable = false;
    state.linked = true;
    // Asked afresh on each query, so a client holding an old element sees it turn disabled without
    // any notification.
    state.disabled = !element()->current();
    return state;
  }
  QStringList actionNames() const override { return element()->current() ? QStringList{pressAction()} : QStringList{}; }
  void doAction(const QString& name) override {
    if (name == pressAction()) element()->press();
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }
};

// Returning null for other objects lets Qt go on to its other factories.
QAccessibleInterface* chipFactory(const QString&, QObject* object) {
  if (auto* element = qobject_cast<LinkChipElement*>(object)) return new LinkChipAccessible(element);
  return nullptr;
}

// The chip's rectangle in the editor's coordinates (the viewport's offset
// added), from the caret rectangles on either side of its character.
std::optional<QRect> chipFrame(const BlockTextView& view, qsizetype at) {
  const int position = view.editorText().documentPosition(at);
  QTextCursor cursor(view.document());
  cursor.setPosition(position);
  const QRect before = view.cursorRect(cursor);
  cursor.setPosition(position + 1);
  const QRect after = view.cursorRect(cursor);
  QRect frame = before;
  // Carets at x 40 and x 120 on one line give a frame 80 wide. When the second caret lands on
  // another line, the frame stays the bare caret rectangle in front of the chip.
  if (after.top() == before.top() && after.left() > before.left())
    frame = QRect(before.left(), before.top(), after.left() - before.left(), before.height());
  return frame.translated(view.viewport()->pos());
}

} // namespace link_chip_accessibility

// The range is cut to the single character a chip takes up, whatever length is passed. If
// LinkAddress::url refuses the address, url_ stays empty and current() is false for the element's
// whole life.
LinkChipElement::LinkChipElement(BlockTextView& editor, TextRange range, const LinkMention& mention, QWidget* parent)
    : QAbstractButton(parent), editor_(&editor), range_{range.location, 1} {
  if (const std::optional<LinkURL> address = LinkAddress::url(mention.url)) url_ = address->absoluteString();
  if (BlockEditorCoordinator* owner = editor.owner()) source_ = owner->ref();
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFocusPolicy(Qt::NoFocus);
  // The label as the chip shows it now.
  QString name = mention.title ? *mention.title : mention.fallbackTitle();
  if (const EditorObjectPainter* painter = EditorObjectPainter::of(editor.document())) {
    const int position = editor.editorText().documentPosition(range_.location);
    name = painter->linkCell(mention, objectCompleted(editor.document(), position)).label;
  }
  setText(name);
  setAccessibleName(name);
  QString help = mention.url;
  if (url_ && editor.owner())
    if (const std::optional<QString> title =
            LinkTargets::localWritingLinkTitle(editor.owner()->store().archive().collection, *url_))
      help = QStringLiteral("Open in Velmora: ") + *title;
  setAccessibleDescription(help);
}

// Checks the editor first, then the content, then the chip. The content check matters because
// another text may hold a chip with the same address at the same place. Both addresses went
// through LinkAddress::url, so they are compared in the same normalised form.
bool LinkChipElement::current() const {
  if (!url_ || !editor_ || !editor_->window() || !editor_->isVisible()) return false;
  BlockEditorCoordinator* owner = editor_->owner();
  // An editor without an owner matches only an element that was also made without one.
  if (owner ? !(source_ && owner->ref() == *source_) : source_.has_value()) return false;
  const std::optional<LinkMention> chip = EditorLinks::mention(editor_->editorText(), range_.location);
  if (!chip) return false;
  const std::optional<LinkURL> address = LinkAddress::url(chip->url);
  return address && address->absoluteString() == *url_;
}

bool LinkChipElement::press() {
  if (!current()) return false;
  editor_->input().pointer().openLink(*url_);
  return true;
}

// The object is found again as a direct child of the editor, so no registry is needed and it goes
// away with the editor.
LinkChipAccessibility& LinkChipAccessibility::of(BlockTextView& editor) {
  if (auto* found = editor.findChild<LinkChipAccessibility*>(QString(), Qt::FindDirectChildrenOnly)) return *found;
  return *new LinkChipAccessibility(editor);
}

LinkChipAccessibility::LinkChipAccessibility(BlockTextView& editor) : QObject(&editor), editor_(editor) {
  // A function-local static, because the factory serves the whole process while this constructor
  // runs once per editor.
  static const bool installed = [] {
    QAccessible::installFactory(&link_chip_accessibility::chipFactory);
    return true;
  }();
  (void)installed;
  QAccessible::installActivationObserver(this);
  // Every edit of the text and every scroll drops the elements.
  const auto dropped = [this] {
    // Dropping comes first: it sets stale_, without which the queued elements() call would return
    // the old list.
    drop();
    if (QAccessible::isActive()) scheduleRebuild();
  };
  connect(editor.document(), &QTextDocument::contentsChange, this, dropped);
  connect(editor.verticalScrollBar(), &QScrollBar::valueChanged, this, dropped);
  // A new width wraps the lines again: the chips move.
  viewportFilter_.install(*this, *editor.viewport());
  viewportFilter_.removeWhen(&editor, &BlockTextView::tearingDown);
  if (QAccessible::isActive()) scheduleRebuild();
}

LinkChipAccessibility::~LinkChipAccessibility() {
  QAccessible::removeActivationObserver(this);
}

bool LinkChipAccessibility::eventFilter(QObject* watched, QEvent* event) {
  // With no elements there is nothing to move, and a rebuild still pending will measure at the new
  // width anyway.
  if (viewportFilter_.watches(watched) && event->type() == QEvent::Resize && !elements_.empty()) {
    drop();
    if (QAccessible::isActive()) scheduleRebuild();
  }
  return QObject::eventFilter(watched, event);
}

void LinkChipAccessibility::accessibilityActiveChanged(bool active) {
  if (active)
    scheduleRebuild();
  else
    drop();
}

void LinkChipAccessibility::drop() {
  // Held elements stay until later (a client may still ask them), and then
  // say they are stale.
  for (const QPointer<LinkChipElement>& element : elements_)
    if (element) element->deleteLater();
  elements_.clear();
  stale_ = true;
}

// Several changes in one turn share one rebuild: three drops queue a single call, which runs after
// the last of them. If elements() was called directly in the meantime, the queued call finds the
// list fresh and does nothing.
void LinkChipAccessibility::scheduleRebuild() {
  if (scheduled_) return;
  scheduled_ = true;
  onNextTurn(this, [this] {
    scheduled_ = false;
    elements();
  });
}

const std::vector<QPointer<LinkChipElement>>& LinkChipAccessibility::elements() {
  if (!stale_) return elements_;
  stale_ = false;
  const DocumentEditorText& text = editor_.editorText();
  const QString characters = text.string();
  for (qsizetype at = characters.indexOf(LinkMention::character()); at >= 0;
       at = characters.indexOf(LinkMention::character(), at + 1)) {
    // The placeholder character alone does not make a chip; without a mention behind it the
    // position is skipped.
    const std::optional<LinkMention> mention = EditorLinks::mention(text, at);
    if (!mention) continue;
    auto* element = new LinkChipElement(editor_, {at, 1}, *mention, &editor_);
    if (const std::optional<QRect> frame = link_chip_accessibility::chipFrame(editor_, at))
      element->setGeometry(*frame);
    element->show();
    elements_.emplace_back(element);
  }
  return elements_;
}

} // namespace velmora
