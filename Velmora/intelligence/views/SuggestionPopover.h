#pragma once
// "Why suggested": why a suggested card is on the canvas. Shows the verified
// reason with the quoted passage and "Show in original" (which opens the
// writing at the quoted block); while no explanation holds, it asks for one
// and shows "Checking the original writing…", then the reason, or a notice
// with "Try again".
//
// Everything shown is worked out again from the library and the
// explanations' state whenever either changes; the popover keeps no state
// of its own beyond its request. The request follows the explanation
// input's fingerprint: when the purpose, the kept writing or the suggested
// writing change, the running request is abandoned and a new one starts, and
// closing the popover abandons it too. "Try again" starts a request that is
// not the popover's: it carries on after the popover closes.
//
// Model text (reason and quote) is shown as plain text. Escape closes.

#include "Velmora/controls/look/FloatingContentView.h"
#include "Velmora/intelligence/CancelToken.h"

#include "core/model/ContentRef.h"

#include <QString>

#include <functional>

class QLabel;

namespace velmora {

class AppStore;
class ControlButton;
class SuggestionDetails;

class SuggestionPopover final : public FloatingContentView {
  Q_OBJECT
public:
  enum class Shown { explanation, progress, notice };

  // `showOriginal` opens the writing at a block (after the popover closed).
  SuggestionPopover(AppStore& store, SuggestionDetails& details, ContentRef ref, QString workspaceID,
                    std::function<void()> dismiss,
                    std::function<void(const ContentRef&, const QString& blockID)> showOriginal, Appearance appearance,
                    QWidget* parent = nullptr);
  ~SuggestionPopover() override;

  // Stops following the library and abandons the request (closing).
  void abandon();

  const ContentRef& ref() const { return ref_; }
  const QString& workspaceID() const { return workspaceID_; }

  // Read by tests.
  Shown shown() const { return shown_; }
  QLabel* reasonLabel() const { return reason_; }
  QLabel* quoteLabel() const { return quote_; }
  QLabel* progressLabel() const { return progressText_; }
  QLabel* noticeLabel() const { return notice_; }
  ControlButton* showOriginalButton() const { return showOriginal_; }
  ControlButton* tryAgainButton() const { return tryAgain_; }
  ControlButton* closeButton() const { return close_; }

protected:
  void keyPressEvent(QKeyEvent* event) override;

private:
  void refresh();
  void followInput(const QString& fingerprint);
  void openOriginal();

  AppStore& store_;
  SuggestionDetails& details_;
  ContentRef ref_;
  QString workspaceID_;
  std::function<void()> dismiss_;
  std::function<void(const ContentRef&, const QString&)> openOriginal_;
  // The input fingerprint the running request was made for, and its token.
  QString requestedFor_;
  CancelToken request_;
  bool refreshing_ = false;
  Shown shown_ = Shown::notice;
  QString quotedBlock_;

  ControlButton* close_ = nullptr;
  QWidget* explanation_ = nullptr;
  QLabel* reason_ = nullptr;
  QLabel* quote_ = nullptr;
  ControlButton* showOriginal_ = nullptr;
  QWidget* progress_ = nullptr;
  QLabel* progressText_ = nullptr;
  QWidget* noticeBox_ = nullptr;
  QLabel* notice_ = nullptr;
  ControlButton* tryAgain_ = nullptr;
};

} // namespace velmora
