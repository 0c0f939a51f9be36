#pragma once
// One random edit of a document holding chips, for the tests that follow
// chips through a text's edits: typing, a deletion, a new chip, a to-do
// checked or not, a new paragraph, or the caller's own change of the world
// around the chips (`otherChange`, with `pick` to choose within it).

#include "Velmora/editor/input/EditorKeys.h"

#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <functional>

namespace velmora {

inline void randomChipEdit(QTextCursor& cursor, const std::function<int(int)>& pick,
                           const std::function<QTextCharFormat()>& chipFormat,
                           const std::function<void()>& otherChange) {
  const int length = cursor.document()->characterCount() - 1;
  cursor.setPosition(pick(length + 1));
  switch (pick(6)) {
  case 0: cursor.insertText(QStringLiteral("ab")); break;
  case 1:
    cursor.setPosition(std::min(length, cursor.position() + 1 + pick(3)), QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    break;
  case 2: cursor.insertText(QString(QChar(0xFFFC)), chipFormat()); break;
  case 3: {
    QTextBlockFormat format = cursor.blockFormat();
    format.setProperty(static_cast<int>(EditorKey::blockChecked),
                       !format.property(static_cast<int>(EditorKey::blockChecked)).toBool());
    cursor.setBlockFormat(format);
    break;
  }
  case 4: otherChange(); break;
  default: cursor.insertBlock(); break;
  }
}

} // namespace velmora
