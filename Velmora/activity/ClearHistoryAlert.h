#pragma once
// The confirmation before the history is cleared: its texts, and the
// presenter that asks it (the application's is a dialog of the shell).

#include <QString>

#include <functional>

namespace velmora {

struct ClearHistoryAlert {
  QString title = QStringLiteral("Clear history?");
  QString message = QStringLiteral(
      "This removes your activity record. It does not delete your writing or change task status. Offline computers "
      "receive this change when they reconnect. New activity will be recorded if recording is enabled.");
  // In this order: the first only dismisses, the second clears.
  QString cancelButton = QStringLiteral("Cancel");
  QString clearButton = QStringLiteral("Clear history");

  friend bool operator==(const ClearHistoryAlert&, const ClearHistoryAlert&) = default;
};

class ClearHistoryPresenter {
public:
  virtual ~ClearHistoryPresenter() = default;
  // Shows the alert and returns; `answered` is told, once it is answered,
  // whether the user chose the clearing button.
  virtual void confirm(const ClearHistoryAlert& alert, std::function<void(bool confirmed)> answered) = 0;
};

} // namespace velmora
