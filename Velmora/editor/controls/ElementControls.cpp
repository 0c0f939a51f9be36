/*
 * Lays buttons over the editor's text and keeps them in step with the blocks on show. A refresh
 * calls update, which finds the band of blocks near the viewport and runs three stages over it:
 * fold chevrons, element buttons and outline rows. A stage first drops the buttons whose block no
 * longer qualifies, then makes or reuses one for the blocks in the band, places it, and hides the
 * others. The buttons outlive a pass, so click handlers hold block ids and ask the editor for its
 * present state. The ElementRules functions hold the geometry and wording and touch no widgets.
 */
#include "Velmora/editor/controls/ElementControls.h"

#include "Velmora/controls/look/ControlSurface.h"
#include "Velmora/controls/look/EditorControlButton.h"
#include "Velmora/editor/BlockEditorCoordinator.h"
#include "Velmora/editor/BlockTextView.h"
#include "Velmora/editor/controls/ControlSymbols.h"
#include "Velmora/editor/controls/EditorControls.h"
#include "Velmora/editor/controls/OverlayGeometry.h"
#include "Velmora/editor/controls/OverlayRefresh.h"
#include "Velmora/editor/controls/PageDrawing.h"
#include "Velmora/editor/document/EditorObjectPainter.h"
#include "Velmora/editor/find/EditorReading.h"
#include "Velmora/editor/find/Folding.h"
#include "Velmora/store/AppStore.h"

#include "core/model/ReadableText.h"

#include <QAbstractTextDocumentLayout>
#include <QMenu>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <QLoggingCategory>

namespace velmora {

namespace {
// The threshold is warning, so the info lines in updateElements stay silent until the category is
// switched on.
Q_LOGGING_CATEGORY(elementControlsLog, "velmora.controls", QtWarningMsg)
} // namespace

namespace ElementRules {

// A table of contents is left out because updateOutlines covers it with a target for each row, and
// a button over the whole element would compete with those.
bool hasElementButton(BlockKind kind) {
  return isEmbedded(kind) && kind != BlockKind::contents;
}

// Text counts as content for an equation alone. An image block with text but no media is still
// empty and gets the "Add" target.
bool hasContent(const Block& block) {
  return block.media || (block.kind == BlockKind::equation && !block.text.isEmpty());
}

// The order of the tests matters: emptiness is settled first, so an equation without source reads
// "Add ..." and not "Edit equation". Each symbol goes with its own wording, and updateElements
// relies on that when it takes a changed label as the sign of a changed icon.
ElementLook elementLook(const Block& block, bool nativePlayback) {
  if (!hasContent(block)) return {std::nullopt, QStringLiteral("Add ") + label(block.kind).toLower()};
  if (block.kind == BlockKind::equation) return {ControlSymbol::pencil, QStringLiteral("Edit equation")};
  const QString name = block.media ? block.media->name : QString();
  if (nativePlayback) return {ControlSymbol::play, QStringLiteral("Play ") + name};
  return {ControlSymbol::openExternal, QStringLiteral("Open ") + name};
}

// Returns copies, so the result does not depend on the editor's list staying alive. updateOutlines
// applies the same test while scanning, and the two must agree for the menu to begin with the
// headings the rows show.
std::vector<Block> headings(std::span<const Block> blocks) {
  std::vector<Block> found;
  for (const Block& block : blocks)
    if (isHeading(block.kind) && !block.text.isEmpty()) found.push_back(block);
  return found;
}

// Rows are 28 apart but 27 high, which leaves a gap of one point so that neighbours never overlap.
// With the element's top at 100, row 2 runs from 164 to 191 and row 3 starts at 192.
QRectF headingTarget(const QRectF& element, int row) {
  return {element.left() + 6, element.top() + 8 + 28.0 * row, element.width() - 12, 27};
}

// Starting 34 left of the right edge with a width of 28 leaves a margin of 6, the same as at the
// top: a right edge at 600 gives a button from 566 to 594.
QRectF elementButton(const QRectF& element) {
  return {element.right() - 34, element.top() + 6, 28, 28};
}

// Follows the block's indent horizontally and is centred on the first line, not on the whole
// block, so a wrapped title keeps its chevron beside the first row. A line centred at 50 gives a
// frame from 38 to 62.
QRectF chevron(const Block& block, double writingLeft, const QRectF& firstLine) {
  return {writingLeft + static_cast<double>(block.indent) * PageDrawing::kIndentStep - 2, firstLine.center().y() - 12,
          24, 24};
}

QString menuTitle(const Block& heading) {
  return plainText(heading).left(100);
}

// Kinds other than the first two levels share level 2. showAllHeadings turns a level into four
// spaces, so the indents are 0, 4 and 8.
int menuLevel(BlockKind kind) {
  if (kind == BlockKind::heading1) return 0;
  if (kind == BlockKind::heading2) return 1;
  return 2;
}

} // namespace ElementRules

ElementControls::ElementControls(EditorControls& controls) : controls_(controls) {}

ElementControls::~ElementControls() = default;

// An embedded element occupies one character, so its rectangle is found by locating that
// character's layout line and asking the object painter for the drawn size. The result is empty
// when the block has no range, an empty range or no valid line yet, and callers must then leave
// placement for a later pass.
std::optional<QRectF> ElementControls::elementRect(const BlockTextView& view, const QString& blockID) {
  BlockEditorCoordinator* editor = view.owner();
  if (!editor) return std::nullopt;
  const std::optional<TextRange> range = editor->range(blockID);
  if (!range || range->length <= 0) return std::nullopt;
  QTextDocument* document = view.document();
  // The editor's range counts in its own text, so it has to be converted before the document can
  // look the position up.
  const int position = const_cast<BlockTextView&>(view).editorText().documentPosition(range->location);
  const QTextBlock block = document->findBlock(position);
  if (!block.isValid() || !block.layout()) return std::nullopt;
  const QTextLine line = block.layout()->lineForTextPosition(position - block.position());
  if (!line.isValid()) return std::nullopt;
  QTextCursor cursor(document);
  // QTextCursor reports the format of the character before the cursor, so it must stand one past
  // the element to read the element's own format.
  cursor.setPosition(position + 1);
  const QTextCharFormat format = cursor.charFormat();
  // The extent of the line is the fallback for a character without an object format, or a document
  // without a painter.
  QSizeF size(line.naturalTextWidth(), line.height());
  if (format.isCharFormat() && format.objectType() != QTextFormat::NoObject)
    if (auto* painter = EditorObjectPainter::of(document)) size = painter->intrinsicSize(document, position, format);
  const QRectF frame = document->documentLayout()->blockBoundingRect(block);
  const double x = line.cursorToX(position - block.position());
  // The object stands on the baseline, so its top lies at the ascent less its height: an ascent of
  // 200 and a height of 180 put it 20 below the line's top. An object taller than the ascent is
  // held at the line's top.
  const double top = line.y() + std::max(line.ascent() - size.height(), 0.0);
  return QRectF(frame.left() + x, frame.top() + top, size.width(), size.height());
}

// Needs a live view. The viewport becomes the parent, so the button shares the viewport's
// coordinates and is destroyed with it. Refusing focus keeps the keyboard in the text when the
// button is clicked, and the explicit show is needed because Qt leaves a child hidden when its
// parent is already visible.
EditorControlButton* ElementControls::makeButton(const QString& name) {
  BlockTextView& view = *controls_.view();
  auto* button = new EditorControlButton(view.viewport());
  button->setObjectName(name);
  button->setFocusPolicy(Qt::NoFocus);
  button->setIconSize(QSize(16, 16));
  button->setAppearance(controls_.appearance());
  button->setIncreasedContrast(controls_.increasedContrast());
  button->show();
  return button;
}

void ElementControls::update(const OverlayPass& pass) {
  // Controls beyond the placement band keep their frame, hidden, until it
  // reaches them: a keystroke measures only what lies near the viewport.
  const Band band = pass.geometry.bandBlocks(pass.visibleBlocks);
  updateToggles(pass, band);
  updateElements(pass, band);
  updateOutlines(pass, band);
}

namespace {

// Hides the registered controls whose keys `banded` lacks.
void hideBeyond(const OverlayRegistry<EditorControlButton>& registry, const QSet<QString>& banded) {
  // isHidden tells whether this control itself was hidden; isVisible would also be false while
  // just a parent is hidden.
  registry.forEach([&](const QString& key, EditorControlButton& control) {
    if (!banded.contains(key) && !control.isHidden()) control.hide();
  });
}

} // namespace

void ElementControls::updateToggles(const OverlayPass& pass, Band band) {
  // This set is drawn from the pass and not narrowed to the band, so scrolling a toggle out of the
  // band hides its chevron without discarding it.
  const QSet<QString>& wanted =
      shownToggles_.of(pass, [](const Block& block) { return block.kind == BlockKind::toggle; });
  toggles_.retain([&](const QString& id) { return wanted.contains(id); });
  QColor tint = primaryLabelColor(controls_.appearance());
  tint.setAlphaF(0.55f);
  QSet<QString> banded;
  for (const Block& block : pass.visibleBlocks.subspan(band.first, band.second - band.first)) {
    if (block.kind != BlockKind::toggle) continue;
    // Recorded before the line is looked up, so a toggle in the band that cannot be measured in
    // this pass keeps its chevron as it was.
    banded.insert(block.id);
    const std::optional<QRectF> line = pass.geometry.lineRect(block.id);
    if (!line) continue;
    EditorControlButton& chevron = toggles_.take(block.id, [&] {
      EditorControlButton* made = makeButton(QStringLiteral("toggle-chevron"));
      const QString id = block.id;
      QObject::connect(made, &QAbstractButton::clicked, made, [this, id] { toggleSection(id); });
      return made;
    });
    const bool collapsed = pass.editor->collapsedBlocks().contains(block.id);
    // The property remembers the state last drawn. It is invalid on a new button, which forces the
    // first icon and tooltip; later passes renew them just when the fold state flips.
    const QVariant shown = chevron.property("collapsed");
    if (!shown.isValid() || shown.toBool() != collapsed) {
      chevron.setProperty("collapsed", collapsed);
      chevron.setIcon(controlSymbol(collapsed ? ControlSymbol::chevronRight : ControlSymbol::chevronDown, tint));
      chevron.setToolTip(collapsed ? QStringLiteral("Expand section") : QStringLiteral("Collapse section"));
    }
    // The name contains the toggle's text, which can be edited without folding anything, so it is
    // compared apart from the fold state.
    const QString name = (collapsed ? QStringLiteral("Expand ") : QStringLiteral("Collapse ")) + plainText(block);
    if (chevron.accessibleName() != name) chevron.setAccessibleName(name);
    // Placing comes before showing, so a chevron coming back into the band does not appear at its
    // old position first.
    pass.geometry.place(chevron, ElementRules::chevron(block, pass.geometry.writingLeft(), *line));
    if (chevron.isHidden()) chevron.show();
    chevron.refreshHover();
  }
  hideBeyond(toggles_, banded);
}

void ElementControls::updateElements(const OverlayPass& pass, Band band) {
  const QSet<QString>& wanted =
      shownElements_.of(pass, [](const Block& block) { return ElementRules::hasElementButton(block.kind); });
  elements_.retain([&](const QString& id) { return wanted.contains(id); });
  QColor tint = primaryLabelColor(controls_.appearance());
  tint.setAlphaF(0.55f);
  const bool writable = pass.editor && !pass.view.isReadOnly() && !pass.editor->store().readOnly();
  QSet<QString> banded;
  for (const Block& block : pass.visibleBlocks.subspan(band.first, band.second - band.first)) {
    if (!ElementRules::hasElementButton(block.kind)) continue;
    banded.insert(block.id);
    const std::optional<QRectF> element = elementRect(pass.view, block.id);
    if (!element) continue;
    EditorControlButton& button = elements_.take(block.id, [&] {
      EditorControlButton* made = makeButton(QStringLiteral("element-button"));
      const QString id = block.id;
      // The callback is looked up at the click, so it may be assigned after the button was made;
      // while it is unset, a click does nothing.
      QObject::connect(made, &QAbstractButton::clicked, made, [this, id] {
        if (activate) activate(id);
      });
      return made;
    });
    const std::optional<QString> importing = importingFile ? importingFile(block.id) : std::nullopt;
    // Media can still be opened in a read-only editor, while adding a file or editing an equation
    // needs write access. An import in progress disables the button in either case.
    const bool enabled = !importing && (block.media || writable);
    if (button.isEnabled() != enabled) button.setEnabled(enabled);
    const ElementRules::ElementLook look =
        ElementRules::elementLook(block, hasNativePlayback && hasNativePlayback(block));
    const bool filled = ElementRules::hasContent(block);
    pass.geometry.place(button, filled ? ElementRules::elementButton(*element) : *element);
    // The accessible name stands for the whole look: tooltip and icon are renewed together with it
    // and otherwise left alone.
    if (button.accessibleName() != look.label) {
      button.setAccessibleName(look.label);
      button.setToolTip(look.label);
      button.setIcon(look.symbol ? controlSymbol(*look.symbol, tint) : QIcon());
    }
    if (button.isHidden()) button.show();
    button.refreshHover();
    if (elementControlsLog().isInfoEnabled()) {
      const QPoint centre = button.mapTo(button.window(), button.rect().center());
      // Logs a button again only after it has moved, so repeated refreshes do not flood the log.
      if (said_.value(block.id) != centre)
        qCInfo(elementControlsLog, "element button of %s at %d,%d in the window", qUtf8Printable(block.id), centre.x(),
               centre.y());
      said_.insert(block.id, centre);
    }
  }
  hideBeyond(elements_, banded);
}

void ElementControls::updateOutlines(const OverlayPass& pass, Band band) {
  if (!pass.editor) return;
  // A target stays while its table of contents is shown and its heading is
  // still one it lists; only those near the viewport are placed.
  const QSet<QString>& contents =
      shownContents_.of(pass, [](const Block& block) { return block.kind == BlockKind::contents; });
  // Skips the scan of headings when there is nothing to list. Targets left over from a table that
  // has gone still need the retain step below, hence the second condition.
  if (contents.isEmpty() && outlines_.isEmpty()) return;
  // The headings a table of contents lists, and whether there are more:
  // the thought is read only as far as the one after the last listed.
  std::vector<const Block*> all;
  // Collects pointers into the editor's block list, which are used only within this call. With 40
  // headings the scan stops at 25, giving 24 rows and more set; with exactly 24 it gives 24 rows
  // and more unset.
  for (const Block& block : pass.editor->lastBlocks()) {
    if (isHeading(block.kind) && !block.text.isEmpty()) all.push_back(&block);
    if (static_cast<int>(all.size()) > ElementRules::kHeadingTargets) break;
  }
  const int shown = std::min(static_cast<int>(all.size()), ElementRules::kHeadingTargets);
  const bool more = static_cast<int>(all.size()) > ElementRules::kHeadingTargets;
  QSet<QString> listed;
  for (int i = 0; i < shown; ++i) listed.insert(all[std::size_t(i)]->id);
  // The test also removes the key from outlineTargets_, which keeps that map in step with the
  // registry. A heading row lives while its heading is listed, the last row while there are more
  // headings than rows.
  outlines_.retain([&](const QString& key) {
    const OutlineTarget target = outlineTargets_.value(key);
    const bool live = contents.contains(target.contents) && (target.heading ? listed.contains(*target.heading) : more);
    if (!live) outlineTargets_.remove(key);
    return live;
  });
  QSet<QString> banded;
  for (const Block& block : pass.visibleBlocks.subspan(band.first, band.second - band.first)) {
    if (block.kind != BlockKind::contents) continue;
    const std::optional<QRectF> element = elementRect(pass.view, block.id);
    // Unlike the two stages above, nothing has been recorded as banded yet, so a table that cannot
    // be measured has its targets hidden.
    if (!element) continue;
    for (int i = 0; i < shown; ++i) {
      const Block& heading = *all[std::size_t(i)];
      // The key joins table and heading, because two tables of contents can list the same heading
      // and each needs a target of its own.
      const QString key = block.id + u':' + heading.id;
      banded.insert(key);
      EditorControlButton& target = outlines_.take(key, [&] {
        EditorControlButton* made = makeButton(QStringLiteral("outline-target"));
        made->setPointer(QCursor(Qt::PointingHandCursor));
        const QString id = heading.id;
        QObject::connect(made, &QAbstractButton::clicked, made, [this, id] { followOutline(id); });
        outlineTargets_.insert(key, {block.id, heading.id});
        return made;
      });
      const QString text = plainText(heading);
      if (target.toolTip() != text) {
        target.setToolTip(text);
        target.setAccessibleName(QStringLiteral("Jump to ") + text);
      }
      // The row comes from the heading's present place in the list, so a heading that moves takes
      // its existing target along.
      pass.geometry.place(target, ElementRules::headingTarget(*element, i));
      if (target.isHidden()) target.show();
      target.refreshHover();
    }
    if (more) {
      const QString key = block.id + QStringLiteral(":more");
      banded.insert(key);
      EditorControlButton& target = outlines_.take(key, [&] {
        EditorControlButton* made = makeButton(QStringLiteral("outline-more"));
        made->setPointer(QCursor(Qt::PointingHandCursor));
        made->setAccessibleName(QStringLiteral("Show all headings"));
        QPointer<EditorControlButton> weak(made);
        QObject::connect(made, &QAbstractButton::clicked, made, [this, weak] {
          if (weak) showAllHeadings(*weak);
        });
        // The absent heading marks this entry as the "Show all headings" row for the retain test.
        outlineTargets_.insert(key, {block.id, std::nullopt});
        return made;
      });
      // Headings fill rows 0 to 23, so index 24 is the row straight below them.
      pass.geometry.place(target, ElementRules::headingTarget(*element, ElementRules::kHeadingTargets));
      if (target.isHidden()) target.show();
      target.refreshHover();
    }
  }
  hideBeyond(outlines_, banded);
}

// Reads the fold state from the editor at the click and not from the chevron's property, which is
// only as recent as the last refresh.
void ElementControls::toggleSection(const QString& toggleID) {
  BlockTextView* view = controls_.view();
  BlockEditorCoordinator* editor = view ? view->owner() : nullptr;
  if (!editor) return;
  Folding::setSectionCollapsed(*editor, toggleID, !editor->collapsedBlocks().contains(toggleID));
}

// The order matters: the range is asked for after the ancestors are unfolded, so that it describes
// the text as it then stands. If there is still no range, the section is updated but nothing
// scrolls.
void ElementControls::followOutline(const QString& headingID) {
  BlockTextView* view = controls_.view();
  BlockEditorCoordinator* editor = view ? view->owner() : nullptr;
  if (!editor) return;
  Folding::revealFoldedAncestors(*editor, headingID);
  editor->reading().updateOutlineSection(headingID);
  const std::optional<TextRange> range = editor->range(headingID);
  if (!range) return;
  view->scrollRangeToVisible(*range);
  view->showPassageCue(headingID, view->appearance().reduceMotion);
}

// The menu deletes itself when it closes and also goes with its anchor, so callers must not keep
// the pointer beyond that. Without an editor it comes back with no entries.
QMenu* ElementControls::showAllHeadings(EditorControlButton& anchor) {
  BlockTextView* view = controls_.view();
  BlockEditorCoordinator* editor = view ? view->owner() : nullptr;
  auto* menu = new QMenu(&anchor);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  if (editor)
    for (const Block& heading : ElementRules::headings(editor->lastBlocks())) {
      const QString indent(ElementRules::menuLevel(heading.kind) * 4, u' ');
      QAction* action = menu->addAction(indent + ElementRules::menuTitle(heading));
      action->setData(heading.id);
      const QString id = heading.id;
      QObject::connect(action, &QAction::triggered, menu, [this, id] { followOutline(id); });
    }
  // popup returns at once, unlike exec, which is why the open menu can be handed to the caller.
  menu->popup(anchor.mapToGlobal(QPoint(0, anchor.height())));
  return menu;
}

} // namespace velmora
