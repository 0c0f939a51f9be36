#pragma once
// The small parts of the pickers' panels: labels in system type at a pixel
// size and weight, in one of the label inks, and the scrolling list.

#include "Velmora/pickers/views/PickerLook.h"

#include <QLabel>
#include <QScrollArea>

namespace velmora {

enum class PickerInk { label, secondary, tertiary };

QLabel* pickerLabel(const QString& text, int pixelSize, QFont::Weight weight, QWidget* parent);
// The list of a panel: a frameless scroll area over `list` with nothing
// painted behind the rows and a slim scroller shown only while the list is
// longer than the panel.
QScrollArea* pickerList(QWidget* list, QWidget* parent);
void setPickerInk(QLabel& label, const PickerLook& look, PickerInk ink);

} // namespace velmora
