#pragma once
// The import sheet: a window-modal dialog over the settings screen, 680 × 650,
// that renders its NotionImportController and calls its operations. Header
// (title, subtitle, the close button), one phase in a stack chosen by the
// controller's fields (completion over reading over introduction over
// review), the error line, and the footer with its left and right buttons.
//
// Closing (the close button, Escape, "Cancel" outside reading, "Done", "Open
// workspace", or the dialog going away) discards the controller's state,
// which removes the staging batch; while committing, the content is
// disabled and every way of closing is ignored. Return presses the right
// button unless the page filter has the keyboard.

#include "Velmora/controls/look/ControlPalette.h"
#include "Velmora/import/views/NotionImportServices.h"

#include <QDialog>

#include <memory>

class QLabel;
class QStackedWidget;

namespace velmora {

class AppStore;
class ControlButton;
class ExportPicker;
class NotionImportController;
class NotionImportReview;

class NotionImportSheet final : public QDialog {
  Q_OBJECT
public:
  // The address of the import source's help on exporting (configuration).
  static inline const QString kHelpAddress = QStringLiteral("https://www.notion.so/help/export-your-content");

  NotionImportSheet(AppStore& store, NotionImportServices services, Appearance appearance, QWidget* parent = nullptr);
  ~NotionImportSheet() override;

  NotionImportController& controller() const { return *controller_; }
  // Closes unless committing: discards, then the dialog ends.
  void close();

  QLabel* title() const { return title_; }
  QLabel* subtitle() const { return subtitle_; }
  ControlButton* closeButton() const { return closeButton_; }
  QStackedWidget* phases() const { return phases_; }
  QWidget* introduction() const { return introduction_; }
  QWidget* reading() const { return reading_; }
  QLabel* readingText() const { return readingText_; }
  NotionImportReview* review() const { return review_; }
  QWidget* completion() const { return completion_; }
  QLabel* completionHeadline() const { return headline_; }
  QLabel* skippedLine() const { return skipped_; }
  QLabel* completionText() const { return completionText_; }
  ControlButton* showOriginalsButton() const { return showOriginals_; }
  ControlButton* showReportButton() const { return showReport_; }
  QLabel* errorLine() const { return errorText_; }
  ControlButton* leftButton() const { return left_; }
  ControlButton* rightButton() const { return right_; }

  void showOriginals();
  void showReport();

  void reject() override;

protected:
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;

private:
  void follow();
  // Where the footer's right button is, on the screen, once it shows and
  // whenever its text or place changes (tests of the real program click it).
  void sayWhereTheButtonIs();
  QWidget* makeIntroduction();
  QWidget* makeReading();
  QWidget* makeCompletion();
  QString keptBatch() const;
  void leftAction();
  void rightAction();

  AppStore& store_;
  NotionImportServices services_;
  Appearance appearance_;
  std::unique_ptr<ExportPicker> picker_;
  std::unique_ptr<NotionImportController> controller_;
  QString shownPlan_;
  QString shownHeading_;
  QString saidButton_;
  QLabel* title_ = nullptr;
  QLabel* subtitle_ = nullptr;
  ControlButton* closeButton_ = nullptr;
  QStackedWidget* phases_ = nullptr;
  QWidget* introduction_ = nullptr;
  QWidget* reading_ = nullptr;
  QLabel* readingText_ = nullptr;
  NotionImportReview* review_ = nullptr;
  QWidget* completion_ = nullptr;
  QLabel* headline_ = nullptr;
  QLabel* skipped_ = nullptr;
  QLabel* completionText_ = nullptr;
  ControlButton* showOriginals_ = nullptr;
  ControlButton* showReport_ = nullptr;
  QWidget* errorLine_ = nullptr;
  QLabel* errorText_ = nullptr;
  QWidget* footer_ = nullptr;
  ControlButton* left_ = nullptr;
  ControlButton* right_ = nullptr;
  bool closed_ = false;
};

} // namespace velmora
