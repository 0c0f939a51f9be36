#pragma once
// The slash picker: opened by "/" typed into an empty text block, it lists
// the block kinds named by what follows the slash and turns the block into
// the chosen kind, removing the typed slash text (one undo step).
//
// It never takes the keyboard: the editor offers it every key first
// (arrows, Return, Tab, keypad Enter, Escape) and tells it of every text
// and selection change, after which it checks that the block still reads
// as a slash command ("/" then at most 79 characters, no second "/", no
// line break, the caret inside it) and otherwise closes. It closes through
// its owner, which empties its slot first. The side it opens on (above or
// below the slash) is chosen at the first placement and kept. GUI thread
// only.

#include "Velmora/pickers/SlashCommandSelection.h"
#include "Velmora/pickers/views/PickerLook.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QKeyEvent;

namespace velmora {

class BlockTextView;
class PopupHost;
class SlashCommandView;

class SlashCommandController final : public QObject {
  Q_OBJECT
public:
  // `closeThroughEditor` empties the owner's slot and then calls close();
  // `isCurrent` tells whether the owner's slot still holds this picker.
  SlashCommandController(BlockTextView& editor, QString blockID, PickerLook look,
                         std::function<void()> closeThroughEditor,
                         std::function<bool(const SlashCommandController*)> isCurrent);
  ~SlashCommandController() override;

  void show();
  void synchronize();
  void position();
  bool handleKey(QKeyEvent& event);
  void choose(BlockKind kind);
  void close();

  const QString& blockID() const { return blockID_; }
  const SlashCommandSelection& selection() const { return selection_; }
  const QString& prefix() const { return prefix_; }
  std::optional<bool> above() const { return above_; }
  SlashCommandView* view() const;
  // The last announcement to assistive technology ("Heading 1, 2 of 21").
  const QString& lastAnnouncement() const { return lastAnnouncement_; }

private:
  bool current() const { return isCurrent_ && isCurrent_(this); }
  void announceSelection();

  QPointer<BlockTextView> editor_;
  QString blockID_;
  PickerLook look_;
  std::function<void()> closeThroughEditor_;
  std::function<bool(const SlashCommandController*)> isCurrent_;
  SlashCommandSelection selection_;
  QString prefix_ = QStringLiteral("/");
  std::unique_ptr<PopupHost> host_;
  QPointer<SlashCommandView> view_;
  std::optional<bool> above_;
  QString lastAnnouncement_;
};

} // namespace velmora
