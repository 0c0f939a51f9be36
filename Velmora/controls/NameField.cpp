/*
 * Keeps text put into a line edit within its maximum length and signals when some of it had to be
 * left out. Pastes from the keys, the context menu and the middle button go through pasteWithin(),
 * and drops from elsewhere go straight to insertWithin(), which does the cutting. Typing and drags
 * within the field stay with QLineEdit.
 */
#include "Velmora/controls/NameField.h"

#include "Velmora/controls/MenuPopup.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>

namespace velmora {

// An initial text over the limit is cut by QLineEdit itself, without pastedTextCut().
NameField::NameField(const QString& text, qsizetype longest, QWidget* parent) : QLineEdit(parent) {
  setMaxLength(int(longest));
  setText(text);
}

QString NameField::cutNotice(qsizetype longest) {
  // Written as the program's other sentences write the limit ("10,000").
  return QStringLiteral("A name holds at most %1 characters: the rest of what was pasted was left out.")
      .arg(QLocale(QLocale::English).toString(longest));
}

void NameField::insertWithin(const QString& text) {
  // The selection is about to be replaced, so its characters count as free: with a limit of 10, a
  // text of 8 with 3 selected leaves room for 5.
  const qsizetype room = maxLength() - (this->text().size() - selectedText().size());
  if (text.size() <= room) {
    insert(text);
    return;
  }
  qsizetype kept = std::max<qsizetype>(0, room);
  // Never the first half of a surrogate pair.
  if (kept > 0 && text.at(kept - 1).isHighSurrogate()) --kept;
  insert(text.left(kept));
  Q_EMIT pastedTextCut();
}

void NameField::pasteWithin(bool selection) {
  if (isReadOnly()) return;
  const QString pasted = QGuiApplication::clipboard()->text(selection ? QClipboard::Selection : QClipboard::Clipboard);
  // With a selection, an empty clipboard text goes on, and inserting it removes the selected text.
  if (pasted.isEmpty() && !hasSelectedText()) return;
  insertWithin(pasted);
}

void NameField::paste() {
  pasteWithin(false);
}

void NameField::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::Paste)) {
    paste();
    event->accept();
    return;
  }
  QLineEdit::keyPressEvent(event);
}

void NameField::contextMenuEvent(QContextMenuEvent* event) {
  QMenu* menu = createStandardContextMenu();
  // The menu's Paste (Qt names it with its own word) pastes as the keys do.
  for (QAction* item : menu->actions()) {
    if (!item->text().startsWith(QLineEdit::tr("&Paste"))) continue;
    // Qt's own paste must be disconnected first, or one click would paste twice.
    disconnect(item, &QAction::triggered, nullptr, nullptr);
    connect(item, &QAction::triggered, this, &NameField::paste);
  }
  menu->setAttribute(Qt::WA_DeleteOnClose);
  popupAt(*menu, event->globalPos(), *this);
}

void NameField::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::MiddleButton && QGuiApplication::clipboard()->supportsSelection() && !isReadOnly()) {
    // Without a selection the text goes in at the cursor and replaces nothing.
    deselect();
    pasteWithin(true);
    event->accept();
    return;
  }
  QLineEdit::mouseReleaseEvent(event);
}

void NameField::dropEvent(QDropEvent* event) {
  const QMimeData* dropped = event->mimeData();
  // A move within the field, or nothing textual, is Qt's own.
  if (isReadOnly() || event->source() == this || !dropped || !dropped->hasText()) {
    QLineEdit::dropEvent(event);
    return;
  }
  deselect();
  // The drop goes in where the pointer is, not where the cursor last stood.
  setCursorPosition(cursorPositionAt(event->position().toPoint()));
  insertWithin(dropped->text());
  event->acceptProposedAction();
  setFocus(Qt::MouseFocusReason);
}

} // namespace velmora
