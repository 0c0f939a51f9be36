#pragma once
// The to-do block at the caret of the writing that has the keyboard, if
// any: the task the composing keys act on.

#include <QString>

#include <optional>

class QWidget;

namespace velmora {

std::optional<QString> caretTask(const QWidget* focus);

} // namespace velmora
