/*
 * Sizes and paints the inline objects of a text document, as the handler its layout calls for
 * them. The layout first asks intrinsicSize() for a box and later passes the placed box to
 * drawObject(), so both choose by the same conditions and build chips through the same dateCell(),
 * linkCell() and chipRoom(). Date and link chips report a height short by the part below the
 * baseline, which chipFrame() adds back when drawing. The date moment, stored link cells, chip
 * width and hovered position are state set from outside and read at each call.
 */
#include "Velmora/editor/document/EditorObjectPainter.h"

#include "Velmora/editor/document/DocumentFormats.h"
#include "Velmora/editor/document/EditorValues.h"
#include "Velmora/editor/document/HeldEditorObject.h"
#include "Velmora/editor/input/EditorKeys.h"
#include "core/interchange/LinkAddress.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>

namespace velmora {

namespace {

constexpr double kEmbeddedHeight = 44;
// A chip's frame reaches this far below the line's baseline, so its label
// stands on the line with the words around it. Qt stands an object on the
// baseline: the chip is laid out that much shorter and drawn down to here.
constexpr double kChipBelowBaseline = 5;
constexpr double kChipHeight = 20;
constexpr double kChipPadding = 8;

// An embedded block reads as its kind, then " · " and its media name or text, with the separator
// left out when that name is empty. A link without a usable title falls back to its domain.
QString labelOf(const EditorObject& object) {
  switch (object.kind) {
  case EditorObject::Kind::embeddedBlock: {
    const QString name = object.block.media ? object.block.media->name : object.block.text;
    return name.isEmpty() ? label(object.block.kind) : label(object.block.kind) + QStringLiteral(" · ") + name;
  }
  case EditorObject::Kind::dateChip: return object.date ? object.date->label(QLocale()) : QString();
  case EditorObject::Kind::linkChip:
    if (!object.link) return QString();
    return object.link->title && !object.link->title->isEmpty() ? *object.link->title : object.link->domain();
  }
  return QString();
}

} // namespace

void EditorObjectPainter::install(QTextDocument* document) {
  auto* painter = new EditorObjectPainter(document);
  // The handler belongs to the layout, not the document: a document given another layout later
  // needs install() again. The document, as parent, deletes the painter.
  document->documentLayout()->registerHandler(kEditorObjectType, painter);
}

EditorObjectPainter* EditorObjectPainter::of(const QTextDocument* document) {
  if (!document) return nullptr;
  // Gives null both when no handler is registered and when the registered one is of another class.
  return dynamic_cast<EditorObjectPainter*>(document->documentLayout()->handlerForObject(kEditorObjectType));
}

// Only stores the values. Chips already laid out keep their size and look until the document is
// laid out and painted again.
void EditorObjectPainter::setDateMoment(const DateEnvironment& environment, Timestamp now) {
  environment_ = environment;
  now_ = now;
}

Timestamp EditorObjectPainter::dateNow() const {
  return now_ ? *now_ : SystemClock().now();
}

DateMentionCell EditorObjectPainter::dateCell(const EditorObject& object, bool completed) const {
  // The object's own completed flag is joined in here, so callers pass just the block's state.
  // linkCell() does not do this, and its callers add the flag themselves.
  return DateMentionCell::make(object.date.value_or(DateMention{}), completed || object.completed, dateNow(),
                               environment_);
}

namespace {

QString linkCellKey(const LinkMention& mention) {
  // The null character keeps address and title apart: without it, "ab" with title "c" and "a" with
  // title "bc" would share a key. An empty title also differs from none, since it still adds the
  // separator.
  return mention.title ? mention.url + QChar(0) + *mention.title : mention.url;
}

} // namespace

LinkMentionCell EditorObjectPainter::linkCell(const LinkMention& mention, bool completed,
                                              std::optional<double> available) const {
  LinkMentionCell cell = linkCells_.value(linkCellKey(mention), LinkMentionCell::make(mention));
  // The cell is a copy, so completion and width cap apply to this call and never reach the stored
  // cell. One mention can thus appear in several places with different room.
  cell.completed = completed;
  cell.maxWidth = LinkMentionCell::widthCap(available.value_or(chipWidth_));
  return cell;
}

double EditorObjectPainter::chipRoom(const QTextDocument* document, int position, double width) {
  if (!document) return width;
  const QVariant value =
      document->findBlock(position).blockFormat().property(static_cast<int>(EditorKey::paragraphStyle));
  // The type is checked before the cast below, which would otherwise read unrelated or missing
  // data as a paragraph style.
  if (value.metaType() != QMetaType::fromType<EditorParagraphStyle>()) return width - 10;
  const auto* style = static_cast<const EditorParagraphStyle*>(value.constData());
  // With a width of 300, a cell in a three-column table offers 300 / 3 - 24 = 76, while a plain
  // paragraph with a head indent of 20 offers 300 - 20 - 10 = 270. A one-column table takes the
  // plain path.
  if (style->cell && style->cell->table && style->cell->table->columns >= 2)
    return width / style->cell->table->columns - 24;
  return width - style->headIndent - 10;
}

void EditorObjectPainter::setLinkCell(const LinkMention& mention, const LinkMentionCell& cell) {
  linkCells_.insert(linkCellKey(mention), cell);
}

QRectF EditorObjectPainter::chipFrame(const QRectF& laidOut) {
  return laidOut.adjusted(0, 0, 0, kChipBelowBaseline);
}

QVariant heldEditorObject(const QTextFragment& piece, EditorObject::Kind kind) {
  const QTextCharFormat format = piece.charFormat();
  if (format.objectType() != kEditorObjectType) return {};
  QVariant value = format.property(static_cast<int>(EditorKey::attachment));
  // An object character may lack an attachment or carry another type, so this check comes before
  // objectIn() reads the value.
  if (value.metaType() != QMetaType::fromType<EditorObject>()) return {};
  return objectIn(value).kind == kind ? value : QVariant();
}

bool objectCompleted(const QTextDocument* document, int position) {
  if (!document) return false;
  return document->findBlock(position).blockFormat().property(static_cast<int>(EditorKey::blockChecked)).toBool();
}

QSizeF EditorObjectPainter::intrinsicSize(QTextDocument* document, int position, const QTextFormat& format) {
  const FormatObject held(format);
  const EditorObject& object = *held;
  // A chip cell 20 high is laid out as 15, and chipFrame() brings it back to 20 when it is drawn.
  const auto onBaseline = [](QSizeF chip) { return QSizeF(chip.width(), chip.height() - kChipBelowBaseline); };
  if (object.kind == EditorObject::Kind::dateChip && object.date)
    return onBaseline(dateCell(object, objectCompleted(document, position)).size());
  if (object.kind == EditorObject::Kind::linkChip && object.link)
    return onBaseline(linkCell(*object.link, objectCompleted(document, position) || object.completed,
                               chipRoom(document, position, chipWidth_))
                          .size());
  if (object.kind == EditorObject::Kind::embeddedBlock) {
    if (QTextObjectInterface* cells = embeddedCells()) return cells->intrinsicSize(document, position, format);
    return {std::max(object.maxWidth, 100.0), kEmbeddedHeight};
  }
  // Also reached by a chip whose date or link is missing: its label is empty, so the box is just
  // the padding, 16 wide and 20 high.
  const QFontMetricsF metrics(format.toCharFormat().font());
  return {metrics.horizontalAdvance(labelOf(object)) + 2 * kChipPadding, kChipHeight};
}

void EditorObjectPainter::drawObject(QPainter* painter, const QRectF& rect, QTextDocument* document, int position,
                                     const QTextFormat& format) {
  const FormatObject held(format);
  const EditorObject& object = *held;
  const QRectF chip = chipFrame(rect);
  if (object.kind == EditorObject::Kind::dateChip && object.date) {
    QColor label = format.toCharFormat().foreground().color();
    // A format without a foreground has a brush of style NoBrush, whose colour means nothing here;
    // the pen the painter arrived with supplies the text colour instead.
    if (!format.toCharFormat().foreground().style()) label = painter->pen().color();
    dateCell(object, objectCompleted(document, position)).draw(*painter, chip, label, hovered_ == position);
    return;
  }
  if (object.kind == EditorObject::Kind::linkChip && object.link) {
    QColor label = format.toCharFormat().foreground().color();
    if (!format.toCharFormat().foreground().style()) label = painter->pen().color();
    QColor secondary = label;
    // Scales the label's own alpha, so a half transparent label of 0.5 gives 0.3.
    secondary.setAlphaF(label.alphaF() * 0.6f);
    // Null while no window of the application is active; the cell is told only whether there is
    // one.
    const QWidget* window = QApplication::activeWindow();
    linkCell(*object.link, objectCompleted(document, position) || object.completed,
             chipRoom(document, position, chipWidth_))
        .draw(*painter, chip, label, secondary, hovered_ == position, window != nullptr);
    return;
  }
  if (object.kind == EditorObject::Kind::embeddedBlock)
    if (QTextObjectInterface* cells = embeddedCells()) {
      // Passes on the box as laid out, not the extended chip frame, because intrinsicSize() took
      // nothing off an embedded block's height.
      cells->drawObject(painter, rect, document, position, format);
      return;
    }
  // The painter is shared with the text drawn after this object, so the pen, brush and render hint
  // set below must be undone by the restore() at the end.
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  QColor ink = format.toCharFormat().foreground().color();
  QColor fill = ink;
  fill.setAlphaF(0.08f);
  painter->setPen(Qt::NoPen);
  painter->setBrush(fill);
  painter->drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
  // The fill was copied from the ink earlier, so completion fades the label and leaves the box as
  // it is.
  if (object.completed) ink.setAlphaF(ink.alphaF() * 0.6f);
  painter->setPen(ink);
  painter->drawText(rect.adjusted(kChipPadding, 0, -kChipPadding, 0), Qt::AlignVCenter | Qt::AlignLeft,
                    labelOf(object));
  painter->restore();
}

} // namespace velmora
