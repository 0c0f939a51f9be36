#pragma once
// The form inside the link pop-up, one for its three modes: after a paste
// the heading and two rows (keep the addresses, show titles); on hover the
// heading (where the link leads), the address under it and a row of buttons
// (open, edit, copy); for editing the link's text and destination, a message
// line for a refused address, the buttons that change how the link shows
// ("Show URL", "Remove link") and Cancel and Apply. The controller fills the
// texts, makes the buttons and receives their presses; the form only lays
// them out and reports the pointer entering or leaving it. The heading, the
// address and the field labels are in the secondary colour and, when too
// long, cut in the middle, so an address keeps its host and its end; the
// destination field shows the "link" symbol.

#include "Velmora/links/LinkPopoverMode.h"
#include "Velmora/pickers/views/PickerSurface.h"

#include <QAbstractButton>
#include <QLabel>

#include <functional>
#include <vector>

namespace velmora {

class DatePickerInput;
class ElidedLabel;

class LinkPopoverView final : public PickerSurface {
  Q_OBJECT
public:
  explicit LinkPopoverView(QWidget* parent = nullptr);

  ElidedLabel* heading() const { return heading_; }
  ElidedLabel* subtitle() const { return subtitle_; }
  ElidedLabel* titleLabel() const { return titleLabel_; }
  ElidedLabel* urlLabel() const { return urlLabel_; }
  DatePickerInput* titleInput() const { return titleInput_; }
  DatePickerInput* urlInput() const { return urlInput_; }
  ElidedLabel* message() const { return message_; }

  // In creation order; the presentation buttons are the edit form's leading
  // "Show URL" and "Remove link".
  std::vector<QAbstractButton*> buttons;
  std::vector<QAbstractButton*> presentationButtons;

  LinkPopoverMode mode() const { return mode_; }
  void setMode(LinkPopoverMode mode);
  // The pointer entered or left the form.
  std::function<void()> pointerChanged;

  void layoutForm();
  void setLook(const PickerLook& look) override;

protected:
  void resizeEvent(QResizeEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

private:
  ElidedLabel* heading_;
  ElidedLabel* subtitle_;
  ElidedLabel* titleLabel_;
  ElidedLabel* urlLabel_;
  DatePickerInput* titleInput_;
  DatePickerInput* urlInput_;
  ElidedLabel* message_;
  LinkPopoverMode mode_ = LinkPopoverMode::paste;
};

} // namespace velmora
