#pragma once
// The searchable language list of one code block, 250 by 326 points: a
// search field ("Search languages"), the languages the query matches (all
// 33 while it is blank; the block's language marked with a check) and
// "No matching language" when none does. It opens on the block's own
// language (through resolution, so a stored alias selects its language);
// typing selects the first result; the arrows move the selection, clamped
// to the list; Return or a click chooses; Escape closes. While an input
// method composes in the search field every key is the input method's.
//
// The picker remembers what the editor showed when it opened (its
// coordinator, reference and blocks). It is current only while the editor
// may change blocks, the picker is still its editor's open one, and the
// editor shows exactly that; a choice made while it is not current closes
// it and changes nothing. Its owner shows it inside the editor's window
// and closes it on a click outside. GUI thread only.

#include "Velmora/blocks/CodeLanguage.h"
#include "Velmora/controls/look/FloatingContentView.h"

#include "core/model/Block.h"
#include "core/model/ContentRef.h"

#include <QPointer>

#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;

namespace velmora {

class BlockEditorCoordinator;
class BlockTextView;

class CodeLanguagePicker final : public FloatingContentView {
  Q_OBJECT
public:
  CodeLanguagePicker(BlockTextView& editor, QString blockID, std::optional<QString> selected, Appearance appearance);
  ~CodeLanguagePicker() override;

  // The picker's own test of currency; `isOpen` says whether the editor
  // still has this picker open.
  bool isCurrent() const;
  std::function<bool(const CodeLanguagePicker&)> isOpen;
  // Stores a language (its id) for the block; the owner closes the picker.
  std::function<void(const QString& languageID)> choose;
  // Closes the picker (giving the editor its keyboard back when `focus`).
  std::function<void(bool focus)> close;

  const QString& blockID() const { return blockID_; }
  const std::vector<CodeLanguage>& results() const { return results_; }
  int selectedRow() const;
  QLineEdit& search() const { return *search_; }
  QListWidget& list() const { return *list_; }
  QLabel& emptyLabel() const { return *empty_; }

  // What the search field's keys and the list's click do.
  void setQuery(const QString& query);
  void moveSelection(int step);
  void chooseRow();
  void cancel();

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

private:
  void fill();
  void selectRow(int row);

  QPointer<BlockTextView> editor_;
  const BlockEditorCoordinator* owner_ = nullptr;
  QString blockID_;
  std::optional<QString> selected_;
  std::optional<ContentRef> sourceRef_;
  std::vector<Block> sourceBlocks_;
  std::vector<CodeLanguage> results_;
  QLineEdit* search_;
  QListWidget* list_;
  QLabel* empty_;
  // An input method's text stands in the search field.
  bool composing_ = false;
};

} // namespace velmora
