/*
 * Builds the text labels and the scrolling list of a picker panel, and colours labels from a
 * PickerLook. The widgets belong to the parent passed in, and a new label keeps its inherited
 * colour until setPickerInk is called on it.
 */
#include "Velmora/pickers/views/PickerLabels.h"

namespace velmora {

QLabel* pickerLabel(const QString& text, int pixelSize, QFont::Weight weight, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  QFont font = label->font();
  font.setPixelSize(pixelSize);
  font.setWeight(weight);
  label->setFont(font);
  // Without this QLabel guesses the format, and text that looks like markup would be rendered
  // instead of shown as written.
  label->setTextFormat(Qt::PlainText);
  // Clicks and hover pass through to the widget under the label.
  label->setAttribute(Qt::WA_TransparentForMouseEvents);
  return label;
}

QScrollArea* pickerList(QWidget* list, QWidget* parent) {
  auto* scroll = new QScrollArea(parent);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setFocusPolicy(Qt::NoFocus);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // Takes ownership of the list and turns its background fill on, so the loop that turns the fill
  // off has to come after.
  scroll->setWidget(list);
  // The scroll area fills its widget by default; the surface shows through.
  for (QWidget* layer : {static_cast<QWidget*>(scroll), scroll->viewport(), list}) {
    layer->setAutoFillBackground(false);
    layer->setAttribute(Qt::WA_NoSystemBackground);
  }
  scroll->setStyleSheet(QStringLiteral(
      "QScrollArea { background: transparent; }"
      "QScrollBar:vertical { width: 6px; background: transparent; margin: 2px 0; }"
      "QScrollBar::handle:vertical { background: rgba(128, 128, 128, 110); border-radius: 3px; min-height: 24px; }"
      "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
      "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }"));
  return scroll;
}

void setPickerInk(QLabel& label, const PickerLook& look, PickerInk ink) {
  QPalette palette = label.palette();
  const QColor color = ink == PickerInk::label       ? look.label()
                       : ink == PickerInk::secondary ? look.secondaryLabel()
                                                     : look.tertiaryLabel();
  palette.setColor(QPalette::WindowText, color);
  palette.setColor(QPalette::Text, color);
  label.setPalette(palette);
}

} // namespace velmora
