#pragma once
// The pointer over a control is always the standard arrow, whatever cursor
// the widget beneath would show (an editor's I-beam under a floating bar).
// A widget's own cursor wins over its parent's, so every self-drawn control
// sets the arrow explicitly, and children that set none inherit it. No
// overlay widget is involved, so nothing takes clicks meant for the control.

class QWidget;

namespace velmora {

void applyControlPointer(QWidget* control);

} // namespace velmora
