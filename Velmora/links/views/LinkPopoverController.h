#pragma once
// One link pop-up over the editor, in one mode for its whole life: after a
// paste it asks whether pasted addresses stay addresses or become titled
// chips; on hover it shows where a link leads with Open, Edit and Copy link;
// in edit mode it is the add-or-edit form. Every change goes through the
// editor's link operations (one undo step each).
//
// It remembers what it was opened on (the shown content, the range's text
// and its block, link and chip attributes) and acts only while the editor
// still shows exactly that (valid()); otherwise it closes without acting.
// A hover pop-up stays open while the pointer is over the link, the panel or
// the bridge between them (LinkHoverRegion) and closes 0.4 s after the
// pointer left them. GUI thread only.

#include "Velmora/editor/document/EditorText.h"
#include "Velmora/links/LinkHoverRegion.h"
#include "Velmora/links/LinkPopoverMode.h"
#include "Velmora/links/views/LinkPopoverView.h"

#ifndef Q_MOC_RUN
#include "core/model/ContentRef.h"
#include "core/model/LinkMention.h"
#endif

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QKeyEvent;

namespace velmora {

class BlockTextView;
class DelayedCall;
class DelayedCalls;
class PopupHost;
struct PickerLook;

namespace LinkPopoverTexts {
inline const QString kInvalidDestination = QStringLiteral("Enter a complete http://, https:// or mailto: address.");
inline const QString kOpensInLibrary = QStringLiteral("Opens in your Velmora library");
} // namespace LinkPopoverTexts

class LinkPopoverController final : public QObject {
  Q_OBJECT
public:
  struct Services {
    DelayedCalls* delays = nullptr;
    std::function<std::optional<QString>(const QString& url)> localTitle;
    std::function<std::optional<QString>(const QString& url)> fetchedTitle;
    std::function<void(const QString& url)> openLink;
    // Closes this pop-up through its owner (which empties its slot first).
    std::function<void()> dismiss;
    // Closes the hover card once the pointer has left it; none: `dismiss`.
    std::function<void()> pointerLeft;
    // Replaces this pop-up by the edit form for the same range.
    std::function<void(TextRange range)> edit;
    // Where the pointer is now, in the editor window's coordinates.
    std::function<std::optional<QPointF>()> pointerLocation;
  };

  LinkPopoverController(BlockTextView& editor, TextRange range, LinkPopoverMode mode,
                        std::optional<std::vector<TextRange>> targets, Services services, const PickerLook& look,
                        std::optional<qsizetype> hoverIndex = std::nullopt);
  ~LinkPopoverController() override;

  LinkPopoverMode mode() const { return mode_; }
  TextRange range() const { return range_; }
  LinkPopoverView* view() const { return view_; }
  QWidget* panel() const;
  int selected() const { return selected_; }

  // Builds, places and shows it; false (nothing shown) when it may not.
  bool show();
  void close();
  void position();
  bool valid() const;
  bool handleKey(QKeyEvent& event);

  // Hover: `point` in the editor's viewport coordinates, none when the
  // pointer left the editor.
  bool keepsHoverOpen(QPointF windowPoint) const;
  void updateHoverPointer(std::optional<QPointF> windowPoint);
  const std::optional<LinkHoverRegion>& hoverRegion() const { return hoverRegion_; }
  bool closePending() const { return dismissTask_ != nullptr; }

  // Actions.
  void showTitles();
  void edit();
  void open();
  void copyLink();
  void showURL();
  void remove();
  void confirm();
  void cancel();

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  struct Snapshot {
    QString text;
    std::vector<std::pair<TextRange, QString>> marks;
    bool operator==(const Snapshot&) const = default;
  };
  Snapshot snapshot() const;
  bool acceptMutation();
  void fillPaste();
  void fillHover();
  void fillEdit();
  void choose(int row);
  std::optional<QString> linkURL() const;
  double panelHeight() const;
  QRectF characterRect(qsizetype at) const;
  void dismissSelf();

  QPointer<BlockTextView> editor_;
  TextRange range_;
  LinkPopoverMode mode_;
  std::optional<std::vector<TextRange>> targets_;
  Services services_;
  std::unique_ptr<PickerLook> look_;
  QString original_;
  std::optional<LinkMention> originalMention_;
  std::optional<ContentRef> source_;
  Snapshot sourceSnapshot_;
  qsizetype hoverAnchorIndex_;
  std::unique_ptr<PopupHost> host_;
  QPointer<LinkPopoverView> view_;
  int selected_ = 0;
  QString originalLabel_;
  std::optional<LinkHoverRegion> hoverRegion_;
  std::unique_ptr<DelayedCall> dismissTask_;
  QPointF lastPointer_;
};

} // namespace velmora
