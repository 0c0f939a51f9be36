#pragma once
// The page while the editor is read rather than edited: the store's focus
// intent is reading and the view has the keyboard, so the view answers as a
// page, not as text. Reading keys scroll (arrows 40 points, Space and the
// page keys by a page less 40 points, Home, End, Ctrl+Up and Ctrl+Down to
// the ends); Return or Enter begins editing at the revealed passage; Select
// All and paste begin editing first; copy, undo, redo and the editor's own
// shortcuts (find among them) work as ever; every other key is left alone.
// No caret shows in the text meanwhile: typing would not go there.
// Modifiers count only as Shift, Ctrl, Alt and Meta.

#include "Velmora/store/EditorCommandTarget.h"

#include <Qt>

#include <optional>

class QKeyEvent;

namespace velmora {

class BlockTextView;

namespace PageReading {

// The page's new top for a key (document coordinates), given its top, the
// viewport's height and the lowest top; none for a key that is no reading
// key. Never beyond either end.
std::optional<double> scrollTarget(int key, Qt::KeyboardModifiers modifiers, double top, double viewportHeight,
                                   double end);

// The page has the keyboard.
bool pageHasKeyboard(const BlockTextView& view);

enum class KeyResult { handled, ignored, notPage };
// A key press while the page has the keyboard; notPage when the text is to
// take it as typing does.
KeyResult keyPress(BlockTextView& view, QKeyEvent& event);

// Select All, paste and paste as plain text on the page: editing begins,
// then they act on the text. False when the page does not have the
// keyboard or the command is another.
bool perform(BlockTextView& view, EditorCommand command);

} // namespace PageReading

} // namespace velmora
