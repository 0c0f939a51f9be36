#pragma once
// The pop-up in which the user edits one embedded block: the web address,
// caption and file of an image, video, audio, file or PDF block; the address
// and label of a web bookmark; the LaTeX source of an equation; a table of
// contents only shows a note. Apply writes everything as one undo step
// "Edit <kind>"; a chosen file is copied into the attachment folder first
// (Apply reads "Adding…" meanwhile) and a result that arrives after the
// pop-up closed is dropped.
//
// It acts only while it still has an editable owner: the editor that opened
// it is editable, its library writable and the same, it shows the same
// writing and exactly what the library stores, and the block is still there
// with its kind. An address that does not make valid media shows "Enter a
// complete http or https address."; an equation beyond the typesetting
// limits shows the limit's text, and one that does not typeset (once an
// equation renderer is given) the typesetter's message; while a formula is
// typeset after Apply the pop-up steps aside with the keyboard back in the
// writing, and comes back only to show such a message. A failed copy shows
// the attachment store's words. It is a panel of the editor's window, below the block's line; a
// press elsewhere in the window closes it. The file panel is window-modal on
// the editor's window and can be replaced for tests.
// GUI thread only.

#include "Velmora/controls/look/FloatingContentView.h"

#ifndef Q_MOC_RUN
#include "core/model/Block.h"
#include "core/model/ContentRef.h"
#include "core/storage/WritingAssetStore.h"
#endif

#include <QPointer>

#include <expected>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace velmora {

class AppStore;
class BlockEditorCoordinator;
class BlockTextView;
class WritingEquationRenderer;

class WritingElementEditor final : public FloatingContentView {
  Q_OBJECT
public:
  static const QString kAddressMessage;

  WritingElementEditor(BlockTextView& editor, const Block& block, Appearance appearance);
  ~WritingElementEditor() override;

  // Shows the pop-up below the block's line; false when it may not.
  bool present();

  void apply();
  void cancelDraft();
  // Equations are typeset before Apply writes them; `equations` must
  // outlive the pop-up (none: only the limits are checked).
  void setEquations(WritingEquationRenderer* equations) { equations_ = equations; }
  // The file panel's answer (none: cancelled).
  void acceptFileSelection(const std::optional<QString>& file);
  void chooseFile();

  // How a file is chosen: a window-modal panel on `window` by default.
  using FileChooser = std::function<void(QWidget* window, const QString& title, const QString& filter,
                                         std::function<void(std::optional<QString>)> done)>;
  FileChooser fileChooser;

  QLineEdit* address() const { return address_; }
  QLineEdit* caption() const { return caption_; }
  QPlainTextEdit* source() const { return source_; }
  QLabel* errorLabel() const { return error_; }
  QLabel* fileLabel() const { return fileLabel_; }
  QPushButton* applyButton() const { return save_; }
  QPushButton* chooseButton() const { return choose_; }
  bool finished() const { return finished_; }
  bool importing() const { return importing_; }
  const Block& block() const { return block_; }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void hideEvent(QHideEvent* event) override;

private:
  BlockEditorCoordinator* editableOwner() const;
  void showError(const QString& text);
  // In the log, when asked for: where Apply is in the window.
  void sayWhereApplyIs() const;
  void setImporting(bool importing);
  // The typesetter's answer to an Apply: its refusal, or none.
  void typesetAnswered(int generation, const QString& written, const std::optional<QString>& refusal);
  void applyChecked(const QString& written, BlockEditorCoordinator& owner);
  void finishCopy(int generation, const std::optional<QString>& text, BlockEditorCoordinator* ownerBefore,
                  const std::expected<WritingMedia, WritingAssetError>& copied);
  void commit(const std::optional<QString>& text, const SharedOptional<WritingMedia>& media,
              BlockEditorCoordinator& owner);
  void closeEditing();
  void focusInput();
  void addressChanged();

  QPointer<BlockTextView> editor_;
  QPointer<AppStore> originalStore_;
  std::optional<ContentRef> originalRef_;
  Block block_;
  QLineEdit* address_ = nullptr;
  QLineEdit* caption_ = nullptr;
  QPlainTextEdit* source_ = nullptr;
  QLabel* error_ = nullptr;
  QLabel* fileLabel_ = nullptr;
  QPushButton* choose_ = nullptr;
  QPushButton* save_ = nullptr;
  QPushButton* cancel_ = nullptr;
  std::optional<QString> selectedFile_;
  bool importing_ = false;
  // Moves on each import and on closing: a result of an older one is dropped.
  int importGeneration_ = 0;
  bool finished_ = false;
  bool choosingFile_ = false;
  // Apply waits for the typesetter's answer, the pop-up hidden meanwhile.
  bool awaitingTypeset_ = false;
  WritingEquationRenderer* equations_ = nullptr;
};

} // namespace velmora
