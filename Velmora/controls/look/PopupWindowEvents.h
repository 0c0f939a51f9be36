#pragma once
// What an event means to a pop-up drawn inside its window (WindowPopup,
// PopupHost): a press on a widget outside its panel, its window losing
// activation or closing, or its window moving or resizing. Only a reading:
// the pop-up tells its owner, and the event goes on (a press outside still
// reaches where it landed). GUI thread only.

class QEvent;
class QObject;
class QWidget;

namespace velmora {

enum class PopupWindowEvent { none, outsidePress, unavailable, reposition };

// `event` as sent to `watched`, for `panel` shown in `window`.
PopupWindowEvent popupWindowEvent(const QObject* watched, const QEvent* event, const QWidget& panel,
                                  const QWidget* window);

} // namespace velmora
