/*
 * Builds the form's labels and fields once and places them by hand: vertical positions are fixed
 * pixels, horizontal ones follow the form's width. Changing the mode shows or hides the fields and
 * then lays everything out; a resize lays it out again. The buttons are made elsewhere:
 * layoutForm() takes the public lists `buttons` and `presentationButtons` as it finds them, so it
 * must run again after they change.
 */
#include "Velmora/links/views/LinkPopoverView.h"

#include "Velmora/controls/look/ElidedLabel.h"
#include "Velmora/dates/DatePickerInput.h"

#include <QLineEdit>

#include <algorithm>

namespace velmora {

namespace popover_view {

// The extra arguments go to the label's constructor after the parent, which is how
// secondaryLabel() passes its elide mode. Plain text is set because QLabel otherwise guesses the
// format and could render markup found in a text.
template <typename Label, typename... Mode>
Label* makeLabel(const QString& text, int pixels, QFont::Weight weight, QWidget* parent, Mode... mode) {
  auto* label = new Label(text, parent, mode...);
  QFont font = label->font();
  font.setPixelSize(pixels);
  font.setWeight(weight);
  label->setFont(font);
  label->setTextFormat(Qt::PlainText);
  label->setMinimumWidth(1);
  return label;
}

// Cut in the middle when too long: an address keeps its host and its end.
ElidedLabel* secondaryLabel(const QString& text, int pixels, QFont::Weight weight, QWidget* parent) {
  return makeLabel<ElidedLabel>(text, pixels, weight, parent, Qt::ElideMiddle);
}

} // namespace popover_view

LinkPopoverView::LinkPopoverView(QWidget* parent) : PickerSurface(parent) {
  using popover_view::makeLabel;
  using popover_view::secondaryLabel;
  heading_ = secondaryLabel(QString(), 12, QFont::Medium, this);
  subtitle_ = secondaryLabel(QString(), 12, QFont::Normal, this);
  titleLabel_ = secondaryLabel(QStringLiteral("Text"), 11, QFont::Medium, this);
  urlLabel_ = secondaryLabel(QStringLiteral("Destination"), 11, QFont::Medium, this);
  message_ = secondaryLabel(QString(), 11, QFont::Normal, this);
  // setLook() leaves this label out of its list, so the orange survives a change of look.
  QPalette orange = message_->palette();
  orange.setColor(QPalette::WindowText, QColor(0xff, 0x95, 0x00));
  message_->setPalette(orange);
  titleInput_ = new DatePickerInput(QStringLiteral("Link title"), QString(), this);
  urlInput_ = new DatePickerInput(QStringLiteral("https://example.com"), QStringLiteral("link"), this);
  titleInput_->field()->setAccessibleName(QStringLiteral("Link text"));
  urlInput_->field()->setAccessibleName(QStringLiteral("Link destination"));
  setAccessibleName(QStringLiteral("Link options"));
  setMouseTracking(true);
  // These two calls come last because they reach the children made above. setLook() is needed here
  // since a call from the base constructor would not arrive at this class's override.
  setMode(LinkPopoverMode::paste);
  setLook(look());
}

void LinkPopoverView::setLook(const PickerLook& look) {
  PickerSurface::setLook(look);
  for (QLabel* label : std::initializer_list<QLabel*>{heading_, subtitle_, titleLabel_, urlLabel_}) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, look.secondaryLabel());
    label->setPalette(palette);
  }
}

void LinkPopoverView::setMode(LinkPopoverMode mode) {
  mode_ = mode;
  const bool edit = mode == LinkPopoverMode::edit;
  for (QWidget* widget : std::initializer_list<QWidget*>{titleLabel_, urlLabel_, titleInput_, urlInput_, message_})
    widget->setVisible(edit);
  subtitle_->setVisible(mode == LinkPopoverMode::hover);
  layoutForm();
}

void LinkPopoverView::resizeEvent(QResizeEvent* event) {
  PickerSurface::resizeEvent(event);
  layoutForm();
}

void LinkPopoverView::enterEvent(QEnterEvent* event) {
  PickerSurface::enterEvent(event);
  if (pointerChanged) pointerChanged();
}

void LinkPopoverView::leaveEvent(QEvent* event) {
  PickerSurface::leaveEvent(event);
  if (pointerChanged) pointerChanged();
}

void LinkPopoverView::layoutForm() {
  const int w = width();
  heading_->setGeometry(14, 12, std::max(1, w - 28), 17);
  switch (mode_) {
  case LinkPopoverMode::edit: {
    titleLabel_->setGeometry(14, 39, w - 28, 16);
    titleInput_->setGeometry(12, 59, w - 24, 34);
    urlLabel_->setGeometry(14, 104, w - 28, 16);
    urlInput_->setGeometry(12, 124, w - 24, 34);
    message_->setGeometry(14, 164, w - 28, 16);
    for (std::size_t i = 0; i < presentationButtons.size(); ++i)
      presentationButtons[i]->setGeometry(12 + 112 * static_cast<int>(i), 188, 108, 34);
    // Without presentation buttons the last row moves up. With them it starts at 236, 14 pixels
    // below a row that ends at 188 + 34 = 222.
    const int y = presentationButtons.empty() ? 194 : 236;
    for (std::size_t i = 0; i < buttons.size(); ++i) {
      QAbstractButton* button = buttons[i];
      // `buttons` may list the presentation buttons too, and those already have their place. Of
      // the rest, the last goes to the right edge (x = 224 at a width of 320) and any other to x =
      // 12, so order matters.
      if (std::ranges::find(presentationButtons, button) != presentationButtons.end()) continue;
      button->setGeometry(i + 1 == buttons.size() ? w - 96 : 12, y, 84, 34);
    }
    break;
  }
  case LinkPopoverMode::hover: {
    subtitle_->setGeometry(14, 33, w - 28, 19);
    const double row = w - 24;
    std::vector<double> shares(buttons.size(), 1.0 / std::max<std::size_t>(1, buttons.size()));
    // At a width of 324 the row is 300, split into 129, 66 and 105. The choice hangs on the exact
    // button text: reworded, the three get equal thirds.
    if (buttons.size() == 3 && buttons.front()->text() == u"Open in Velmora") shares = {0.43, 0.22, 0.35};
    double x = 12;
    for (std::size_t i = 0; i < buttons.size(); ++i) {
      const double width = row * shares[i];
      buttons[i]->setGeometry(QRectF(x, 61, width, 30).toRect());
      x += width;
    }
    break;
  }
  case LinkPopoverMode::paste:
    for (std::size_t i = 0; i < buttons.size(); ++i)
      buttons[i]->setGeometry(6, 34 + 34 * static_cast<int>(i), w - 12, 34);
    break;
  }
}

} // namespace velmora
