#pragma once
// The controls of the code blocks in one editor: a header over the top strip
// of each visible code block (CodeBlockHeader), placed in the refresh
// pass's code-header stage, and the language picker (CodeLanguagePicker),
// one at a time, opened from a header or the editor's element command.
//
// - Copying puts the block's own text (as the library stores it, with line
//   feeds) on the clipboard; the header shows "Copied" until 1.5 seconds
//   after the last copy.
// - Continuing below puts the caret at the end of the code and leaves the
//   block as Ctrl+Return does: into the paragraph after it when that is a
//   paragraph at the same indent, else into a new one ("Continue after
//   code").
// - A language chosen in a current picker is stored as one "Change code
//   language" step ("plaintext" stores none) and becomes the one new code
//   blocks take.
// Each action does nothing when block controls may not edit (copying
// excepted) or the block is no longer a code block of the editor.
// GUI thread only.

#include "Velmora/blocks/CodeBlockHeader.h"
#include "Velmora/blocks/CodeLanguagePicker.h"
#include "Velmora/editor/controls/OverlayRefresh.h"
#include "Velmora/editor/controls/OverlayRegistry.h"
#include "Velmora/store/DelayedCalls.h"

#include <QHash>
#include <QObject>
#include <QPointer>

#include <memory>

namespace velmora {

class EditorControls;
struct OverlayPass;

class CodeBlockControls final : public QObject {
  Q_OBJECT
public:
  static constexpr std::chrono::milliseconds kCopiedFor{1500};

  // Hooks into the controls' refresh pass; `delays` times the copied look
  // and must outlive this object.
  CodeBlockControls(EditorControls& controls, DelayedCalls& delays);
  ~CodeBlockControls() override;

  // The code-header stage of a refresh.
  void update(const OverlayPass& pass);

  void copyCode(const QString& blockID);
  void continueBelow(const QString& blockID);
  // Opens the picker under `anchor`, or over the top of the block without.
  void showLanguagePicker(const QString& blockID, QWidget* anchor = nullptr);
  void closePicker(bool focusEditor);

  const OverlayRegistry<CodeBlockHeader>& headers() const { return headers_; }
  CodeLanguagePicker* picker() const { return picker_; }

private:
  CodeBlockHeader* make(const QString& id);
  const Block* codeBlock(const QString& id) const;

  EditorControls& controls_;
  DelayedCalls& delays_;
  OverlayRegistry<CodeBlockHeader> headers_;
  QHash<QString, Block> models_;
  QHash<QString, std::shared_ptr<DelayedCall>> restores_;
  // The shown code blocks.
  ShownBlockIDs shownCode_;
  QPointer<CodeLanguagePicker> picker_;
  // The header button it was opened from, if any.
  QPointer<QWidget> pickerAnchor_;
  // Where each header's language button was last said to be.
  QHash<QString, QPoint> said_;
};

} // namespace velmora
